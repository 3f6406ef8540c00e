// Removing named storages from a compound document while it is copied: the
// storages and everything below them are cleared, and the sibling trees are
// relinked around them as a binary search tree deletion would.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace xls {

struct TOneDirEntry {
  std::u16string Name;
  uint32_t Left, Right, Child;
  uint8_t Colour;
  bool Deleted = false;
};

class TOle2StorageDeletion {
 public:
  // `entries` is every directory entry in directory order; `names` are the
  // storages to delete, matched exactly.
  TOle2StorageDeletion(std::vector<TOneDirEntry> entries, const std::vector<std::u16string>& names);

  // Rewrites entry number `index` (128 bytes at `entry`) for the copy: black
  // when a deleted storage was black, new links, and cleared when deleted.
  // Returns true for a deleted entry.
  bool Apply(size_t index, uint8_t* entry) const;

 private:
  bool Valid(uint32_t node) const { return node < entries_.size(); }
  void DeleteBelow(uint32_t child);
  void UnlinkFromRoot();
  // The node that takes the place of deleted `node` among its siblings.
  uint32_t Replacement(uint32_t node);

  std::vector<TOneDirEntry> entries_;
  bool recolour_ = false;
};

}  // namespace xls
