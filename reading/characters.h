// Character classes the reading and its key share.
#pragma once

namespace reading {

// Kanji: CJK ideographs and radicals, 々〆〇, and surrogates (the ideographs
// beyond the first plane; other characters there are rare in word lists).
constexpr bool IsKanji(char16_t c) {
  return (c >= 0x2E80 && c <= 0x2FDF) || (c >= 0x3005 && c <= 0x3007) ||
         (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xD800 && c <= 0xDFFF);
}

}  // namespace reading
