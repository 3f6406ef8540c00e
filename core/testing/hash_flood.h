// Texts that flood a hash table keyed by a fixed, public hash: the sort's
// text hash and the string table's byte hash before they were keyed per
// process. Anyone can compute, in advance,
// texts whose hashes share their low bits, which send every text to one run
// of a table's slots; tests and benchmarks use them to show that the keyed
// hash spreads them and the tables stay cheap.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace core::testing {

// The sort's former hash of a text (a-z not folded).
inline uint32_t FixedTextHash(std::u16string_view text) {
  uint64_t h = text.size() * 0x9E3779B97F4A7C15ull;
  for (char16_t c : text) h = (h ^ c) * 0xFF51AFD7ED558CCDull;
  h ^= h >> 29;
  return static_cast<uint32_t>(h ^ (h >> 32));
}

// The string table's former hash of a string's record form: as it stores a
// text of kanji, a 2-byte count, the flags byte 1 and UTF-16LE.
inline uint64_t FixedStringHash(std::u16string_view text) {
  std::string form = {static_cast<char>(text.size() & 0xFF), static_cast<char>(text.size() >> 8), 1};
  for (char16_t c : text) form += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  const auto* p = reinterpret_cast<const uint8_t*>(form.data());
  size_t n = form.size();
  uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    h = (h ^ word) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
  }
  uint64_t tail = 0;
  std::memcpy(&tail, p, n);
  h = (h ^ tail) * 0x94D049BB133111EBull;
  return h ^ (h >> 29);
}

// count distinct texts of `length` kanji (U+4E00 on) whose fixed hashes
// (hash: FixedTextHash or FixedStringHash) share their low `bits` bits:
// about 2^bits tries per text.
template <class THash>
std::vector<std::u16string> FixedHashFlood(size_t count, int bits, THash hash,
                                           size_t length = 3) {
  std::vector<std::u16string> texts;
  const uint32_t mask = (uint32_t{1} << bits) - 1;
  std::u16string text(length, u'\u4E00');
  for (uint64_t n = 0; texts.size() < count; ++n) {
    uint64_t rest = n;
    for (char16_t& c : text) {
      c = static_cast<char16_t>(0x4E00 + rest % 0x5000);
      rest /= 0x5000;
    }
    if ((hash(text) & mask) == 0) texts.push_back(text);
  }
  return texts;
}

}  // namespace core::testing
