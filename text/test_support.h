// Helpers shared by the reader and writer tests.
#pragma once

#include <string>
#include <vector>

#include "core/grid.h"
#include "core/testing/grid_cells.h"

namespace text::testing {

using core::testing::DataCells;
using core::testing::TCells;

// A grid as the open command hands it to the reader: cleared, two columns.
inline core::Grid FreshGrid(char16_t delimiter) {
  core::Grid grid;
  grid.Clear();
  grid.SetColCount(2);
  grid.Delimiter = delimiter;
  return grid;
}

// Sizes the grid to the rows (the columns stay) and writes them from cell (1, 1) on.
inline void FillGrid(core::Grid& grid, const TCells& rows) {
  grid.SetRowCount(static_cast<int>(rows.size()) + 1);
  core::testing::Fill(grid, rows);
}

inline std::string Narrow(std::u16string_view text) {
  std::string out;
  for (char16_t ch : text) out += ch < 0x80 ? static_cast<char>(ch) : '?';
  return out;
}

}  // namespace text::testing
