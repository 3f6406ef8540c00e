// The comparison of two cell texts that the sort commands use for every column,
// as pure functions of the texts and the four sort flags.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace core {

// The window's sort settings, each 0 or 1; a flag counts as set only when it is 1.
struct TSortFlags {
  uint8_t SortByWord = 0;  // compare word counts first
  uint8_t SortByLen = 0;   // then character counts
  uint8_t SortByMany = 1;  // 1: larger counts first, 0: smaller counts first
  uint8_t SortByAsc = 1;   // 1: ascending text, 0: descending text
};

// Text order: code unit by code unit, with a–z read as A–Z and nothing else
// mapped; a proper prefix is smaller. Returns -1, 0 or +1.
inline int CompareText(std::u16string_view a, std::u16string_view b) {
  auto upper = [](char16_t c) -> char16_t { return c >= u'a' && c <= u'z' ? c - 0x20 : c; };
  const size_t n = std::min(a.size(), b.size());
  for (size_t k = 0; k < n; ++k) {
    if (a[k] == b[k]) continue;
    const char16_t ua = upper(a[k]), ub = upper(b[k]);
    if (ua != ub) return ua < ub ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// One cell text with the counts the comparison needs, so that a sort counts
// each cell once instead of once per comparison.
struct TCellKey {
  const char16_t* Data = nullptr;
  uint32_t Length = 0;  // the character count
  int32_t Words = 0;    // the word count when the flags compare words, else 0
  std::u16string_view Text() const { return {Data, Length}; }
};

TCellKey MakeCellKey(std::u16string_view text, const TSortFlags& flags);

// What the counts alone say of two cell texts: -1 or +1 when emptiness, the
// word count (SortByWord) or the character count (SortByLen) orders them, 0
// when both are empty, TextDecides when the texts themselves must be compared.
constexpr int TextDecides = 2;
inline int CompareCellCounts(uint32_t length1, int32_t words1, uint32_t length2, int32_t words2,
                             const TSortFlags& flags) {
  if (length1 == 0 || length2 == 0) return (length1 == 0) - (length2 == 0);
  const bool many = flags.SortByMany == 1;
  if (flags.SortByWord == 1 && words1 != words2) return (words1 < words2) == many ? 1 : -1;
  if (flags.SortByLen == 1 && length1 != length2) return (length1 < length2) == many ? 1 : -1;
  return TextDecides;
}

// The text step: CompareText's result c turned by SortByAsc.
inline int OrderText(int c, const TSortFlags& flags) {
  if (c == 0) return 0;
  return (c < 0) == (flags.SortByAsc == 1) ? -1 : 1;
}

// -1: key1's text belongs before key2's, +1 after, 0 equal. Empty texts go
// after all others whatever the flags; between non-empty texts the word count
// (SortByWord), the character count (SortByLen) and the text decide in turn.
inline int CompareCellKeys(const TCellKey& key1, const TCellKey& key2, const TSortFlags& flags) {
  const int c = CompareCellCounts(key1.Length, key1.Words, key2.Length, key2.Words, flags);
  return c != TextDecides ? c : OrderText(CompareText(key1.Text(), key2.Text()), flags);
}

// The sort commands' comparison of str1 against str2: -1, 0 or +1 as CompareCellKeys.
int CompareCellTexts(std::u16string_view str1, std::u16string_view str2, const TSortFlags& flags);

}  // namespace core
