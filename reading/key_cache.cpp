/*
 * Holds texts and their collation keys side by side by entry number: texts joined in texts_ with
 * cumulative ends, hashes in hashes_, keys in keys_. Add and AddKept put the key in keys_ before
 * AddText, so the key's index matches the entry. Find probes slots_ linearly from the hash,
 * comparing the hash before the text.
 */
#include "reading/key_cache.h"

#include <algorithm>

namespace reading {

uint32_t TKeyCache::Hash(std::u16string_view text) {
  uint64_t h = text.size() * 0x9E3779B97F4A7C15ull;
  for (const char16_t c : text) h = (h ^ c) * 0xFF51AFD7ED558CCDull;
  return static_cast<uint32_t>(h ^ (h >> 32));
}

// Ends are cumulative, so with ends {3, 5} entry 1 is units 3 to 5.
std::u16string_view TKeyCache::Text(uint32_t entry) const {
  const size_t begin = entry == 0 ? 0 : textEnds_[entry - 1];
  return std::u16string_view(texts_).substr(begin, textEnds_[entry] - begin);
}

std::optional<uint32_t> TKeyCache::Find(std::u16string_view text) const {
  if (slots_.empty()) return std::nullopt;
  const uint32_t h = Hash(text);
  const size_t mask = slots_.size() - 1;
  // Slots stay at most half full and a power of two in size, so the mask wraps and the probe
  // always meets an empty slot.
  for (size_t s = h & mask; slots_[s] != 0; s = (s + 1) & mask) {
    const uint32_t entry = slots_[s] - 1;
    if (hashes_[entry] == h && Text(entry) == text) return entry;
  }
  return std::nullopt;
}

uint32_t TKeyCache::Add(std::u16string_view text, std::string_view key) {
  keys_.Add(key);
  return AddText(text);
}

uint32_t TKeyCache::AddKept(std::u16string_view text, std::string_view key) {
  keys_.AddView(key);
  return AddText(text);
}

void TKeyCache::Reserve(size_t entries, size_t textUnits) {
  texts_.reserve(texts_.size() + textUnits);
  textEnds_.reserve(textEnds_.size() + entries);
  hashes_.reserve(hashes_.size() + entries);
  keys_.Reserve(keys_.Count() + entries);
}

// Adds text as the entry of the key added last.
uint32_t TKeyCache::AddText(std::u16string_view text) {
  const uint32_t entry = static_cast<uint32_t>(hashes_.size());
  texts_.append(text);
  textEnds_.push_back(texts_.size());
  hashes_.push_back(Hash(text));
  // The new entry is already in hashes_, so Grow places it along with the rest.
  if (2 * hashes_.size() > slots_.size()) {
    Grow();
  } else {
    const size_t mask = slots_.size() - 1;
    size_t s = hashes_[entry] & mask;
    while (slots_[s] != 0) s = (s + 1) & mask;
    slots_[s] = entry + 1;
  }
  return entry;
}

// Doubles the table (at least 1024 slots) and puts every entry in again,
// keeping at least half of it empty.
void TKeyCache::Grow() {
  slots_.assign(std::max<size_t>(1024, 2 * slots_.size()), 0);
  const size_t mask = slots_.size() - 1;
  for (uint32_t entry = 0; entry < hashes_.size(); ++entry) {
    size_t s = hashes_[entry] & mask;
    while (slots_[s] != 0) s = (s + 1) & mask;
    slots_[s] = entry + 1;
  }
}

}  // namespace reading
