/*
 * Appends texts to the last block and opens a new block of whole chunks when a text does not fit
 * there; Reserve hands out the place and its offset, and Commit moves the fill forward.
 */
#include "core/text_arena.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace core {

TTextArena::TRoom TTextArena::Reserve(size_t units) {
  if (bases_.empty() || room_ - fill_ < units) {
    const size_t chunks = std::max<size_t>(1, (units + ChunkUnits - 1) >> ChunkBits);
    // The chunk index must fit in the 12 bits above ChunkBits of a 32-bit offset.
    if (bases_.size() + chunks > (size_t(1) << (32 - ChunkBits)))
      throw std::length_error("grid text exceeds 4 Gi code units");
    used_ += fill_;
    // Left uninitialised: the pages cost memory only once texts are written.
    const size_t units = chunks << ChunkBits;
    std::unique_ptr<char16_t[], TBlockDeleter> block(TLargeAllocator<char16_t>().allocate(units),
                                                     TBlockDeleter{units});
    blocks_.push_back(std::move(block));
    for (size_t k = 0; k < chunks; ++k) bases_.push_back(blocks_.back().get() + (k << ChunkBits));
    room_ = chunks << ChunkBits;
    fill_ = 0;
  }
  // first is the chunk index where the last block starts, and fill_ may run past one chunk: with a
  // block starting at chunk 3 and fill_ at 1.2 Mi, View reads the offset as chunk 4, 0.2 Mi in,
  // where bases_[4] points.
  const size_t first = bases_.size() - room_ / ChunkUnits;
  return {blocks_.back().get() + fill_, static_cast<uint32_t>((first << ChunkBits) + fill_)};
}

TTextRef TTextArena::Add(std::u16string_view text) {
  if (text.empty()) return {};
  if (text.size() > UINT32_MAX) throw std::length_error("cell text too long");
  const TRoom room = Reserve(text.size());
  std::memcpy(room.Data, text.data(), text.size() * sizeof(char16_t));
  Commit(text.size());
  return {room.Offset, static_cast<uint32_t>(text.size())};
}

}  // namespace core
