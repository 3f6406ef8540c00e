#pragma once

namespace core {

// A rectangle of grid cells, (column, row) addressed, bounds inclusive.
struct TGridRect {
  int Left = 1, Top = 1, Right = 1, Bottom = 1;
  bool operator==(const TGridRect&) const = default;
};

}  // namespace core
