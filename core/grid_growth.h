// The check of the grid's cell cap (core/grid_limits.h) that every reader
// and every step that grows the grid (pictures, merged areas, pastes,
// appended rows) makes, with one message.
#pragma once

#include <cstdint>
#include <string>

#include "core/grid_limits.h"

namespace core {

// Whether a data area of rows by columns stays within the cap.
inline bool FitsGrid(int64_t rows, int64_t cols) {
  return rows <= 0 || cols <= 0 || (rows <= MaxGridCells && cols <= MaxGridCells / rows);
}

// The message of a data area past the cap:
//   The data would take 1048576 rows by 16384 columns, more than the 268435456
//   cells this program holds
std::string GridCellsMessage(int64_t rows, int64_t cols);
// Raises core::EVarnelError with that message unless FitsGrid.
void CheckGridCells(int64_t rows, int64_t cols);

}  // namespace core
