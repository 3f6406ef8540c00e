// Whether row 1 of a workbook reads as a header row: the sorts then leave it
// where it is.
#pragma once

#include "core/grid.h"

namespace app {

// True when row 1's cells are all texts (at least one; no number, date,
// time or truth value) and some column holds a text there above a number or
// a date: the first cell with a text below it, within a few rows, is one.
bool LooksLikeHeaderRow(const core::Grid& grid);

}  // namespace app
