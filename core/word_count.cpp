/*
 * Counts words by trimming the text and letting VisitWords split it, and asks ICU for the general
 * category of one code unit.
 */
#include "core/word_count.h"

#include <unicode/uchar.h>

namespace core {

bool IsNonSpacingMark(char16_t unit) {
  return u_charType(unit) == U_NON_SPACING_MARK;
}

int CountWords(std::u16string_view text) {
  // c <= u' ' also trims NUL and control characters.
  auto isTrimmed = [](char16_t c) { return c <= u' ' || c == u'\u3000'; };
  size_t begin = 0, end = text.size();
  while (begin < end && isTrimmed(text[begin])) ++begin;
  while (end > begin && isTrimmed(text[end - 1])) --end;
  int count = 0;
  VisitWords(text.substr(begin, end - begin), true, [&](std::u16string_view, bool) { ++count; });
  return count;
}

}  // namespace core
