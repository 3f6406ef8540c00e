// The .xls import: sheet 1 of a workbook into the grid, sheet cell (row r,
// column c) into grid cell (c, r), each value rendered as the text its
// number format makes of it.
#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <queue>

#include "core/error.h"
#include "xls/grid_excel_io.h"
#include "xls/model/sheet_errors.h"
#include "xls/numfmt/number_format_cache.h"
#include "xls/picture_dimensions.h"
#include "xls/sheet_units.h"
#include "xls/xls_file.h"

namespace xls {

namespace {

int RowPixels(int twips, double scale) {
  return Nearest(twips / RowUnit * scale) + core::Grid::XYOffsetY;
}
int ColPixels(int width, double scale) {
  return Nearest(width / ColUnit * scale) + core::Grid::XYOffsetX;
}

// Every line break (CR LF, a lone LF or a lone CR) made CR LF.
void MakeCrLf(std::u16string& text) {
  if (std::none_of(text.begin(), text.end(),
                   [](char16_t c) { return c <= u'\r' && (c == u'\r' || c == u'\n'); }))
    return;
  std::u16string out;
  out.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' || text[i] == u'\n') {
      if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      out += u"\r\n";
    } else {
      out += text[i];
    }
  }
  text = std::move(out);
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
  TMergeIndex(std::vector<TXlsCellRange> ranges, int lastCol)
      : ranges_(std::move(ranges)), byTop_(ranges_.size()), lastCol_(lastCol),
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
  const TXlsCellRange* At(int col) const {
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

  std::vector<TXlsCellRange> ranges_;
  std::vector<int> byTop_;  // range indexes by top row
  size_t next_ = 0;         // into byTop_: the first range not yet active
  const int lastCol_;
  size_t leaves_ = 1;            // a power of two, at least lastCol_
  std::vector<TMinHeap> nodes_;  // node n's children are 2n and 2n + 1; leaf c - 1 + leaves_
  TMinHeap endings_;             // the bottom rows of the active ranges
  std::vector<int> columns_;     // the range holding each column, -1 for none
};

// The number format code of each XF, read once.
class TFormatCodes {
 public:
  explicit TFormatCodes(const TXLSFile& xls) : xls_(xls) {}
  const std::u16string& Code(int xf) {
    if (xf < 0) xf = 0;
    if (static_cast<size_t>(xf) >= codes_.size()) codes_.resize(xf + 1);
    std::unique_ptr<std::u16string>& code = codes_[xf];
    if (!code) code = std::make_unique<std::u16string>(xls_.GetFormatList(xf).Format);
    return *code;
  }

 private:
  const TXLSFile& xls_;
  std::vector<std::unique_ptr<std::u16string>> codes_;  // null: not read yet
};

// Pictures a decoder may be handed: at most this many pixels a side and
// this many bytes of data.
constexpr int64_t MaxPictureSide = 16384;
constexpr size_t MaxPictureBytes = size_t{256} << 20;

// The grid's name of a picture type the view decodes, and whether the data
// declares dimensions a decoder can take. Metafiles have no decoder here.
const char* DecodableFormat(TBlipType type, std::span<const uint8_t> data) {
  if (data.size() > MaxPictureBytes) return nullptr;
  const std::optional<TPictureDimensions> size = ReadPictureDimensions(type, data);
  if (!size || size->Width < 1 || size->Height < 1 || size->Width > MaxPictureSide ||
      size->Height > MaxPictureSide)
    return nullptr;
  switch (type) {
    case TBlipType::Png:
      return "png";
    case TBlipType::Jpeg:
      return "jpeg";
    case TBlipType::Dib:
      return "bmp";
    default:
      return nullptr;
  }
}

// Places each picture of the sheet into the grid cell its anchor starts in
// (the next column when it starts in the right half of Col1, the next row
// when it starts at or below the middle of Row1), merged over the cells it
// covers and drawn stretched to its size on the sheet. An anchor beyond the
// sheet or reversed is left out; a picture that cannot be decoded leaves the
// merged cell without a picture.
void ImportPictures(TXLSFile& xls, core::Grid& grid, double scale) {
  const int count = xls.GetPicturesCount(-1);
  std::vector<uint8_t> data;
  for (int k = 0; k < count; ++k) {
    TBlipType type;
    TClientAnchor anchor;
    xls.GetPicture(-1, k, data, type, anchor);
    // (A 16-bit row cannot lie below the sheet.)
    if (anchor.Col1 < 1 || anchor.Row1 < 1 || anchor.Col2 > MaxColumn + 1 ||
        anchor.Col2 < anchor.Col1 || anchor.Row2 < anchor.Row1)
      continue;
    const int col = anchor.Dx1 > 512 ? anchor.Col1 + 1 : anchor.Col1;
    const int row = anchor.Dy1 > 127 ? anchor.Row1 + 1 : anchor.Row1;
    const int colSpan = std::max(anchor.Col2 - col + 1, 1);
    const int rowSpan = std::max(anchor.Row2 - row + 1, 1);
    if (grid.ColCount() < anchor.Col2 + 2) grid.SetColCount(anchor.Col2 + 2);
    if (grid.RowCount() < anchor.Row2 + 2) grid.SetRowCount(anchor.Row2 + 2);
    grid.MergeCells(col, row, colSpan, rowSpan);
    const char* format = DecodableFormat(type, data);
    if (!format) continue;
    const TPictureSize size = xls.GetPictureSize(anchor);
    std::shared_ptr<const core::TCellObject> merged = grid.CellObject(col, row);
    auto object = merged ? std::make_shared<core::TCellObject>(*merged)
                         : std::make_shared<core::TCellObject>();
    object->PictureFormat = format;
    object->PictureData = std::move(data);
    object->PictureWidth = Nearest(scale * size.Width);
    object->PictureHeight = Nearest(scale * size.Height);
    grid.SetCellObject(col, row, std::move(object));
    data = {};
  }
}

// The cell's value for rendering; a text is appended to scratch, which the
// returned value then views.
TFormatValue CellFormatValue(const TCellList& cells, const TCell& cell, std::u16string& scratch) {
  scratch.clear();
  if (cells.AppendText(cell, scratch)) return TFormatValue::FromString(scratch);
  const TCellVariant value = cells.Value(cell);
  if (const double* number = std::get_if<double>(&value)) return TFormatValue::FromNumber(*number);
  if (const bool* boolean = std::get_if<bool>(&value)) return TFormatValue::FromBoolean(*boolean);
  if (const std::u16string* text = std::get_if<std::u16string>(&value)) {  // error, formula text
    scratch = *text;
    return TFormatValue::FromString(scratch);
  }
  return {};
}

void ImportCells(TXLSFile& xls, core::Grid& grid) {
  const double scale = xls.GetSheetZoom() / 100.0;
  grid.Clear();

  // Printer settings present: portrait or landscape.
  const int printOptions = xls.GetPrintOptions();
  if (!(printOptions & 4))
    grid.PrintOrientation =
        printOptions & 2 ? core::TPrintOrientation::Portrait : core::TPrintOrientation::Landscape;

  const int maxRow = xls.MaxRow(), maxCol = xls.MaxCol();
  if (core::Grid::FixedRows < maxRow + 1) grid.SetRowCount(maxRow + 1);
  if (core::Grid::FixedCols < maxCol + 1) grid.SetColCount(maxCol + 1);

  ImportPictures(xls, grid, scale);

  // The sheet's defaults stand for every row and column, the headers
  // included, until the rows and columns read below get their own.
  const int defaultHeight = RowPixels(xls.GetDefaultRowHeight(), scale);
  const int defaultWidth = ColPixels(xls.GetDefaultColWidth(), scale);
  grid.SetDefaultRowHeight(defaultHeight);
  for (int c = 0; c < grid.ColCount(); ++c) grid.SetColWidth(c, defaultWidth);

  const int lastRow = std::min(maxRow, grid.RowCount() - 1);
  const int lastCol = std::min(maxCol, grid.ColCount() - 1);
  for (int r = 1; r <= lastRow; ++r) grid.SetRowHeight(r, RowPixels(xls.GetRowHeight(r), scale));
  for (int c = 1; c <= lastCol; ++c) grid.SetColWidth(c, ColPixels(xls.GetColumnWidth(c), scale));
  if (lastRow < 1 || lastCol < 1) return;

  const bool is1904 = xls.GetOptions1904Dates();
  TFormatCodes codes(xls);
  TNumberFormatCache formats;
  TMergeIndex merges(xls.MergedRanges(), lastCol);
  // Merged at once after the sweep: a file may list tens of thousands.
  std::vector<core::TGridRect> areas;
  // One text per column, reused from row to row.
  std::vector<std::u16string> texts(lastCol);
  std::vector<std::u16string_view> views(lastCol);
  std::u16string scratch;
  TRenderInfo info;
  const TCellList* cells = xls.ActiveCells();
  if (!cells) return;
  grid.ReserveCells(lastRow, lastCol);
  for (int r = 1; r <= lastRow; ++r) {
    merges.StartRow(r);
    // The row's cells in column order, walked beside the grid's columns,
    // while the next row's strings are fetched.
    const std::span<const TCell> rowCells = cells->Row(static_cast<size_t>(r - 1));
    cells->PrefetchTexts(static_cast<size_t>(r));
    size_t next = 0;
    for (int c = 1; c <= lastCol; ++c) {
      std::u16string& text = texts[c - 1];
      text.clear();
      if (const TXlsCellRange* range = merges.At(c)) {
        // Only the top-left cell of a merged range is written.
        if (range->Top != r || range->Left != c) continue;
        if (range->Right > range->Left || range->Bottom > range->Top)
          areas.push_back({c, r, range->Right, range->Bottom});
      }
      while (next < rowCells.size() && rowCells[next].Column < c - 1) ++next;
      if (next == rowCells.size() || rowCells[next].Column != c - 1) continue;  // empty
      const TCell& cell = rowCells[next];
      const TFormatValue value = CellFormatValue(*cells, cell, scratch);
      if (value.Kind == TFormatValue::TKind::Empty) continue;
      formats.Get(codes.Code(cell.XF)).Render(value, is1904, text, info);
      MakeCrLf(text);
    }
    for (int c = 0; c < lastCol; ++c) views[c] = texts[c];
    grid.SetRowCells(r, views);
  }
  grid.AddMergedAreas(areas);
}

}  // namespace

core::Grid& TGridExcelIO::Target() const {
  if (!TargetGrid) throw core::EVarnelError("There is no grid assigned to this component");
  return *TargetGrid;
}

void TGridExcelIO::XLSImport(const std::string& fileName) {
  Target();
  TXLSFile xls;
  xls.Connect();
  xls.OpenFile(fileName);
  ImportOpened(xls);
}

void TGridExcelIO::XLSImportBytes(std::span<const uint8_t> document) {
  Target();
  TXLSFile xls;
  xls.Connect();
  xls.OpenBytes(document);
  ImportOpened(xls);
}

void TGridExcelIO::ImportOpened(TXLSFile& xls) {
  const int count = xls.SheetCount();
  SheetNames.assign(static_cast<size_t>(count), {});
  WorkSheetNum = count;
  for (int i = 1; i <= count; ++i) {
    WorkSheet = i;
    xls.SetActiveSheet(i);
    SheetNames[i - 1] = xls.GetActiveSheetName();
  }
  // Sheet 1, whichever sheet the file marks as active.
  WorkSheet = WorkSheetNum = 1;
  if (count < 1)
    throw core::EVarnelError(
        "The index \"1\" of the property \"ActiveSheet\" is not in the range 1-" +
        std::to_string(count));
  xls.SetActiveSheet(1);
  ImportCells(xls, Target());
  Target().VAlignment = core::TVAlignment::Bottom;
}

}  // namespace xls
