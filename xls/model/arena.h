// Many small lists in a few large blocks. The cell store's load counts each
// row's cells before reading them, so every row's list takes its exact room
// from one block instead of an allocation of its own: a sheet of a million
// cells costs one mapping (on huge pages, core/large_allocator.h), not a
// heap block per row. Room a list gives back inside a block is not reused;
// a list that grows beyond its room moves to the ordinary heap.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "core/large_allocator.h"

namespace xls {

template <class T>
class TArena {
 public:
  TArena() = default;
  TArena(const TArena&) = delete;
  TArena& operator=(const TArena&) = delete;
  ~TArena() { Clear(); }

  // A block of room for `count` items, taken from by the next Takes.
  void AddBlock(size_t count) {
    if (count == 0) return;
    blocks_.push_back({core::TLargeAllocator<T>().allocate(count), count, 0});
  }
  // Room for `count` items from the newest block, or nullptr when it has none.
  T* Take(size_t count) {
    if (blocks_.empty()) return nullptr;
    TBlock& block = blocks_.back();
    if (count > block.Size - block.Used) return nullptr;
    T* room = block.Items + block.Used;
    block.Used += count;
    return room;
  }
  bool Holds(const T* p) const {
    for (const TBlock& block : blocks_)
      if (std::less_equal<>()(block.Items, p) && std::less<>()(p, block.Items + block.Size))
        return true;
    return false;
  }
  // Frees every block: nothing may still use their room.
  void Clear() {
    for (const TBlock& block : blocks_) core::TLargeAllocator<T>().deallocate(block.Items, block.Size);
    blocks_.clear();
  }

 private:
  struct TBlock {
    T* Items;
    size_t Size, Used;
  };
  std::vector<TBlock> blocks_;
};

// An allocator that takes room from an arena where it can and from the heap
// otherwise; giving back arena room does nothing.
template <class T>
struct TArenaAllocator {
  using value_type = T;
  TArena<T>* Arena = nullptr;

  TArenaAllocator() = default;
  explicit TArenaAllocator(TArena<T>* arena) : Arena(arena) {}

  T* allocate(size_t n) {
    if (Arena)
      if (T* room = Arena->Take(n)) return room;
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* p, size_t n) {
    if (Arena && Arena->Holds(p)) return;
    std::allocator<T>().deallocate(p, n);
  }
  bool operator==(const TArenaAllocator& other) const { return Arena == other.Arena; }
};

}  // namespace xls
