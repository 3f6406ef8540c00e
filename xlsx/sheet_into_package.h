// Saving the grid into an existing .xlsx package: the first sheet, the one
// opening shows, is written anew from the grid (its cells, merged areas,
// sizes and pictures replaced), and every other part of the package is copied
// as it was, compressed bytes and all: the other sheets, names, charts,
// pictures of other sheets, macros, custom parts. Besides the sheet only the
// parts that must follow it change: the styles part gains the cell formats
// the new cells need (existing ones keep their numbers), the content types
// and relationships lose the parts only the old sheet used (its drawing,
// comments, tables, printer settings) and the calculation chain, and gain
// the new drawing and pictures; a workbook given formulas is marked for
// calculation on opening.
#pragma once

#include <string>

#include "core/grid.h"

namespace xlsx {

// Reads the package `source` and writes the result through core::TSafeFile
// to `target` (the same name for a save over the file). Failures raise
// core::EVarnelError and leave the target as it was.
void SaveIntoPackage(const core::Grid& grid, const std::string& source, const std::string& target);

// A new workbook of one sheet holding the grid: the same save into the
// built-in empty workbook (xlsx/new_workbook_parts.h).
void SaveNewWorkbook(const core::Grid& grid, const std::string& target);

}  // namespace xlsx
