// The grid's cell texts: UTF-16 code units in a few large chunks, each text
// addressed by a 32-bit offset and a length. Adding a text never moves another
// one, so a view of one text survives adding the next; releasing a text only
// counts its units as waste, which the owner reclaims by copying the live
// texts into a fresh arena (Compacted).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "core/large_allocator.h"

namespace core {

struct TTextRef {
  uint32_t Offset = 0;  // chunk index << ChunkBits | position in the chunk
  uint32_t Length = 0;  // code units; 0: the empty text, Offset unused
};

class TTextArena {
 public:
  static constexpr unsigned ChunkBits = 20;  // 1 Mi code units, 2 MiB a chunk
  static constexpr size_t ChunkUnits = size_t(1) << ChunkBits;

  std::u16string_view View(TTextRef ref) const {
    if (ref.Length == 0) return {};
    return {bases_[ref.Offset >> ChunkBits] + (ref.Offset & (ChunkUnits - 1)), ref.Length};
  }

  TTextRef Add(std::u16string_view text);

  // Room for at least `units` contiguous code units after the last text; the
  // caller writes there and then calls Commit with the units it used.
  struct TRoom {
    char16_t* Data;
    uint32_t Offset;
  };
  TRoom Reserve(size_t units);
  void Commit(size_t units) { fill_ += units; }

  void Release(TTextRef ref) { wasted_ += ref.Length; }
  size_t Wasted() const { return wasted_; }
  // Code units handed out so far, live and wasted.
  size_t Used() const { return used_ + fill_; }

 private:
  // bases_[i]: where chunk index i starts. A text longer than a chunk gets a
  // block of several chunk indexes; the later indexes point inside it.
  struct TBlockDeleter {
    size_t Units;
    void operator()(char16_t* block) const { TLargeAllocator<char16_t>().deallocate(block, Units); }
  };
  std::vector<char16_t*> bases_;
  std::vector<std::unique_ptr<char16_t[], TBlockDeleter>> blocks_;
  size_t room_ = 0;  // units of the last block
  size_t fill_ = 0;  // units used of the last block
  size_t used_ = 0;  // units used of the blocks before it
  size_t wasted_ = 0;
};

}  // namespace core
