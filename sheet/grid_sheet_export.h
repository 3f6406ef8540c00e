// The grid's side of saving a workbook, the same for every workbook format:
// which cells are written, each text as the typed value or formula it stands
// for with its number format, and the sizes in the sheet's units. Each format
// writes what this hands it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "cells/typed_text/typed_text.h"
#include "core/grid.h"

namespace sheet {

// One cell to write: grid cell (Col, Row) goes into sheet cell (Row, Col).
struct TExportCell {
  int Row = 0, Col = 0;
  // The merged area the cell is the base of, or the cell alone.
  core::TGridRect Area;
  // The text with every line break as LF; Wrap when it has one.
  std::u16string_view Text;
  bool Wrap = false;
  // A text starting with "=" is a formula (Typed is then unused).
  bool Formula = false;
  cells::TTypedText Typed;
  // The cell's look and picture, if it has either.
  std::shared_ptr<core::TCellObject> Object;

  bool Merged() const { return Area.Right > Col || Area.Bottom > Row; }
};

// Calls `write` for the grid's data cells row by row, left to right, leaving
// out the cells a merged area covers without being its base. The cell and
// its views are valid during the call only.
void ForEachExportCell(const core::Grid& grid,
                       const std::function<void(const TExportCell&)>& write);

// A grid row's height in twips and a grid column's width in 1/256 of a
// character, without the grid's cell margin (0 for a row or column the grid
// shows narrower than its margin).
int ExportRowHeight(const core::Grid& grid, int row);
int ExportDefaultRowHeight(const core::Grid& grid);
int ExportColWidth(const core::Grid& grid, int col);

}  // namespace sheet
