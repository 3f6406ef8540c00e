// The table document: RowCount x ColCount text cells with a fixed header row 0
// (column numbers) and header column 0 (row numbers). Cell texts live in one
// text arena, rows are 16-byte records (TRow) referring into it, so a million
// rows cost a few large blocks, not millions of small ones. Everything that
// travels with a row when rows move (cell texts, per-cell objects, the row's
// height) is reached through its record; heights other than the default and
// cell objects are rare and kept aside.
#pragma once

#include <cassert>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/grid_rect.h"
#include "core/large_allocator.h"
#include "core/merged_areas.h"
#include "core/picture_bytes.h"
#include "core/sort_settings.h"
#include "core/text_arena.h"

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
  TPictureBytes PictureData;  // shared by the copies and anchors that show it
  int PictureWidth = 0, PictureHeight = 0;  // pixels the picture is drawn stretched to
  // The span of a merged area, held by its base (top-left) cell; 1 x 1 is no
  // merge. Set through Grid::MergeCells, which keeps the grid's merges in step.
  int MergeCols = 1, MergeRows = 1;
  // The reading stored with the cell's text (a workbook's furigana), in kana;
  // empty: none. It belongs to the text it came with: a new text drops it.
  std::u16string Reading;
};

// The grid-wide vertical alignment of every cell's text.
enum class TVAlignment { Top, Center, Bottom };
enum class TPrintOrientation { Portrait, Landscape };

// A row: a fixed 16-byte record. Rows are sorted, inserted and deleted by
// moving records; the texts stay where they are in the grid's arena. Moving a
// record out leaves an empty row behind; a record moved out of its grid must be
// moved back (into the same grid) before the grid changes otherwise.
class TRow {
 public:
  TRow() = default;
  TRow(TRow&& other) noexcept : TRow(other) { other.Reset(); }
  TRow& operator=(TRow&& other) noexcept {
    if (this != &other) {
      *this = static_cast<const TRow&>(other);
      other.Reset();
    }
    return *this;
  }

 private:
  friend class Grid;
  TRow(const TRow&) = default;
  TRow& operator=(const TRow&) = default;
  void Reset() {
    One = {};
    Count = 0;
    Head = 0;
  }

  // Count == 1: column 1's text. Count > 1: One.Offset is the first of the
  // row's Count slots in the grid's cell list (columns 1 .. Count).
  TTextRef One;
  uint32_t Count = 0;
  // Column 0: 0 empty; odd: the decimal text of Head >> 1; even: the row's
  // extras (Head >> 1) - 1, which hold its height, cell objects and column 0.
  uint32_t Head = 0;
};

class Grid {
 public:
  // The row height of a new grid.
  static constexpr int StandardRowHeight = 22;
  static constexpr int DefaultColWidth = 64;
  static constexpr int HeaderColWidth = 45;
  static constexpr int FixedRows = 1;
  static constexpr int FixedCols = 1;
  // The margin in pixels between a cell's edge and its text; sizes read from
  // a workbook have it added, sizes written to one have it taken off.
  static constexpr int XYOffsetX = 2, XYOffsetY = 2;

  Grid(int colCount = 101, int rowCount = 101);

  int RowCount() const { return static_cast<int>(rows_.size()); }
  int ColCount() const { return static_cast<int>(colWidths_.size()); }
  // A smaller count drops what lies beyond it; a larger one adds empty rows or columns.
  void SetRowCount(int count);
  void SetColCount(int count);

  // Cells are addressed (column, row). Reading outside the grid gives the empty
  // text; writing outside it throws std::out_of_range. A view stays valid until
  // the grid's cells or counts next change (a change may compact the texts).
  // Column 0's row numbers are made on first reading, so Cell is not to be
  // called for column 0 from two threads at once.
  std::u16string_view Cell(int col, int row) const;
  std::u16string CellString(int col, int row) const { return std::u16string(Cell(col, row)); }
  void SetCell(int col, int row, std::u16string_view text);

  // Makes room for `rows` more rows of `cols` cells, for a reader that knows
  // its size: their cells then take one block, filled without moving.
  void ReserveCells(int rows, int cols);
  // Sets cells 1 .. texts.size() of the row at once (cells beyond keep their
  // texts) and raises ColCount to hold them: the readers' way to fill a row.
  void SetRowCells(int row, std::span<const std::u16string_view> texts);

  // A cell's object is shared (undo and copies hold the same one): it is never
  // changed in place once set; a change sets a changed copy.
  std::shared_ptr<TCellObject> CellObject(int col, int row) const;
  void SetCellObject(int col, int row, std::shared_ptr<TCellObject> object);

  // The reading stored with a cell's text (TCellObject::Reading), empty when
  // it has none. Cells without one cost nothing: the reading rides on the
  // rare cell object. Setting a cell's text to another text drops it.
  std::u16string StoredReading(int col, int row) const;
  void SetStoredReading(int col, int row, std::u16string_view reading);

  // Merged areas. A span belongs to its base cell (the object's MergeCols and
  // MergeRows) and travels with the base when rows are sorted or columns
  // moved; the cells it covers stay where they are. Inserting rows inside an
  // area (below its base row, within the grid) lengthens it by those rows;
  // removing rows it covers, or cutting the row or column count below its
  // reach, shortens it; removing its base row removes it. What a span asks for
  // after rows or columns moved is cut to an area that stays in the data area
  // and overlaps no other area (core/merged_areas.h has the rules); MergedArea
  // and MergedAreas give the areas so cut.
  //
  // Makes (col, row), a data cell, the base of an area of colCount x rowCount
  // cells, clipped to the grid; 1 x 1 (or a count below 1) removes its merge. Merges whose areas
  // the new one meets are removed: the last merge wins.
  void MergeCells(int col, int row, int colCount, int rowCount);
  // Merges many areas at once, as a file lists them (Left/Top the base,
  // Right/Bottom the last cell), in time linear in their number: no search for
  // the areas each one meets, so where areas overlap the cut rules above decide
  // instead of the last one winning. A base outside the data area is skipped.
  void AddMergedAreas(std::span<const TGridRect> areas);
  // The merged area holding the cell, or the cell itself. Cheap without merges;
  // with merges, the first call after a change works the areas out again (so
  // not to be called from two threads at once), the others look them up.
  TGridRect MergedArea(int col, int row) const;
  // The areas of more than one cell, top to bottom, left to right.
  const std::vector<TGridRect>& MergedAreas() const;
  // The base cells asking for a span, with the rectangle each asks for (Right
  // and Bottom may lie beyond the grid), top to bottom, left to right.
  std::vector<TGridRect> MergeBases() const;
  // How many cells ask for a span: 0 means no cell of the grid is merged.
  int MergeBaseCount() const { return mergeBases_; }

  int RowHeight(int row) const;
  void SetRowHeight(int row, int height);
  // The height of every row without one of its own, new rows included.
  int DefaultRowHeight() const { return defaultRowHeight_; }
  // Makes `height` the default and every row's height, as a workbook's
  // default row height does: only rows given another height afterwards
  // keep one of their own, so a sheet of equal rows costs nothing per row.
  void SetDefaultRowHeight(int height);
  int ColWidth(int col) const { return colWidths_.at(col); }
  void SetColWidth(int col, int width) { colWidths_.at(col) = width; }

  // Empties every cell's text and object (merges and pictures with them),
  // header cells included; counts stay.
  void Clear();

  void RenumberRows();
  // The number column 0 shows for the row when it shows a number (as
  // RenumberRows leaves it), without making its text; 0 when it shows a text
  // of its own or nothing. The number travels with the row when rows move.
  uint32_t RowNumber(int row) const;
  void RenumberCols();
  void RenumberHeaders();
  // The used extent: the last row and column holding a text, a picture or a
  // part of a merged area (an area counts whole), so a trim before saving
  // never cuts an area or drops a picture.
  int UsedRowCount() const;
  int UsedColCount() const;
  // How many of the row's cells (columns 1 ..) may hold a text: every cell
  // after them is empty. Walks over the cells visit these, never the extent.
  int HeldCols(int row) const { return std::min<int>(rows_.at(row).Count, ColCount() - 1); }
  // The cells (column, row) that carry a picture, row by row.
  std::vector<std::pair<int, int>> PictureCells() const;
  void TrimRows();
  void TrimCols();

  // Row-level access for the sort engine and row editing.
  TRow& Row(int row) {
    mergesStale_ = true;  // the row may be moved away
    return rows_.at(row);
  }
  const TRow& Row(int row) const { return rows_.at(row); }
  void SwapRows(int a, int b);
  // Inserts `count` empty rows before `row` (row may equal RowCount: appends).
  void InsertRows(int row, int count);
  void RemoveRows(int row, int count);
  // Moves data column `from` (1 or more) to position `to`, shifting the columns
  // between.
  void MoveColumn(int from, int to);

  // The current cell and the selected range; the view keeps them in step.
  int Col = 1, RowIndex = 1;
  TGridRect Selection;

  bool FGridModified = false;
  char16_t Delimiter = u'\t';
  bool Editing = false;  // the grid's editing option: the program's edit mode
  TVAlignment VAlignment = TVAlignment::Center;
  TPrintOrientation PrintOrientation = TPrintOrientation::Portrait;

  // Raised by the delimited reader and writer with a whole percentage.
  std::function<void(int progress)> OnFileProgress;

  // The row sort's settings and events (core/row_sort.h).
  TSortSettings SortSettings;
  TGetFormatEvent OnGetFormat;
  TCustomCompareEvent OnCustomCompare;

 private:
  // What few rows carry: a height of their own, cell objects, a column 0 text
  // other than their number.
  struct TRowExtra {
    uint32_t Number = 0;  // column 0 shows this number when not 0, else Head
    TTextRef Head;
    int Height = StandardRowHeight;
    std::vector<std::shared_ptr<TCellObject>> Objects;  // by column; may be shorter
  };

  // REQUIRES: row is a record of this grid (its slots and extras are here).
  bool Owns(const TRow& row) const {
    return (row.Count <= 1 || static_cast<size_t>(row.One.Offset) + row.Count <= cells_.size()) &&
           (row.Head == 0 || row.Head % 2 == 1 || (row.Head >> 1) - 1 < extras_.size());
  }
  TTextRef CellRef(const TRow& row, int col) const {
    assert(Owns(row));
    if (static_cast<uint32_t>(col) > row.Count) return {};
    return row.Count == 1 ? row.One : cells_[row.One.Offset + col - 1];
  }
  TTextRef& Slot(TRow& row, int col) {
    assert(Owns(row) && col >= 1 && static_cast<uint32_t>(col) <= row.Count);
    return row.Count == 1 ? row.One : cells_[row.One.Offset + col - 1];
  }
  TRowExtra* Extra(const TRow& row) {
    assert(Owns(row));
    return row.Head && row.Head % 2 == 0 ? &extras_[(row.Head >> 1) - 1] : nullptr;
  }
  const TRowExtra* Extra(const TRow& row) const {
    assert(Owns(row));
    return row.Head && row.Head % 2 == 0 ? &extras_[(row.Head >> 1) - 1] : nullptr;
  }
  TRowExtra& MakeExtra(TRow& row);
  // The last column and row that merged areas and pictures reach; 0 without either.
  TGridRect ObjectExtent() const;
  std::u16string_view HeadText(const TRow& row) const;
  void SetCellHead(TRow& row, std::u16string_view text);
  void Store(TTextRef& slot, std::u16string_view text);
  std::u16string_view NumberText(uint32_t number) const;
  void Grow(TRow& row, uint32_t count, bool exact = false);
  void Shrink(TRow& row, uint32_t count);
  void ReleaseRow(TRow& row);
  void CompactIfWasteful();
  // Counts the bases among the objects of a row or of its columns from `from` on.
  static int CountBases(const std::vector<std::shared_ptr<TCellObject>>& objects, size_t from = 0);
  void SetSpan(int col, int row, int colCount, int rowCount);
  void NarrowAreas(int row, int count);
  // Calls visit(col, row, object) for the bases in rows 1 .. end - 1.
  template <class Visit>
  void ForEachBase(int end, Visit&& visit) const;
  const TMergedAreas& Merges() const;

  std::vector<TRow> rows_;
  std::vector<int> colWidths_;
  int defaultRowHeight_ = StandardRowHeight;
  TTextArena texts_;
  // The slots of rows with more than one cell.
  using TSlots = std::vector<TTextRef, TLargeAllocator<TTextRef>>;
  TSlots cells_;
  size_t cellsWasted_ = 0;
  std::vector<TRowExtra> extras_;
  std::vector<uint32_t> freeExtras_;
  // Row number texts, made on first reading in blocks of NumberBlock numbers.
  static constexpr uint32_t NumberBlock = 1024, NumberUnits = 10;
  mutable std::vector<std::unique_ptr<char16_t[]>> numberBlocks_;
  int mergeBases_ = 0;
  // The merged areas as last worked out; stale once rows, columns or objects change.
  mutable bool mergesStale_ = true;
  mutable TMergedAreas merges_;
};

}  // namespace core
