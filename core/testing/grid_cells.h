// Builds small grids for tests from rows of UTF-16 texts.
#pragma once

#include <string>
#include <vector>

#include "core/grid.h"

namespace core::testing {

using TCells = std::vector<std::vector<std::u16string>>;

// Writes rows into the data area from cell (1, 1) on; the counts stay.
inline void Fill(core::Grid& grid, const TCells& rows) {
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c)
      grid.SetCell(static_cast<int>(c) + 1, static_cast<int>(r) + 1, rows[r][c]);
}

// The data area, rows 1 … RowCount − 1 and columns 1 … ColCount − 1.
inline TCells DataCells(const core::Grid& grid) {
  TCells rows;
  for (int r = 1; r < grid.RowCount(); ++r) {
    rows.emplace_back();
    for (int c = 1; c < grid.ColCount(); ++c) rows.back().push_back(grid.CellString(c, r));
  }
  return rows;
}

// Column 0 of the data rows, or row 0 of the data columns.
inline std::vector<std::u16string> RowHeaders(const core::Grid& grid) {
  std::vector<std::u16string> out;
  for (int r = 1; r < grid.RowCount(); ++r) out.push_back(grid.CellString(0, r));
  return out;
}
inline std::vector<std::u16string> ColHeaders(const core::Grid& grid) {
  std::vector<std::u16string> out;
  for (int c = 1; c < grid.ColCount(); ++c) out.push_back(grid.CellString(c, 0));
  return out;
}

}  // namespace core::testing
