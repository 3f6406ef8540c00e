/*
 * Marks every directory entry whose name is listed as deleted, together with everything reachable
 * below it, then relinks the sibling trees from the root so that no live link points at a deleted
 * entry. The constructor does all the marking and relinking. Apply then rewrites each raw
 * directory entry from the result.
 */
#include "xls/ole2/ole2_storage_deletion.h"

#include <algorithm>
#include <cstring>

#include "xls/ole2/ole2_directory.h"
#include "xls/ole2/ole2_header.h"

namespace xls {

namespace {
constexpr uint32_t NoEntry = 0xFFFFFFFF;
}

TOle2StorageDeletion::TOle2StorageDeletion(std::vector<TOneDirEntry> entries,
                                           const std::vector<std::u16string>& names)
    : entries_(std::move(entries)) {
  // Starting at 1 means the root entry is never deleted by name.
  for (size_t i = 1; i < entries_.size(); ++i) {
    TOneDirEntry& entry = entries_[i];
    if (entry.Deleted || std::find(names.begin(), names.end(), entry.Name) == names.end()) continue;
    entry.Deleted = true;
    // Removing a black node can unbalance the red-black tree, so Apply will mark every entry
    // black.
    if (entry.Colour == DECOLOR_BLACK) recolour_ = true;
    DeleteBelow(entry.Child);
  }
  UnlinkFromRoot();
}

void TOle2StorageDeletion::DeleteBelow(uint32_t child) {
  // Everything reachable from the child goes but the root; a node already
  // deleted stops the walk, so a tree that loops ends here too.
  std::vector<uint32_t> pending{child};
  while (!pending.empty()) {
    uint32_t node = pending.back();
    pending.pop_back();
    if (!Valid(node) || node == 0 || entries_[node].Deleted) continue;
    TOneDirEntry& entry = entries_[node];
    entry.Deleted = true;
    pending.insert(pending.end(), {entry.Child, entry.Left, entry.Right});
  }
}

// Returns the node that takes a deleted node's place. That is the only child if one side is empty,
// or the right child if it has no left child. Otherwise it is the leftmost node of the right
// subtree, which is detached and given both subtrees. Example: left 3, right 5, and 5's leftmost
// is 7, so 7 replaces it and 7's old right becomes its parent's left.
uint32_t TOle2StorageDeletion::Replacement(uint32_t node) {
  uint32_t left = entries_[node].Left, right = entries_[node].Right;
  if (!Valid(left)) return Valid(right) ? right : NoEntry;
  if (!Valid(right)) return left;
  if (!Valid(entries_[right].Left)) {
    entries_[right].Left = left;
    return right;
  }
  // The leftmost node of the right subtree; the walk is bounded by the
  // number of entries in case the links loop.
  uint32_t parent = right, successor = entries_[right].Left;
  for (size_t steps = 0; Valid(entries_[successor].Left) && steps < entries_.size(); ++steps) {
    parent = successor;
    successor = entries_[successor].Left;
  }
  entries_[parent].Left = entries_[successor].Right;
  entries_[successor].Left = left;
  entries_[successor].Right = right;
  return successor;
}

void TOle2StorageDeletion::UnlinkFromRoot() {
  if (entries_.empty()) return;
  std::vector<bool> visited(entries_.size());
  std::vector<uint32_t> pending{0};
  while (!pending.empty()) {
    uint32_t node = pending.back();
    pending.pop_back();
    // The visited flags keep looping links from being walked twice.
    if (visited[node]) continue;
    visited[node] = true;
    for (uint32_t TOneDirEntry::*link :
         {&TOneDirEntry::Left, &TOneDirEntry::Right, &TOneDirEntry::Child}) {
      uint32_t target = entries_[node].*link;
      // A replacement may itself be deleted, so replacing repeats, bounded by the entry count.
      for (size_t steps = 0; Valid(target) && entries_[target].Deleted && steps < entries_.size();
           ++steps)
        target = Replacement(target);
      if (Valid(target) && entries_[target].Deleted) target = NoEntry;
      entries_[node].*link = target;
      if (Valid(target)) pending.push_back(target);
    }
  }
}

// Returns true for a deleted entry, whose bytes are zeroed and whose links become NoEntry. An
// index past the entries returns false and leaves the bytes untouched.
bool TOle2StorageDeletion::Apply(size_t index, uint8_t* entry) const {
  if (index >= entries_.size()) return false;
  const TOneDirEntry& e = entries_[index];
  if (recolour_) entry[TOle2Directory::OfsColour] = DECOLOR_BLACK;
  if (e.Deleted) std::memset(entry, 0, TOle2Directory::EntrySize);
  cells::SetU32(entry + TOle2Directory::OfsLeft, e.Deleted ? NoEntry : e.Left);
  cells::SetU32(entry + TOle2Directory::OfsRight, e.Deleted ? NoEntry : e.Right);
  cells::SetU32(entry + TOle2Directory::OfsChild, e.Deleted ? NoEntry : e.Child);
  return e.Deleted;
}

}  // namespace xls
