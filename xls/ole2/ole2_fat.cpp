#include "xls/ole2/ole2_fat.h"

#include <algorithm>

#include "xls/ole2/ole2_errors.h"

namespace xls {

uint32_t TOle2FAT::Next(uint32_t sector) const {
  if (sector >= entries_.size()) RaiseOle2RecordsInvalid();
  return entries_[sector];
}

void TOle2FAT::Visit(uint32_t sector) {
  if (sector >= visited_.size()) return;  // the end of the chain, or refused by Next
  if (visited_[sector] == walk_) RaiseOle2RecordsInvalid();
  visited_[sector] = walk_;
}

uint32_t TOle2FAT::FindSector(uint32_t first, uint64_t links) {
  // No chain has more links than the table has entries.
  if (links >= entries_.size()) RaiseOle2RecordsInvalid();
  uint32_t sector = first;
  uint64_t walk = links;
  if (first == LastFindSectorStart && static_cast<int64_t>(links) >= LastFindSectorOfs) {
    sector = LastFindSectorRes;
    walk = links - LastFindSectorOfs;
  } else {
    // A new walk: a new mark, so nothing needs clearing but on wrap-around.
    visited_.resize(entries_.size());
    if (++walk_ == 0) {
      std::fill(visited_.begin(), visited_.end(), 0);
      walk_ = 1;
    }
    Visit(sector);
  }
  for (; walk > 0; --walk) Visit(sector = Next(sector));
  LastFindSectorStart = first;
  LastFindSectorOfs = static_cast<int64_t>(links);
  LastFindSectorRes = sector;
  return sector;
}

void TChainGuard::Visit(uint32_t sector) {
  if (sector >= seen_.size() || seen_[sector]) RaiseOle2RecordsInvalid();
  seen_[sector] = true;
}

}  // namespace xls
