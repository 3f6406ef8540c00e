// The colour palette: PALETTE records (colour count u16, then 4-byte colours —
// red, green, blue, 0 — for colour indexes 8, 9, ...) and the standard BIFF8
// palette of 56 colours a workbook without one uses.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace xls {

inline constexpr int StandardPaletteCount = 56;

// Colours as 0xRRGGBB, entry 0 is colour index 8.
extern const std::array<uint32_t, StandardPaletteCount> StandardPalette;

}  // namespace xls
