#include "sheet/grid_sheet_import.h"

#include <algorithm>
#include <memory>
#include <numeric>

#include "core/picture_limits.h"
#include "sheet/line_breaks.h"
#include "sheet/picture_dimensions.h"
#include "sheet/sheet_units.h"
#include "xls/numfmt/number_format_cache.h"

namespace sheet {

namespace {

int RowPixels(int twips, double scale) {
  return Nearest(twips / RowUnit * scale) + core::Grid::XYOffsetY;
}
int ColPixels(int width, double scale) {
  return Nearest(width / ColUnit * scale) + core::Grid::XYOffsetX;
}

// Which merged range holds each cell of the current row: the first one in
// file order, found through a sweep over the rows instead of a search of
// every range per cell.
class TMergeIndex {
 public:
  TMergeIndex(std::vector<TSheetRange> ranges, int lastCol)
      : ranges_(std::move(ranges)), byTop_(ranges_.size()), columns_(lastCol + 1, -1) {
    std::iota(byTop_.begin(), byTop_.end(), 0);
    std::stable_sort(byTop_.begin(), byTop_.end(),
                     [&](int a, int b) { return ranges_[a].Top < ranges_[b].Top; });
  }

  void StartRow(int row) {
    bool changed = false;
    for (; next_ < byTop_.size() && ranges_[byTop_[next_]].Top <= row; ++next_) {
      active_.insert(std::lower_bound(active_.begin(), active_.end(), byTop_[next_]),
                     byTop_[next_]);
      changed = true;
    }
    const auto ended = std::remove_if(active_.begin(), active_.end(),
                                      [&](int i) { return ranges_[i].Bottom < row; });
    changed |= ended != active_.end();
    active_.erase(ended, active_.end());
    if (!changed) return;
    std::fill(columns_.begin(), columns_.end(), -1);
    const int lastCol = static_cast<int>(columns_.size()) - 1;
    for (int i : active_)
      for (int c = std::max(ranges_[i].Left, 1); c <= std::min(ranges_[i].Right, lastCol); ++c)
        if (columns_[c] < 0) columns_[c] = i;
  }
  // The range holding column col of the current row, or nullptr.
  const TSheetRange* At(int col) const {
    return columns_[col] < 0 ? nullptr : &ranges_[columns_[col]];
  }

 private:
  std::vector<TSheetRange> ranges_;
  std::vector<int> byTop_;   // range indexes by top row
  size_t next_ = 0;          // into byTop_: the first range not yet active
  std::vector<int> active_;  // ranges holding the current row, in file order
  std::vector<int> columns_;
};

// Whether the grid keeps the picture: a metafile as it is, a bitmap of a
// format the view decodes when it declares dimensions a decoder can take.
bool Decodable(const TSheetPicture& picture) {
  if (picture.Data.size() > core::MaxPictureBytes) return false;
  if (picture.Format == "emf" || picture.Format == "wmf") return true;
  const std::optional<TPictureDimensions> size =
      ReadPictureDimensions(picture.Format, picture.Data);
  return size && size->Width >= 1 && size->Height >= 1 && size->Width <= core::MaxPictureSide &&
         size->Height <= core::MaxPictureSide;
}

// Places each picture into the cell its anchor starts in, merged over the
// cells it covers and drawn stretched to its size on the sheet; a picture
// that cannot be decoded leaves the merged cell without a picture.
void ImportPictures(TSheetSource& source, core::Grid& grid, double scale) {
  for (TSheetPicture& picture : source.Pictures()) {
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
    object->PictureWidth = Nearest(scale * picture.Width);
    object->PictureHeight = Nearest(scale * picture.Height);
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
  if (core::Grid::FixedRows < maxRow + 1) grid.SetRowCount(maxRow + 1);
  if (core::Grid::FixedCols < maxCol + 1) grid.SetColCount(maxCol + 1);

  ImportPictures(source, grid, scale);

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
  xls::TNumberFormatCache formats;
  TMergeIndex merges(std::move(ranges), lastCol);
  // Merged at once after the sweep: a file may list tens of thousands.
  std::vector<core::TGridRect> areas;
  // One text per column, reused from row to row.
  std::vector<std::u16string> texts(lastCol);
  std::vector<std::u16string_view> views(lastCol);
  // The row's stored readings by column, set once its texts are in.
  std::vector<std::pair<int, std::u16string_view>> readings;
  xls::TRenderInfo info;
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
      if (cell.Value.Kind == xls::TFormatValue::TKind::Empty) continue;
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
