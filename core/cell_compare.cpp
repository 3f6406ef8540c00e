/*
 * Builds a cell's comparison key, a view of its text plus the counts the flags need, and compares
 * two texts by building both keys.
 */
#include "core/cell_compare.h"

#include "core/word_count.h"

namespace core {

TCellKey MakeCellKey(std::u16string_view text, const TSortFlags& flags) {
  TCellKey key;
  // The key only points into text, so text must outlive it.
  key.Data = text.data();
  key.Length = static_cast<uint32_t>(text.size());
  if (flags.SortByWord == 1 && !text.empty()) key.Words = CountWords(text);
  return key;
}

int CompareCellTexts(std::u16string_view str1, std::u16string_view str2, const TSortFlags& flags) {
  return CompareCellKeys(MakeCellKey(str1, flags), MakeCellKey(str2, flags), flags);
}

}  // namespace core
