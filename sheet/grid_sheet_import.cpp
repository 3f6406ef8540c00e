#include "sheet/grid_sheet_import.h"

#include <algorithm>
#include <memory>
#include <numeric>
#include <queue>

#include "cells/numfmt/number_format_cache.h"
#include "cells/workbook_facts.h"
#include "core/grid_growth.h"
#include "core/picture_format.h"
#include "sheet/line_breaks.h"
#include "sheet/picture_dimensions.h"

namespace sheet {

namespace {

int RowPixels(int twips, double scale) {
  return cells::Nearest(twips / cells::TwipsPerPixel * scale) + core::Grid::XYOffsetY;
}
int ColPixels(int width, double scale) {
  return cells::Nearest(width / cells::WidthUnitsPerPixel * scale) + core::Grid::XYOffsetX;
}

// Which merged range holds each cell of the current row: the first one in
// file order, as GetCellMergedBounds answers, found through a sweep over the
// rows. The ranges holding a row lie in a segment tree over the columns: each
// node keeps, in a heap by file order, the ranges that cover all of its
// columns, and a range that has ended leaves a heap when it reaches the top.
// Each range thus enters O(log columns) heaps once and leaves them once, so
// any number of ranges, overlapping or not, costs O(n log n).
class TMergeIndex {
 public:
  TMergeIndex(std::vector<TSheetRange> ranges, int lastCol)
      : ranges_(std::move(ranges)),
        byTop_(ranges_.size()),
        lastCol_(lastCol),
        columns_(lastCol + 1, -1) {
    while (leaves_ < static_cast<size_t>(lastCol)) leaves_ *= 2;
    nodes_.resize(2 * leaves_);
    std::iota(byTop_.begin(), byTop_.end(), 0);
    std::stable_sort(byTop_.begin(), byTop_.end(),
                     [&](int a, int b) { return ranges_[a].Top < ranges_[b].Top; });
  }

  void StartRow(int row) {
    bool changed = false;
    for (; next_ < byTop_.size() && ranges_[byTop_[next_]].Top <= row; ++next_) {
      const int i = byTop_[next_];
      const int left = std::max(ranges_[i].Left, 1), right = std::min(ranges_[i].Right, lastCol_);
      if (left > right || ranges_[i].Bottom < row) continue;
      Cover(left, right, i);
      endings_.push(ranges_[i].Bottom);
      changed = true;
    }
    for (; !endings_.empty() && endings_.top() < row; endings_.pop()) changed = true;
    if (!changed) return;
    for (int c = 1; c <= lastCol_; ++c) columns_[c] = First(c, row);
  }
  // The range holding column col of the current row, or nullptr.
  const TSheetRange* At(int col) const {
    return columns_[col] < 0 ? nullptr : &ranges_[columns_[col]];
  }

 private:
  using TMinHeap = std::priority_queue<int, std::vector<int>, std::greater<int>>;

  // Puts range i into the nodes that together cover columns left..right.
  void Cover(int left, int right, int i) {
    for (size_t l = left - 1 + leaves_, r = right + leaves_; l < r; l >>= 1, r >>= 1) {
      if (l & 1) nodes_[l++].push(i);
      if (r & 1) nodes_[--r].push(i);
    }
  }
  // The first range in file order that holds column col of the row, or -1.
  int First(int col, int row) {
    int first = -1;
    for (size_t node = col - 1 + leaves_; node >= 1; node >>= 1) {
      TMinHeap& heap = nodes_[node];
      while (!heap.empty() && ranges_[heap.top()].Bottom < row) heap.pop();
      if (!heap.empty() && (first < 0 || heap.top() < first)) first = heap.top();
    }
    return first;
  }

  std::vector<TSheetRange> ranges_;
  std::vector<int> byTop_;  // range indexes by top row
  size_t next_ = 0;         // into byTop_: the first range not yet active
  const int lastCol_;
  size_t leaves_ = 1;            // a power of two, at least lastCol_
  std::vector<TMinHeap> nodes_;  // node n's children are 2n and 2n + 1; leaf c - 1 + leaves_
  TMinHeap endings_;             // the bottom rows of the active ranges
  std::vector<int> columns_;     // the range holding each column, -1 for none
};

// Whether the grid keeps the picture: a metafile as it is, a bitmap of a
// format the view decodes when it declares dimensions a decoder can take.
bool Decodable(const TSheetPicture& picture) {
  if (picture.Data.size() > cells::MaxPictureBytes) return false;
  if (core::IsMetafile(picture.Format)) return true;
  const std::optional<TPictureDimensions> size =
      ReadPictureDimensions(picture.Format, picture.Data);
  return size && size->Width >= 1 && size->Height >= 1 && size->Width <= cells::MaxPictureSide &&
         size->Height <= cells::MaxPictureSide;
}

// Places each picture into the cell its anchor starts in, merged over the
// cells it covers and drawn stretched to its size on the sheet; a picture
// that cannot be decoded leaves the merged cell without a picture.
void ImportPictures(std::vector<TSheetPicture>& pictures, core::Grid& grid, double scale) {
  for (TSheetPicture& picture : pictures) {
    const int colSpan = std::max(picture.Col2 - picture.Col + 1, 1);
    const int rowSpan = std::max(picture.Row2 - picture.Row + 1, 1);
    if (grid.ColCount() < picture.Col2 + 2) grid.SetColCount(picture.Col2 + 2);
    if (grid.RowCount() < picture.Row2 + 2) grid.SetRowCount(picture.Row2 + 2);
    grid.MergeCells(picture.Col, picture.Row, colSpan, rowSpan);
    if (!Decodable(picture)) continue;
    std::shared_ptr<const core::TCellObject> merged = grid.CellObject(picture.Col, picture.Row);
    auto object = merged ? std::make_shared<core::TCellObject>(*merged)
                         : std::make_shared<core::TCellObject>();
    object->PictureFormat = picture.Format;
    object->PictureData = std::move(picture.Data);
    object->PictureWidth = cells::Nearest(scale * picture.Width);
    object->PictureHeight = cells::Nearest(scale * picture.Height);
    grid.SetCellObject(picture.Col, picture.Row, std::move(object));
  }
}

}  // namespace

void ImportSheet(TSheetSource& source, core::Grid& grid) {
  const double scale = source.Zoom() / 100.0;
  grid.Clear();
  if (const std::optional<core::TPrintOrientation> orientation = source.PrintOrientation())
    grid.PrintOrientation = *orientation;

  // The grid holds the cells and the merged areas, also those over cells
  // that have no record.
  std::vector<TSheetRange> ranges = source.MergedRanges();
  int maxRow = source.LastRow(), maxCol = source.LastCol();
  for (const TSheetRange& range : ranges) {
    if (range.Top < 1 || range.Left < 1 || range.Bottom < range.Top || range.Right < range.Left)
      continue;
    maxRow = std::max(maxRow, range.Bottom);
    maxCol = std::max(maxCol, range.Right);
  }
  // A picture's cells join the grid too (and one more row and column), so
  // its anchor is held to the grid's cap as the cells are.
  std::vector<TSheetPicture> pictures = source.Pictures();
  int64_t needRows = maxRow, needCols = maxCol;
  for (const TSheetPicture& picture : pictures) {
    needRows = std::max<int64_t>(needRows, int64_t{picture.Row2} + 1);
    needCols = std::max<int64_t>(needCols, int64_t{picture.Col2} + 1);
  }
  core::CheckGridCells(needRows, needCols);
  if (core::Grid::FixedRows < maxRow + 1) grid.SetRowCount(maxRow + 1);
  if (core::Grid::FixedCols < maxCol + 1) grid.SetColCount(maxCol + 1);

  ImportPictures(pictures, grid, scale);

  // The sheet's defaults stand for every row and column, the headers
  // included, until the rows and columns read below get their own.
  const int defaultHeight = RowPixels(source.DefaultRowHeight(), scale);
  const int defaultWidth = ColPixels(source.DefaultColWidth(), scale);
  grid.SetDefaultRowHeight(defaultHeight);
  for (int c = 0; c < grid.ColCount(); ++c) grid.SetColWidth(c, defaultWidth);

  const int lastRow = std::min(maxRow, grid.RowCount() - 1);
  const int lastCol = std::min(maxCol, grid.ColCount() - 1);
  for (int r = 1; r <= lastRow; ++r) grid.SetRowHeight(r, RowPixels(source.RowHeight(r), scale));
  for (int c = 1; c <= lastCol; ++c) grid.SetColWidth(c, ColPixels(source.ColWidth(c), scale));
  if (lastRow < 1 || lastCol < 1) return;

  const bool is1904 = source.Is1904();
  cells::TNumberFormatCache formats;
  TMergeIndex merges(std::move(ranges), lastCol);
  // Merged at once after the sweep: a file may list tens of thousands.
  std::vector<core::TGridRect> areas;
  // One text per column, reused from row to row.
  std::vector<std::u16string> texts(lastCol);
  std::vector<std::u16string_view> views(lastCol);
  // The row's stored readings by column, set once its texts are in.
  std::vector<std::pair<int, std::u16string_view>> readings;
  cells::TRenderInfo info;
  grid.ReserveCells(lastRow, lastCol);
  for (int r = 1; r <= lastRow; ++r) {
    merges.StartRow(r);
    // The row's cells in column order, walked beside the grid's columns.
    const std::span<const TSheetCell> cells = source.ReadRow(r);
    size_t next = 0;
    for (int c = 1; c <= lastCol; ++c) {
      std::u16string& text = texts[c - 1];
      text.clear();
      if (const TSheetRange* range = merges.At(c)) {
        // Only the top-left cell of a merged range is written.
        if (range->Top != r || range->Left != c) continue;
        if (range->Right > range->Left || range->Bottom > range->Top)
          areas.push_back({c, r, range->Right, range->Bottom});
      }
      while (next < cells.size() && cells[next].Col < c) ++next;
      if (next == cells.size() || cells[next].Col != c) continue;  // empty
      const TSheetCell& cell = cells[next];
      if (cell.Value.Kind == cells::TFormatValue::TKind::Empty) continue;
      formats.Get(cell.FormatCode).Render(cell.Value, is1904, text, info);
      MakeCrLf(text);
      if (!cell.Reading.empty()) readings.emplace_back(c, cell.Reading);
    }
    for (int c = 0; c < lastCol; ++c) views[c] = texts[c];
    grid.SetRowCells(r, views);
    for (const auto& [c, reading] : readings) grid.SetStoredReading(c, r, reading);
    readings.clear();
  }
  grid.AddMergedAreas(areas);
}

}  // namespace sheet
