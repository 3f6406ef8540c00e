/*
 * Builds the one message for a data area past the cell cap, and throws it as core::EVarnelError
 * when a requested extent fails the check.
 */
#include "core/grid_growth.h"

#include "core/error.h"

namespace core {

std::string GridCellsMessage(int64_t rows, int64_t cols) {
  return "The data would take " + std::to_string(rows) + " rows by " + std::to_string(cols) +
         " columns, more than the " + std::to_string(MaxGridCells) + " cells this program holds";
}

void CheckGridCells(int64_t rows, int64_t cols) {
  // FitsGrid passes any zero or negative count, and compares by division, not product, so huge
  // counts cannot overflow.
  if (!FitsGrid(rows, cols)) throw EVarnelError(GridCellsMessage(rows, cols));
}

}  // namespace core
