// Word and character counts of a cell text, and the one word-splitting routine
// behind both CountWords and TStringList::SetDelimitedText.
#pragma once

#include <cstddef>
#include <string_view>

namespace core {

// The number of words of a text: ideographic spaces (U+3000) count as spaces,
// blanks and control characters at both ends are trimmed, then the text is
// split as VisitWords does. Allocates nothing; the sort calls it once per cell.
int CountWords(std::u16string_view text);

// The character count: UTF-16 code units as stored (CR LF counts 2, a
// character outside the BMP counts 2).
inline int CountChars(std::u16string_view text) {
  return static_cast<int>(text.size());
}

// Unicode general category Mn (non-spacing mark), asked per code unit.
bool IsNonSpacingMark(char16_t unit);

// Splits text into words with the word list's rules (delimiter space, quote
// char ", strict delimiting off) and calls visit(word, quoted) for each word in
// order. `word` is the raw slice: for a quoted word the part between the quotes
// with doubled quotes still doubled. With ideographicSpaceIsBlank, U+3000 reads
// as a space.
//
// Rules: the text ends at its first NUL; U+0001..U+0020 separate words.
// Stepping over a separator also steps over a low surrogate right after it and
// then over every following non-spacing mark, so such marks join the separator
// run. A word starting with " runs to the next " not directly followed by
// another " (a doubled "" stands for one quote) or, unclosed, to the end; the
// scan goes on right after the closing quote, so ‹"ab"cd› is two words. Any
// other word is the run of units above U+0020; a " inside it is ordinary.
template <class TVisit>
void VisitWords(std::u16string_view text, bool ideographicSpaceIsBlank, TVisit&& visit) {
  if (size_t nul = text.find(u'\0'); nul != std::u16string_view::npos) text = text.substr(0, nul);
  const size_t n = text.size();
  auto isBlank = [&](size_t k) {
    return text[k] <= u' ' || (ideographicSpaceIsBlank && text[k] == u'\u3000');
  };
  auto skipBlanks = [&](size_t k) {
    while (k < n && isBlank(k)) {
      ++k;
      if (k < n && text[k] >= 0xDC00 && text[k] <= 0xDFFF) ++k;
      while (k < n && IsNonSpacingMark(text[k])) ++k;
    }
    return k;
  };

  size_t k = skipBlanks(0);
  while (k < n) {
    if (text[k] == u'"') {
      const size_t start = k + 1;
      size_t close = text.find(u'"', start);
      while (close != std::u16string_view::npos && close + 1 < n && text[close + 1] == u'"')
        close = text.find(u'"', close + 2);
      if (close == std::u16string_view::npos) {
        visit(text.substr(start), true);
        k = n;
      } else {
        visit(text.substr(start, close - start), true);
        k = close + 1;
      }
    } else {
      const size_t start = k;
      while (k < n && !isBlank(k)) ++k;
      visit(text.substr(start, k - start), false);
    }
    k = skipBlanks(k);
  }
}

}  // namespace core
