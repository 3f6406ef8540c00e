// The table document: RowCount x ColCount text cells with a fixed header row 0
// (column numbers) and header column 0 (row numbers). Everything that must travel
// with a row when rows move (cell texts, per-cell objects, the row's height) lives
// in one TRow, so moving a row is moving one small struct.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/cell_text.h"
#include "core/sort_settings.h"

namespace core {

// Display properties and picture a cell may carry (filled by the spreadsheet
// import; nothing else sets them). Shared so that a pivot copy or a swap never
// duplicates a picture.
struct TCellObject {
  std::u16string FontName;  // empty: the grid's font
  int FontSize = 0;         // points; 0: the grid's size
  bool Bold = false, Italic = false, Underline = false;
  int64_t FontColor = -1;     // 0xRRGGBB, -1: default
  int64_t BrushColor = -1;    // 0xRRGGBB, -1: default
  int HAlign = -1;            // -1 default, 0 left, 1 centre, 2 right
  std::string PictureFormat;  // "png", "jpeg", "bmp", "emf", "wmf" …; empty: none
  std::vector<uint8_t> PictureData;
};

struct TGridRect {
  int Left = 1, Top = 1, Right = 1, Bottom = 1;  // inclusive
  bool operator==(const TGridRect&) const = default;
};

struct TRow {
  std::vector<TCellText> Cells;  // may be shorter than ColCount: missing cells are empty
  std::unique_ptr<std::vector<std::shared_ptr<TCellObject>>> Objects;  // null: none
  int Height = 22;
};

class Grid {
 public:
  static constexpr int DefaultRowHeight = 22;
  static constexpr int DefaultColWidth = 64;
  static constexpr int HeaderColWidth = 45;
  static constexpr int FixedRows = 1;
  static constexpr int FixedCols = 1;

  Grid(int colCount = 101, int rowCount = 101);

  int RowCount() const { return static_cast<int>(rows_.size()); }
  int ColCount() const { return static_cast<int>(colWidths_.size()); }
  // A smaller count drops what lies beyond it; a larger one adds empty rows or columns.
  void SetRowCount(int count);
  void SetColCount(int count);

  // Cells are addressed (column, row). Reading outside the grid gives the empty
  // text; writing outside it throws std::out_of_range.
  std::u16string_view Cell(int col, int row) const;
  std::u16string CellString(int col, int row) const { return std::u16string(Cell(col, row)); }
  void SetCell(int col, int row, std::u16string_view text);

  std::shared_ptr<TCellObject> CellObject(int col, int row) const;
  void SetCellObject(int col, int row, std::shared_ptr<TCellObject> object);

  int RowHeight(int row) const { return rows_.at(row).Height; }
  void SetRowHeight(int row, int height) { rows_.at(row).Height = height; }
  int ColWidth(int col) const { return colWidths_.at(col); }
  void SetColWidth(int col, int width) { colWidths_.at(col) = width; }

  // Empties every cell's text and object, header cells included; counts stay.
  void Clear();

  void RenumberRows();
  void RenumberCols();
  void RenumberHeaders();
  int UsedRowCount() const;
  int UsedColCount() const;
  void TrimRows();
  void TrimCols();

  // Row-level access for the sort engine and row editing.
  TRow& Row(int row) { return rows_.at(row); }
  const TRow& Row(int row) const { return rows_.at(row); }
  void SwapRows(int a, int b);
  // Inserts `count` empty rows before `row` (row may equal RowCount: appends).
  void InsertRows(int row, int count);
  void RemoveRows(int row, int count);
  // Moves column `from` to position `to`, shifting the columns between.
  void MoveColumn(int from, int to);

  // The current cell and the selected range; the view keeps them in step.
  int Col = 1, RowIndex = 1;
  TGridRect Selection;

  bool FGridModified = false;
  char16_t Delimiter = u'\t';
  bool Editing = false;  // the grid's editing option: the program's edit mode

  // Raised by the delimited reader and writer with a whole percentage.
  std::function<void(int progress)> OnFileProgress;

  // The row sort's settings and events (core/row_sort.h).
  TSortSettings SortSettings;
  TGetFormatEvent OnGetFormat;
  TCustomCompareEvent OnCustomCompare;

 private:
  std::vector<TRow> rows_;
  std::vector<int> colWidths_;
};

}  // namespace core
