// TKeyCache: collation keys kept by text, for texts analysed once. Texts lie
// in one block and keys in a few large ones, found through an open-addressing table of
// their hashes: a million entries cost their bytes and a few words each,
// not a node and two strings each.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/sort_settings.h"

namespace reading {

class TKeyCache {
 public:
  // The entry holding text, or nothing.
  std::optional<uint32_t> Find(std::u16string_view text) const;
  // Adds text with a copy of its key; returns its entry. REQUIRES: text is
  // not kept yet.
  uint32_t Add(std::u16string_view text, std::string_view key);
  // The same without copying the key: a key of `block`, whose bytes the cache
  // then takes over through Keep.
  uint32_t AddKept(std::u16string_view text, std::string_view key);
  void Keep(core::TCollationKeys&& block) { keys_.TakeBytes(std::move(block)); }
  // Room for entries more entries of textUnits code units in all.
  void Reserve(size_t entries, size_t textUnits);
  std::string_view Key(uint32_t entry) const { return keys_.Key(entry); }
  size_t Count() const { return hashes_.size(); }

 private:
  static uint32_t Hash(std::u16string_view text);
  uint32_t AddText(std::u16string_view text);
  std::u16string_view Text(uint32_t entry) const;
  void Grow();

  std::u16string texts_;
  std::vector<size_t> textEnds_;
  core::TCollationKeys keys_;  // by entry
  std::vector<uint32_t> hashes_;  // by entry
  std::vector<uint32_t> slots_;   // entry + 1; 0 is empty
};

}  // namespace reading
