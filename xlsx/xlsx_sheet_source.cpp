#include "xlsx/xlsx_sheet_source.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <numeric>
#include <unordered_map>

#include "cells/cell_name.h"
#include "cells/typed_text/date_text.h"
#include "cells/workbook_facts.h"
#include "core/error.h"
#include "core/grid_growth.h"
#include "core/run_both.h"
#include "core/utf8.h"
#include "xlsx/xml_stream.h"

namespace xlsx {

namespace {

// Sizes as a sheet stores them are clamped to what a sheet can show: a row
// at most 409.5 points (8192 twips, rounded up), a column at most 255
// characters of 256 width units. A baseColWidth character counts 293 width
// units, its share of the column's margins included.
constexpr double MaxRowHeightTwips = 8192, MaxColWidthCharacters = 255;
constexpr double BaseColWidthUnits = 293;
// A one-cell anchor's extent is walked across at most this many columns and
// rows, which bounds the walk whatever the extent says.
constexpr int MaxPictureSpanCols = 1024, MaxPictureSpanRows = 65536;

// A part of this many bytes takes milliseconds to read: enough for a second
// thread to pay.
constexpr uint64_t ParallelPartBytes = uint64_t{1} << 20;

double ToDouble(std::string_view text, double fallback = 0) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '+')) text.remove_prefix(1);
  double value = fallback;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() ? value : fallback;
}
double ToDouble(const char* text, double fallback = 0) {
  return text ? ToDouble(std::string_view(text), fallback) : fallback;
}
int64_t ToInt(std::string_view text, int64_t fallback = 0) {
  int64_t value = fallback;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() ? value : fallback;
}
bool IsTrue(const char* value) {
  return value && (std::string_view(value) == "1" || std::string_view(value) == "true");
}

// A cell reference ("B12") as a 1-based column and row; a part left out is
// 0. Nothing for a reference that is no cell reference or lies beyond the
// sheet.
struct TCellRef {
  int Col = 0, Row = 0;
};
std::optional<TCellRef> ParseCellRef(std::string_view ref) {
  TCellRef out;
  size_t i = 0;
  if (i < ref.size() && ref[i] == '$') ++i;
  int64_t col = 0, row = 0;
  for (; i < ref.size(); ++i) {
    const char upper = static_cast<char>(ref[i] & ~0x20);  // ASCII letters only
    if (upper < 'A' || upper > 'Z') break;
    col = col * 26 + (upper - 'A' + 1);
    if (col > cells::XlsxColumns) return std::nullopt;
  }
  if (i < ref.size() && ref[i] == '$') ++i;
  for (; i < ref.size() && ref[i] >= '0' && ref[i] <= '9'; ++i) {
    row = row * 10 + (ref[i] - '0');
    if (row > cells::XlsxRows) return std::nullopt;
  }
  if (i != ref.size()) return std::nullopt;
  out.Col = static_cast<int>(col);
  out.Row = static_cast<int>(row);
  return out;
}

// A range reference ("A1:B2", or one cell "A1") as its first and last cell.
struct TRangeRef {
  TCellRef First, Last;
};
std::optional<TRangeRef> ParseRangeRef(std::string_view ref) {
  const size_t colon = ref.find(':');
  const auto first = ParseCellRef(ref.substr(0, colon));
  const auto last = colon == std::string_view::npos ? first : ParseCellRef(ref.substr(colon + 1));
  if (!first || !last) return std::nullopt;
  return TRangeRef{*first, *last};
}

[[noreturn]] void BeyondTheSheet(std::string_view ref) {
  throw core::EVarnelError("The cell reference \"" + std::string(ref.substr(0, 40)) +
                           "\" lies beyond the sheet's 1,048,576 rows and 16,384 columns");
}

}  // namespace

// The worksheet part: sizes, cells, merged areas, view and page settings.
class TSheetHandler : public TXmlHandler {
 public:
  // partBytes: the sheet part's size, which bounds the room a dimension
  // makes the cells reserve.
  TSheetHandler(TXlsxSheetSource& out, uint64_t partBytes) : out_(out), partBytes_(partBytes) {}

  void Start(std::string_view name, const char** attrs) override {
    if (inCell_) {
      if (name == "v" || name == "f" || (name == "t" && inInline_)) {
        raw_.clear();
        collecting_ = true;
      } else if (name == "is") {
        inInline_ = true;
      } else if (name == "rPh") {
        inReading_ = true;
      }
      return;
    }
    if (name == "c") {
      StartCell(attrs);
    } else if (name == "row") {
      StartRow(attrs);
    } else if (name == "col") {
      TColumnSize size;
      size.First = static_cast<int>(
          std::clamp<double>(ToDouble(Attribute(attrs, "min"), 1), 1, cells::XlsxColumns));
      size.Last = static_cast<int>(std::clamp<double>(ToDouble(Attribute(attrs, "max"), size.First),
                                                      size.First, cells::XlsxColumns));
      size.Width = static_cast<int>(
          std::clamp(ToDouble(Attribute(attrs, "width"), -1), -1.0, MaxColWidthCharacters) *
          cells::WidthUnitsPerCharacter);
      if (size.Width < 0) size.Width = out_.defaultColWidth_;
      size.Hidden = IsTrue(Attribute(attrs, "hidden"));
      out_.columns_.push_back(size);
    } else if (name == "mergeCell") {
      const std::string_view ref(Attribute(attrs, "ref") ? Attribute(attrs, "ref") : "");
      const auto range = ParseRangeRef(ref);
      if (!range) BeyondTheSheet(ref);
      const TCellRef &first = range->First, &last = range->Last;
      if (first.Col >= 1 && first.Row >= 1 && last.Col >= first.Col && last.Row >= first.Row)
        out_.merges_.push_back({first.Col, first.Row, last.Col, last.Row});
    } else if (name == "dimension") {
      ReserveCells(attrs);
    } else if (name == "sheetFormatPr") {
      if (const char* height = Attribute(attrs, "defaultRowHeight"))
        out_.defaultRowHeight_ = static_cast<int>(
            std::clamp(ToDouble(height) * cells::TwipsPerPoint, 0.0, MaxRowHeightTwips));
      if (const char* width = Attribute(attrs, "defaultColWidth"))
        out_.defaultColWidth_ =
            static_cast<int>(std::clamp(ToDouble(width), 0.0, MaxColWidthCharacters) *
                             cells::WidthUnitsPerCharacter);
      else if (const char* base = Attribute(attrs, "baseColWidth"))
        out_.defaultColWidth_ = static_cast<int>(
            std::clamp(ToDouble(base), 0.0, MaxColWidthCharacters) * BaseColWidthUnits);
    } else if (name == "sheetView") {
      if (!sawView_)
        if (const char* zoom = Attribute(attrs, "zoomScale"))
          out_.zoom_ = static_cast<int>(std::clamp(ToDouble(zoom, 100), 10.0, 400.0));
      sawView_ = true;
    } else if (name == "pageSetup") {
      if (const char* orientation = Attribute(attrs, "orientation")) {
        if (std::string_view(orientation) == "landscape")
          out_.orientation_ = core::TPrintOrientation::Landscape;
        else if (std::string_view(orientation) == "portrait")
          out_.orientation_ = core::TPrintOrientation::Portrait;
      }
    } else if (name == "drawing") {
      if (const char* id = Attribute(attrs, "id")) out_.drawingId_ = id;
    }
  }

  void End(std::string_view name) override {
    if (!inCell_) return;
    if (name == "v") {
      value_.swap(raw_);
      // A formula's empty string result is an empty <v/>, as is the lack
      // of a result where a writer leaves one.
      hasValue_ = !value_.empty() || type_ == "str";
      collecting_ = false;
    } else if (name == "f") {
      formula_ = raw_;
      collecting_ = false;
    } else if (name == "t" && inInline_) {
      if (!inReading_ && !AppendBounded(inlineText_, raw_)) textCut_ = true;
      collecting_ = false;
    } else if (name == "rPh") {
      inReading_ = false;
    } else if (name == "is") {
      inInline_ = false;
      hasInline_ = true;
    } else if (name == "c") {
      EndCell();
    }
  }

  void Text(std::string_view text) override {
    if (collecting_ && !AppendBounded(raw_, text)) textCut_ = true;
  }

 private:
  // The cells a sheet's dimension ("A1:J65536") announces are reserved at
  // once: growing the list by doubling would hold up to three times its
  // size at the peak. A cell takes more than MinCellBytes of the part, so
  // a dimension that lies reserves no more than the part could fill.
  void ReserveCells(const char** attrs) {
    static constexpr uint64_t MinCellBytes = 16;
    const char* ref = Attribute(attrs, "ref");
    if (!ref || !out_.cells_.empty()) return;
    const auto range = ParseRangeRef(ref);
    if (!range) return;
    const TCellRef &first = range->First, &last = range->Last;
    if (last.Row < first.Row || last.Col < first.Col) return;
    const uint64_t cells = uint64_t(last.Row - first.Row + 1) * uint64_t(last.Col - first.Col + 1);
    out_.cells_.reserve(
        std::min({cells, partBytes_ / MinCellBytes, uint64_t(cells::MaxImportedCells)}));
  }

  void StartRow(const char** attrs) {
    if (const char* r = Attribute(attrs, "r")) {
      const int64_t row = ToInt(r, -1);
      if (row < 1 || row > cells::XlsxRows) BeyondTheSheet(r);
      row_ = static_cast<int>(row);
    } else {
      ++row_;
      if (row_ > cells::XlsxRows) BeyondTheSheet(std::to_string(row_));
    }
    col_ = 0;
    out_.lastRow_ = std::max(out_.lastRow_, row_);
    const char* height = Attribute(attrs, "ht");
    const bool hidden = IsTrue(Attribute(attrs, "hidden"));
    if (height || hidden) {
      TRowSize size{row_,
                    height ? static_cast<int>(std::clamp(ToDouble(height) * cells::TwipsPerPoint,
                                                         0.0, MaxRowHeightTwips))
                           : out_.defaultRowHeight_,
                    hidden};
      if (!out_.rows_.empty() && out_.rows_.back().Row >= row_) rowsSorted_ = false;
      out_.rows_.push_back(size);
    }
  }

  void StartCell(const char** attrs) {
    inCell_ = true;
    hasValue_ = hasInline_ = textCut_ = false;
    value_.clear();
    formula_.clear();
    inlineText_.clear();
    const char* r = Attribute(attrs, "r");
    if (r) {
      const auto ref = ParseCellRef(r);
      if (!ref || ref->Col < 1) BeyondTheSheet(r);
      col_ = ref->Col;
      if (ref->Row >= 1) row_ = ref->Row;
    } else {
      ++col_;
      if (col_ > cells::XlsxColumns) BeyondTheSheet(std::to_string(col_));
    }
    if (row_ < 1) row_ = 1;
    // Every cell counts for the used area, one without a value too, as in
    // an .xls sheet.
    out_.lastRow_ = std::max(out_.lastRow_, row_);
    out_.lastCol_ = std::max(out_.lastCol_, col_);
    cell_ = {};
    cell_.Row = static_cast<uint32_t>(row_);
    cell_.Col = static_cast<uint16_t>(col_);
    const char* style = Attribute(attrs, "s");
    cell_.Style =
        static_cast<uint32_t>(std::clamp<int64_t>(ToInt(style ? style : "0"), 0, UINT32_MAX));
    const char* t = Attribute(attrs, "t");
    type_ = t ? t : "n";
  }

  void PutText(std::string_view utf8, bool decodeEscapes) {
    const size_t start = out_.texts_.size();
    if (decodeEscapes)
      AppendCellText(utf8, out_.texts_);
    else
      core::AppendUtf16(utf8, out_.texts_);
    cell_.Kind = TStoredCell::TKind::Text;
    cell_.Payload = start;
    cell_.Length = static_cast<uint32_t>(out_.texts_.size() - start);
  }

  void EndCell() {
    inCell_ = false;
    const std::string_view t = type_;
    const bool formulaOnly = !hasValue_ && !formula_.empty();
    if (formulaOnly) {
      // No stored result: the formula's text shows.
      PutText("=" + formula_, false);
    } else if (t == "inlineStr") {
      if (!hasInline_) return;
      PutText(inlineText_, true);
    } else if (!hasValue_) {
      return;  // a cell with a format and no value
    } else if (t == "s") {
      // Checked against the table once both are read (CheckSharedStrings).
      const int64_t index = ToInt(value_, -1);
      if (index < 0)
        throw core::EVarnelError("The cell " + cells::CellName(col_, row_) +
                                 " refers to shared string " + value_ +
                                 ", which is no string number");
      cell_.Kind = TStoredCell::TKind::Shared;
      cell_.Payload = static_cast<uint64_t>(index);
    } else if (t == "b") {
      cell_.Kind = TStoredCell::TKind::Boolean;
      cell_.Payload = ToDouble(value_) != 0;
    } else if (t == "d") {
      // An ISO date text: the date it holds, shown through the cell's format;
      // a text that is no such date shows as written.
      double number = 0;
      if (cells::ParseIsoDateTime(value_, out_.parts_.Is1904, number)) {
        cell_.Kind = TStoredCell::TKind::Number;
        cell_.Payload = std::bit_cast<uint64_t>(number);
      } else {
        PutText(value_, true);
      }
    } else if (t == "e" || t == "str") {
      PutText(value_, true);
    } else {
      const double number = ToDouble(value_, NAN);
      if (std::isnan(number)) {
        PutText(value_, true);  // not a number after all: shown as written
      } else {
        cell_.Kind = TStoredCell::TKind::Number;
        cell_.Payload = std::bit_cast<uint64_t>(number);
      }
    }
    if (cell_.Kind == TStoredCell::TKind::Text &&
        (CapCellText(out_.texts_, cell_.Payload) || textCut_)) {
      cell_.Length = static_cast<uint32_t>(out_.texts_.size() - cell_.Payload);
      out_.NoteCut(cell_);
    }
    Store();
  }

  // Adds the cell, or puts it in the place of one given before at the same
  // reference: a cell repeated costs one cell however often it comes.
  void Store() {
    std::vector<TStoredCell>& cells = out_.cells_;
    const auto key = [](const TStoredCell& c) { return uint64_t{c.Row} << 16 | c.Col; };
    if (!cells.empty() && key(cells.back()) == key(cell_)) {
      Replace(cells.back());
      return;
    }
    if (!cells.empty() && key(cells.back()) > key(cell_) && cellsSorted_) {
      // Out of order from here on: the cells are found by reference.
      cellsSorted_ = false;
      byReference_.reserve(cells.size() + 1);
      for (size_t i = 0; i < cells.size(); ++i) byReference_.emplace(key(cells[i]), i);
    }
    if (!cellsSorted_) {
      const auto [at, added] = byReference_.try_emplace(key(cell_), cells.size());
      if (!added) {
        Replace(cells[at->second]);
        return;
      }
    }
    if (cells.size() >= static_cast<size_t>(core::MaxGridCells))
      throw core::EVarnelError("The sheet holds more than " + std::to_string(core::MaxGridCells) +
                               " cells, more than this program holds");
    cells.push_back(cell_);
  }

  // The new cell in the place of the old; the old one's text goes when it
  // lies last, as it does when the cell is repeated at once.
  void Replace(TStoredCell& old) {
    std::u16string& texts = out_.texts_;
    if (old.Kind == TStoredCell::TKind::Text) {
      const bool newText = cell_.Kind == TStoredCell::TKind::Text;
      if (newText && old.Payload + old.Length == cell_.Payload) {
        texts.erase(old.Payload, old.Length);
        cell_.Payload = old.Payload;
      } else if (!newText && old.Payload + old.Length == texts.size()) {
        texts.resize(old.Payload);
      }
    }
    old = cell_;
  }

  TXlsxSheetSource& out_;
  const uint64_t partBytes_;
  int row_ = 0, col_ = 0;
  bool sawView_ = false;
  bool inCell_ = false, inInline_ = false, inReading_ = false, collecting_ = false;
  bool hasValue_ = false, hasInline_ = false;
  bool textCut_ = false;  // some of the cell's text was left out as it came
  std::string type_, raw_, value_, formula_, inlineText_;
  TStoredCell cell_;
  // Once the cells come out of order: where each reference is in the list.
  std::unordered_map<uint64_t, size_t> byReference_;

 public:
  bool cellsSorted_ = true, rowsSorted_ = true;
};

// A drawing part: the pictures anchored to cells.
class TDrawingHandler : public TXmlHandler {
 public:
  struct TAnchor {
    TXlsxSheetSource::TAnchorPoint From, To;
    bool TwoCell = false;
    int64_t Cx = 0, Cy = 0;  // a one-cell anchor's extent
    std::string Embed;
  };
  std::vector<TAnchor> Anchors;

  void Start(std::string_view name, const char** attrs) override {
    if (name == "twoCellAnchor" || name == "oneCellAnchor") {
      inAnchor_ = true;
      anchor_ = {};
      anchor_.TwoCell = name == "twoCellAnchor";
      depth_ = 0;
    } else if (!inAnchor_) {
      return;
    }
    ++depth_;
    if (name == "from")
      point_ = &anchor_.From;
    else if (name == "to")
      point_ = &anchor_.To;
    else if (point_ && (name == "col" || name == "row" || name == "colOff" || name == "rowOff")) {
      field_ = name;
      raw_.clear();
    } else if (name == "ext" && depth_ == 2) {
      anchor_.Cx = static_cast<int64_t>(ToDouble(Attribute(attrs, "cx")));
      anchor_.Cy = static_cast<int64_t>(ToDouble(Attribute(attrs, "cy")));
    } else if (name == "blip") {
      if (const char* embed = Attribute(attrs, "embed")) anchor_.Embed = embed;
    }
  }
  void End(std::string_view name) override {
    if (!inAnchor_) return;
    --depth_;
    if (name == "twoCellAnchor" || name == "oneCellAnchor") {
      inAnchor_ = false;
      if (!anchor_.Embed.empty()) Anchors.push_back(anchor_);
    } else if (name == "from" || name == "to") {
      point_ = nullptr;
    } else if (point_ && name == field_) {
      const int64_t value = ToInt(raw_, 0);
      if (name == "col")
        point_->Col = static_cast<int>(std::clamp<int64_t>(value, -1, cells::XlsxColumns));
      else if (name == "row")
        point_->Row = static_cast<int>(std::clamp<int64_t>(value, -1, cells::XlsxRows));
      else if (name == "colOff")
        point_->ColOffset = value;
      else
        point_->RowOffset = value;
      field_.clear();
    }
  }
  void Text(std::string_view text) override {
    if (!field_.empty()) raw_ += text;
  }

 private:
  bool inAnchor_ = false;
  int depth_ = 0;
  TAnchor anchor_;
  TXlsxSheetSource::TAnchorPoint* point_ = nullptr;
  std::string field_, raw_;
};

namespace {

// The format name the grid keeps a picture by, from its first bytes: the
// bitmaps the view decodes, and metafiles, which it draws as far as it can.
std::string PictureFormat(const std::vector<uint8_t>& data) {
  if (data.size() >= 8 && data[0] == 0x89 && data[1] == 'P' && data[2] == 'N' && data[3] == 'G')
    return "png";
  if (data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return "jpeg";
  if (data.size() >= 2 && data[0] == 'B' && data[1] == 'M') return "bmp";
  // An enhanced metafile's header record carries " EMF" at offset 40.
  if (data.size() >= 44 && data[0] == 1 && data[1] == 0 && data[2] == 0 && data[3] == 0 &&
      data[40] == ' ' && data[41] == 'E' && data[42] == 'M' && data[43] == 'F')
    return "emf";
  // A Windows metafile: the placeable header's key, or a plain header of
  // type 1 or 2 and size 9 words.
  if (data.size() >= 4 && data[0] == 0xD7 && data[1] == 0xCD && data[2] == 0xC6 && data[3] == 0x9A)
    return "wmf";
  if (data.size() >= 4 && (data[0] == 1 || data[0] == 2) && data[1] == 0 && data[2] == 9 &&
      data[3] == 0)
    return "wmf";
  // A Macintosh PICT as Office keeps it, without the 512-byte file header:
  // its size and frame, then the version: 0x0011 0x02FF (2) or 0x1101 (1).
  if (data.size() >= 14 &&
      ((data[10] == 0x00 && data[11] == 0x11 && data[12] == 0x02 && data[13] == 0xFF) ||
       (data[10] == 0x11 && data[11] == 0x01)))
    return "pict";
  return {};
}

}  // namespace

TXlsxSheetSource::TXlsxSheetSource(const TZipPackage& package)
    : parts_(ReadWorkbookParts(package)) {
  codes_ = ReadCellFormatCodes(package, parts_.Styles);
  // The sheet and its shared strings, the two large parts, are read at once
  // when both are large, the strings through a second reader of the package.
  const bool parallel = !parts_.SharedStrings.empty() &&
                        package.PartSize(parts_.SharedStrings) >= ParallelPartBytes &&
                        package.PartSize(parts_.FirstSheet) >= ParallelPartBytes;
  const std::unique_ptr<TZipPackage> other = parallel ? package.OtherReader() : nullptr;
  core::RunBoth(
      parallel, [&] { ReadSheet(package); },
      [&] { strings_ = ReadSharedStrings(parallel ? *other : package, parts_.SharedStrings); });
  CheckSharedStrings();
}

void TXlsxSheetSource::CheckSharedStrings() {
  for (const TStoredCell& cell : cells_) {
    if (cell.Kind != TStoredCell::TKind::Shared) continue;
    if (cell.Payload >= strings_.Count())
      throw core::EVarnelError("The cell " + cells::CellName(cell.Col, static_cast<int>(cell.Row)) +
                               " refers to shared string " + std::to_string(cell.Payload) +
                               ", beyond the table's " + std::to_string(strings_.Count()) +
                               " strings");
    if (strings_.Cut(cell.Payload)) NoteCut(cell);
  }
}

void TXlsxSheetSource::NoteCut(const TStoredCell& cell) {
  ++cutCells_;
  firstCut_ = std::min(firstCut_, {cell.Row, cell.Col});
}

std::vector<std::string> TXlsxSheetSource::Warnings() const {
  if (cutCells_ == 0) return {};
  std::string text = "The text of cell " +
                     cells::CellName(firstCut_.second, static_cast<int>(firstCut_.first)) +
                     " is longer than the " + std::to_string(cells::MaxCellText) +
                     " characters a cell holds; the rest is left out";
  if (cutCells_ > 1)
    text += " (as it is of " + std::to_string(cutCells_ - 1) + " more cells)";
  return {text};
}

void TXlsxSheetSource::ReadSheet(const TZipPackage& package) {
  TSheetHandler handler(*this, package.PartSize(parts_.FirstSheet));
  ParseXmlPart(package, parts_.FirstSheet, cells::MaxSheetPartBytes, handler);
  if (!handler.cellsSorted_)
    std::stable_sort(cells_.begin(), cells_.end(), [](const TStoredCell& a, const TStoredCell& b) {
      return a.Row != b.Row ? a.Row < b.Row : a.Col < b.Col;
    });
  if (!handler.rowsSorted_)
    std::stable_sort(rows_.begin(), rows_.end(),
                     [](const TRowSize& a, const TRowSize& b) { return a.Row < b.Row; });
  // The grid holds every merged area, also over cells without a value.
  for (const sheet::TSheetRange& merge : merges_) {
    lastRow_ = std::max(lastRow_, merge.Bottom);
    lastCol_ = std::max(lastCol_, merge.Right);
  }
  core::CheckGridCells(lastRow_, lastCol_);
  MakeColumnTable();
  if (!drawingId_.empty()) {
    const std::vector<TRelationship> rels = ReadRelationships(package, parts_.FirstSheet);
    const TRelationship* drawing = FindRelationship(rels, drawingId_);
    if (drawing && package.Has(drawing->Target)) ReadDrawing(package, drawing->Target);
  }
}

void TXlsxSheetSource::MakeColumnTable() {
  columnWidths_.assign(cells::XlsxColumns + 1, defaultColWidth_);
  columnHidden_.assign(cells::XlsxColumns + 1, false);
  // From the last description back, each column taken by the first that
  // holds it; nextFree skips the columns taken, so that every column is
  // visited once however many descriptions overlap.
  std::vector<int> nextFree(cells::XlsxColumns + 2);
  std::iota(nextFree.begin(), nextFree.end(), 0);
  auto find = [&](int c) {
    while (nextFree[c] != c) c = nextFree[c] = nextFree[nextFree[c]];
    return c;
  };
  for (auto it = columns_.rbegin(); it != columns_.rend(); ++it)
    for (int c = find(it->First); c <= it->Last; c = find(c + 1)) {
      columnWidths_[c] = it->Width;
      columnHidden_[c] = it->Hidden;
      nextFree[c] = c + 1;
    }
  columns_ = {};
}

double TXlsxSheetSource::ColPixels(int col) const {
  if (col < 1 || col > cells::XlsxColumns) return defaultColWidth_ / cells::WidthUnitsPerPixel;
  return columnHidden_[col] ? 0 : columnWidths_[col] / cells::WidthUnitsPerPixel;
}

double TXlsxSheetSource::RowPixels(int row) const {
  const auto it = std::lower_bound(rows_.begin(), rows_.end(), row,
                                   [](const TRowSize& r, int row) { return r.Row < row; });
  if (it != rows_.end() && it->Row == row)
    return it->Hidden ? 0 : it->Height / cells::TwipsPerPixel;
  return defaultRowHeight_ / cells::TwipsPerPixel;
}

void TXlsxSheetSource::ReadDrawing(const TZipPackage& package, const std::string& part) {
  TDrawingHandler handler;
  ParseXmlPart(package, part, cells::MaxSmallPartBytes, handler);
  const std::vector<TRelationship> rels = ReadRelationships(package, part);
  const TRelationshipIndex relsById(rels);
  // The pixels of columns and rows from the first to each, so that an anchor
  // across the whole sheet costs a few look-ups, not a step per row: per
  // column, and per row that has its own height (the others take the default).
  std::vector<double> colStart(cells::XlsxColumns + 2, 0.0);
  for (int c = 1; c <= cells::XlsxColumns; ++c) colStart[c + 1] = colStart[c] + ColPixels(c);
  std::vector<int> ownRows;
  std::vector<double> ownExtra{0.0};  // the own rows' pixels past the default, summed
  const double defaultRow = defaultRowHeight_ / cells::TwipsPerPixel;
  for (const TRowSize& row : rows_)
    if (ownRows.empty() || ownRows.back() != row.Row) {
      ownRows.push_back(row.Row);
      ownExtra.push_back(ownExtra.back() + RowPixels(row.Row) - defaultRow);
    }
  // Pixels of columns [first, end) and of rows [first, end).
  auto colsPixels = [&](int first, int end) { return colStart[end] - colStart[first]; };
  auto rowsPixels = [&](int first, int end) {
    const auto at = [&](int row) {
      return std::lower_bound(ownRows.begin(), ownRows.end(), row) - ownRows.begin();
    };
    return (end - first) * defaultRow + ownExtra[at(end)] - ownExtra[at(first)];
  };
  // The first of [first, last] where the span from `from` through it holds
  // `length` pixels, or last.
  auto reach = [](int from, int last, double length, auto&& pixels) {
    int low = from, high = last;
    while (low < high) {
      const int mid = low + (high - low) / 2;
      if (length <= pixels(from, mid + 1))
        high = mid;
      else
        low = mid + 1;
    }
    return low;
  };
  // A picture's bytes are read once, however many anchors show it.
  std::unordered_map<std::string, core::TPictureBytes> read;
  for (TDrawingHandler::TAnchor& anchor : handler.Anchors) {
    const TRelationship* image = relsById.Find(anchor.Embed);
    if (!image || !package.Has(image->Target)) continue;
    const TAnchorPoint& from = anchor.From;
    if (from.Col < 0 || from.Row < 0 || from.Col >= cells::XlsxColumns ||
        from.Row >= cells::XlsxRows)
      continue;
    // 1-based cells from here on.
    const int col1 = from.Col + 1, row1 = from.Row + 1;
    int col2 = anchor.To.Col + 1, row2 = anchor.To.Row + 1;
    double width = 0, height = 0;
    if (anchor.TwoCell) {
      if (col2 < col1 || row2 < row1 || col2 > cells::XlsxColumns || row2 > cells::XlsxRows) continue;
      width = colsPixels(col1, col2) + (anchor.To.ColOffset - from.ColOffset) / cells::EmuPerPixel;
      height = rowsPixels(row1, row2) + (anchor.To.RowOffset - from.RowOffset) / cells::EmuPerPixel;
    } else {
      // The cell the extent ends in, from the start: at most
      // MaxPictureSpanCols columns and MaxPictureSpanRows rows on.
      width = anchor.Cx / cells::EmuPerPixel;
      height = anchor.Cy / cells::EmuPerPixel;
      col2 = reach(col1, std::min(cells::XlsxColumns, col1 + MaxPictureSpanCols),
                   from.ColOffset / cells::EmuPerPixel + width, colsPixels);
      row2 = reach(row1, std::min(cells::XlsxRows, row1 + MaxPictureSpanRows),
                   from.RowOffset / cells::EmuPerPixel + height, rowsPixels);
    }
    sheet::TSheetPicture picture;
    // It starts in the next column or row when its anchor starts past the
    // middle of the first one.
    picture.Col = from.ColOffset / cells::EmuPerPixel > ColPixels(col1) / 2 ? col1 + 1 : col1;
    picture.Row = from.RowOffset / cells::EmuPerPixel >= RowPixels(row1) / 2 ? row1 + 1 : row1;
    picture.Col2 = col2;
    picture.Row2 = row2;
    picture.Width = cells::Nearest(std::max(width, 0.0));
    picture.Height = cells::Nearest(std::max(height, 0.0));
    auto [bytes, added] = read.try_emplace(image->Target);
    if (added) bytes->second = package.ReadAll(image->Target, cells::MaxPictureBytes);
    picture.Data = bytes->second;
    picture.Format = PictureFormat(picture.Data);
    pictures_.push_back(std::move(picture));
  }
}

int TXlsxSheetSource::RowHeight(int row) const {
  const auto it = std::lower_bound(rows_.begin(), rows_.end(), row,
                                   [](const TRowSize& r, int row) { return r.Row < row; });
  return it != rows_.end() && it->Row == row ? it->Height : defaultRowHeight_;
}

int TXlsxSheetSource::ColWidth(int col) const {
  return col < 1 || col > cells::XlsxColumns ? defaultColWidth_ : columnWidths_[col];
}

std::vector<sheet::TSheetPicture> TXlsxSheetSource::Pictures() {
  return std::move(pictures_);
}

std::span<const sheet::TSheetCell> TXlsxSheetSource::ReadRow(int row) {
  row_.clear();
  while (next_ < cells_.size() && cells_[next_].Row < static_cast<uint32_t>(row)) ++next_;
  for (; next_ < cells_.size() && cells_[next_].Row == static_cast<uint32_t>(row); ++next_) {
    const TStoredCell& cell = cells_[next_];
    sheet::TSheetCell out;
    out.Col = cell.Col;
    out.FormatCode = cell.Style < codes_.size() ? std::u16string_view(codes_[cell.Style])
                                                : std::u16string_view();
    switch (cell.Kind) {
      case TStoredCell::TKind::Number:
        out.Value = cells::TFormatValue::FromNumber(std::bit_cast<double>(cell.Payload));
        break;
      case TStoredCell::TKind::Boolean:
        out.Value = cells::TFormatValue::FromBoolean(cell.Payload != 0);
        break;
      case TStoredCell::TKind::Shared:
        out.Value = cells::TFormatValue::FromString(strings_.Text(cell.Payload));
        out.Reading = strings_.Reading(cell.Payload);
        break;
      case TStoredCell::TKind::Text:
        out.Value = cells::TFormatValue::FromString(
            std::u16string_view(texts_).substr(cell.Payload, cell.Length));
        break;
    }
    row_.push_back(out);
  }
  return row_;
}

}  // namespace xlsx
