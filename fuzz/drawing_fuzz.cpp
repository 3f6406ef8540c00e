// Reads the pictures of a sheet from arbitrary drawing streams: the first
// four bytes give the length of the drawing group's stream, which follows;
// the rest is the sheet's stream. Damaged streams give fewer pictures, never
// a read out of bounds, a hang or an unbounded allocation.
#include <algorithm>
#include <cstdint>
#include <span>

#include "cells/coding.h"
#include "xls/drawing/sheet_pictures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  std::span<const uint8_t> input(data + 4, size - 4);
  const size_t groupSize = std::min<size_t>(cells::GetU32(data), input.size());
  xls::ReadSheetPictures(input.first(groupSize), input.subspan(groupSize));
  return 0;
}
