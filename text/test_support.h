// Helpers shared by the reader and writer tests.
#pragma once

#include <string>
#include <vector>

#include "core/grid.h"

namespace text::testing {

using TCells = std::vector<std::vector<std::u16string>>;

// A grid as the open command hands it to the reader: cleared, two columns.
inline core::Grid FreshGrid(char16_t delimiter) {
  core::Grid grid;
  grid.Clear();
  grid.SetColCount(2);
  grid.Delimiter = delimiter;
  return grid;
}

// The data area, row by row.
inline TCells DataCells(const core::Grid& grid) {
  TCells rows;
  for (int r = 1; r < grid.RowCount(); ++r) {
    rows.emplace_back();
    for (int c = 1; c < grid.ColCount(); ++c) rows.back().push_back(grid.CellString(c, r));
  }
  return rows;
}

inline void FillGrid(core::Grid& grid, const TCells& rows) {
  grid.SetRowCount(static_cast<int>(rows.size()) + 1);
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c)
      grid.SetCell(static_cast<int>(c) + 1, static_cast<int>(r) + 1, rows[r][c]);
}

inline std::string Narrow(std::u16string_view text) {
  std::string out;
  for (char16_t ch : text) out += ch < 0x80 ? static_cast<char>(ch) : '?';
  return out;
}

}  // namespace text::testing
