// The grid import shared by the workbook formats: a sheet source into the
// grid, sheet cell (row r, column c) into grid cell (c, r), each value
// rendered as the text its number format makes of it.
#pragma once

#include "core/grid.h"
#include "sheet/sheet_source.h"

namespace sheet {

// Clears the grid and fills it from the source: sizes (scaled by the
// zoom), texts with every line break made CR LF, merged areas written from
// their top-left cell, pictures and the print orientation.
void ImportSheet(TSheetSource& source, core::Grid& grid);

}  // namespace sheet
