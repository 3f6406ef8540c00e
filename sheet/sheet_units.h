// A sheet's size units against screen pixels: a pixel of row height is 15
// twips, a pixel of column width 256/7 width units (1/256 of a character,
// one character being 7 pixels). Pixel sizes are rounded to the nearest
// integer, halves to even.
#pragma once

#include <cmath>

namespace sheet {

inline constexpr double RowUnit = 15;
inline constexpr double ColUnit = 256.0 / 7;

inline int Nearest(double x) {
  return static_cast<int>(std::nearbyint(x));
}

}  // namespace sheet
