// The most cells the grid is given: data rows by data columns of its extent.
// It guards memory and time: every walk over the grid's extent (sizing the
// columns, saving, drawing) costs a step per cell of it, and a file of a few
// bytes could otherwise ask for billions (one line of a million delimiters
// and a few thousand short lines). Every reader and every step that grows
// the grid checks this one number.
#pragma once

#include <cstdint>

namespace core {

inline constexpr int64_t MaxGridCells = int64_t{1} << 25;

}  // namespace core
