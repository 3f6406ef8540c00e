// The step both workbook import targets share: an import into a fresh grid
// may refuse its input with the engine's error, but the grid it leaves must
// keep its own rules, every merged area inside the grid.
#pragma once

#include <cstdlib>

#include "core/error.h"
#include "core/grid.h"

template <class Import>
void ImportAndCheckGrid(Import import) {
  core::Grid grid;
  grid.Clear();
  grid.SetColCount(2);
  try {
    import(grid);
  } catch (const core::EVarnelError&) {
  }
  for (const core::TGridRect& area : grid.MergedAreas())
    if (area.Left < 1 || area.Top < 1 || area.Right >= grid.ColCount() ||
        area.Bottom >= grid.RowCount())
      std::abort();
}
