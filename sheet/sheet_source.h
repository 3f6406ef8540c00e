// TSheetSource: a workbook's first sheet as the grid import reads it, the
// same for every workbook format: rows of typed cells with their number
// format codes, the sheet's sizes, merged areas and pictures. Rows, columns
// and cells are 1-based.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cells/numfmt/number_format.h"
#include "core/grid.h"

namespace sheet {

// A merged area: its first and last cell.
struct TSheetRange {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// One cell with a value. A text is the cell's string, an error's text
// ("#DIV/0!") or a formula's text where it has no stored result; views stay
// valid until the next ReadRow.
struct TSheetCell {
  int Col = 0;
  cells::TFormatValue Value;
  std::u16string_view FormatCode;
  // The reading stored with a text (its phonetic runs joined), else empty.
  std::u16string_view Reading;
};

// A picture placed over the cells from (Col, Row), the cell its anchor mostly
// starts in, to (Col2, Row2), the cell it ends in.
struct TSheetPicture {
  // "png", "jpeg" or "bmp" for a picture the view decodes; anything else
  // leaves its cells merged without a picture.
  std::string Format;
  core::TPictureBytes Data;  // held once for the anchors that show it
  int Col = 0, Row = 0, Col2 = 0, Row2 = 0;
  // Its size on the sheet in pixels at 100 %.
  int Width = 0, Height = 0;
};

class TSheetSource {
 public:
  virtual ~TSheetSource() = default;

  // The last row with an entry and the last column with a cell (0: none).
  virtual int LastRow() const = 0;
  virtual int LastCol() const = 0;
  // The zoom in percent.
  virtual int Zoom() const = 0;
  // The orientation the page setup asks for, nothing without printer settings.
  virtual std::optional<core::TPrintOrientation> PrintOrientation() const = 0;
  // Serial dates count from 1904 rather than 1900.
  virtual bool Is1904() const = 0;
  // Row heights in twips, column widths in 1/256 of a character (a hidden
  // row or column gives the size it is shown with).
  virtual int DefaultRowHeight() const = 0;
  virtual int DefaultColWidth() const = 0;
  virtual int RowHeight(int row) const = 0;
  virtual int ColWidth(int col) const = 0;
  // The merged areas in file order.
  virtual std::vector<TSheetRange> MergedRanges() const = 0;
  // The pictures the import can place (anchors inside the sheet).
  virtual std::vector<TSheetPicture> Pictures() = 0;
  // The cells with a value of row `row` in column order, for rows asked for
  // in ascending order; valid until the next call.
  virtual std::span<const TSheetCell> ReadRow(int row) = 0;
  // What the reading left out or changed, as English sentences for the user
  // (a cell's text cut to what a cell holds); none by default.
  virtual std::vector<std::string> Warnings() const { return {}; }
};

}  // namespace sheet
