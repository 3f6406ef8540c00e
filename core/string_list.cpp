/*
 * Fills the list with each word VisitWords finds in the text, undoubling paired quotes inside the
 * words it reports as quoted.
 */
#include "core/string_list.h"

#include "core/word_count.h"

namespace core {

void TStringList::SetDelimitedText(std::u16string_view text) {
  strings_.clear();
  VisitWords(text, false, [&](std::u16string_view word, bool quoted) {
    std::u16string& s = strings_.emplace_back(word);
    if (!quoted) return;
    // Undouble "" pairs in place.
    size_t out = 0;
    for (size_t in = 0; in < s.size(); ++in) {
      s[out++] = s[in];
      // Skipping the second quote keeps one of each pair, and since out never passes in, writing
      // in place never overwrites unread units: a""b becomes a"b, out = 3.
      if (s[in] == u'"' && in + 1 < s.size() && s[in + 1] == u'"') ++in;
    }
    s.resize(out);
  });
}

}  // namespace core
