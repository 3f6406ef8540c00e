// A sector allocation table: entry n holds the sector that follows sector n in
// its chain. The FAT chains regular sectors, the MiniFAT the mini sectors of
// the mini stream; both walk their chains the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace xls {

class TOle2FAT {
 public:
  size_t Size() const { return entries_.size(); }
  void Reserve(size_t count) { entries_.reserve(count); }
  void Add(uint32_t entry) { entries_.push_back(entry); }
  void Set(uint32_t sector, uint32_t entry) { entries_.at(sector) = entry; }
  uint32_t operator[](size_t sector) const { return entries_[sector]; }
  const std::vector<uint32_t>& Entries() const { return entries_; }

  // The sector after `sector`; a sector outside the table means a broken file.
  uint32_t Next(uint32_t sector) const;
  // The sector reached from `first` after `links` links. The last walk is
  // cached, so walking one chain forward costs only the new links. A chain
  // that comes back to a sector it passed is refused.
  uint32_t FindSector(uint32_t first, uint64_t links);

 private:
  void Visit(uint32_t sector);

  std::vector<uint32_t> entries_;
  int64_t LastFindSectorStart = -1;
  int64_t LastFindSectorOfs = -1;
  uint32_t LastFindSectorRes = 0;
  // visited_[n] == walk_: the cached walk has passed sector n.
  std::vector<uint32_t> visited_;
  uint32_t walk_ = 0;
};

// Remembers the sectors one chain has passed, to refuse a chain that loops or
// leaves the `sectors` it may use.
class TChainGuard {
 public:
  explicit TChainGuard(size_t sectors) : seen_(sectors) {}
  void Visit(uint32_t sector);

 private:
  std::vector<bool> seen_;
};

using TOle2MiniFAT = TOle2FAT;

}  // namespace xls
