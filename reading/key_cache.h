// TKeyCache: collation keys kept by text, for texts analysed once. Texts and
// keys each lie in one block, found through an open-addressing table of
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
  // Adds text with its key; returns its entry. REQUIRES: text is not kept yet.
  uint32_t Add(std::u16string_view text, std::string_view key);
  std::string_view Key(uint32_t entry) const { return keys_.Key(entry); }
  size_t Count() const { return hashes_.size(); }

 private:
  static uint32_t Hash(std::u16string_view text);
  std::u16string_view Text(uint32_t entry) const;
  void Grow();

  std::u16string texts_;
  std::vector<size_t> textEnds_;
  core::TCollationKeys keys_;
  std::vector<uint32_t> hashes_;  // by entry
  std::vector<uint32_t> slots_;   // entry + 1; 0 is empty
};

}  // namespace reading
