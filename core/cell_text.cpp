/*
 * Stores a cell text in one malloc'd block, a uint32 length followed by the UTF-16 code units,
 * after freeing any earlier block; an empty text leaves the handle null.
 */
#include "core/cell_text.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace core {

void TCellText::Assign(std::u16string_view text) {
  // The old block goes first, so if a throw follows, the cell is left empty.
  Release();
  if (text.empty()) return;
  // The length lives in the block's leading uint32, so it is bounded before allocating.
  if (text.size() > std::numeric_limits<uint32_t>::max() / 2 - 4)
    throw std::length_error("cell text too long");
  auto* block =
      static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) + text.size() * sizeof(char16_t)));
  if (!block) throw std::bad_alloc();
  *block = static_cast<uint32_t>(text.size());
  std::memcpy(block + 1, text.data(), text.size() * sizeof(char16_t));
  block_ = block;
}

void TCellText::Release() {
  std::free(block_);
  block_ = nullptr;
}

}  // namespace core
