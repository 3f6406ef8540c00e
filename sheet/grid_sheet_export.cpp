/*
 * Walks the grid's data cells and hands each written one to a callback with its text made LF, its
 * wrap and formula flags and its typed value. Row heights and column widths become sheet units,
 * less the grid's cell margin.
 */
#include "sheet/grid_sheet_export.h"

#include "cells/workbook_facts.h"
#include "sheet/line_breaks.h"

namespace sheet {

void ForEachExportCell(const core::Grid& grid,
                       const std::function<void(const TExportCell&)>& write) {
  const bool merged = grid.MergeBaseCount() > 0;
  // One buffer serves every cell, and cell.Text views it, so a view kept past write shows a later
  // cell's text.
  std::u16string text;
  TExportCell cell;
  for (int r = 1; r < grid.RowCount(); ++r) {
    for (int c = 1; c < grid.ColCount(); ++c) {
      cell.Row = r;
      cell.Col = c;
      cell.Area = {c, r, c, r};
      if (merged) {
        cell.Area = grid.MergedArea(c, r);
        // Covered cells of a merged area are skipped; only its top-left base is written.
        if (cell.Area.Left != c || cell.Area.Top != r) continue;
      }
      text.assign(grid.Cell(c, r));
      MakeLf(text);
      cell.Text = text;
      cell.Wrap = text.find(u'\n') != std::u16string::npos;
      cell.Formula = text.starts_with(u'=');
      // Formulas and empty texts skip the conversion and keep an empty typed value.
      cell.Typed =
          cell.Formula || text.empty() ? cells::TTypedText{} : cells::ConvertTypedText(text);
      cell.Object = grid.CellObject(c, r);
      write(cell);
    }
  }
}

namespace {

int Twips(int pixels) {
  const int twips = cells::Nearest((pixels - core::Grid::XYOffsetY) * cells::TwipsPerPixel);
  // A size at or below the margin gives 0, not a negative.
  return twips < 1 ? 0 : twips;
}

}  // namespace

int ExportRowHeight(const core::Grid& grid, int row) {
  return Twips(grid.RowHeight(row));
}

int ExportDefaultRowHeight(const core::Grid& grid) {
  return Twips(grid.DefaultRowHeight());
}

int ExportColWidth(const core::Grid& grid, int col) {
  const int width =
      cells::Nearest((grid.ColWidth(col) - core::Grid::XYOffsetX) * cells::WidthUnitsPerPixel);
  return width < 1 ? 0 : width;
}

}  // namespace sheet
