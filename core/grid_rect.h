// A rectangle of grid cells: the grid's selection, and the merged areas the
// merged-area index hands out. A header of its own so that the index does not
// need the whole table document.
#pragma once

namespace core {

// (column, row) addressed, bounds inclusive.
struct TGridRect {
  int Left = 1, Top = 1, Right = 1, Bottom = 1;
  bool operator==(const TGridRect&) const = default;
};

}  // namespace core
