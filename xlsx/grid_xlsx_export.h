// The .xlsx export: the grid's data area into a new workbook of one sheet,
// grid cell (c, r) into sheet cell (row r, column c), each text as the typed
// value the .xls export makes of it (numbers, dates and times, percentages,
// currency, Booleans and texts with their number formats; a text starting
// with "=" as a formula), with the grid's column widths, row heights, merged
// areas and pictures; or into the first sheet of an existing workbook.
#pragma once

#include <string>

#include "core/grid.h"

namespace xlsx {

// Writes the workbook through core::TSafeFile, so that a failed save leaves
// an existing file as it was. An existing .xlsx package (a regular file) gets
// the grid in its first sheet, cleared first, and keeps every other part
// (xlsx/sheet_into_package.h); any other target gets a new workbook.
void XlsxExport(const core::Grid& grid, const std::string& fileName);

}  // namespace xlsx
