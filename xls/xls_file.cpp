/*
 * Reads a workbook for TXLSFile and its row reader. Load opens the compound document, loads the
 * "Workbook" stream into the model, keeps the stream as FSource and resets the caches that belong
 * to the previous workbook. Almost every reader first calls ActiveWorkSheet, which yields nullptr
 * unless FActiveSheet names a worksheet, and then gives a fixed fallback instead. Callers pass
 * rows, columns and sheets numbered from 1; ModelRow and ModelCol check each position and make it
 * 0-based. Pictures are read once per active sheet and cached in FPictures, keyed by
 * FPicturesSheet.
 */
#include "xls/xls_file.h"

#include <cmath>

#include "cells/coding.h"
#include "cells/workbook_facts.h"
#include "core/error.h"
#include "xls/formula/formula_text.h"
#include "xls/model/formula_value.h"
#include "xls/model/palette.h"
#include "xls/model/sheet_errors.h"
#include "xls/model/workbook.h"
#include "xls/ole2/ole2_file.h"

namespace xls {

namespace {

// The model's 0-based row and column of a 1-based pair, refused as the model
// refuses positions outside the sheet.
uint16_t ModelRow(int row) {
  // The check runs before the narrowing cast, so the cast only ever narrows a position that passed
  // it.
  CheckRowCol(row - 1, 0);
  return static_cast<uint16_t>(row - 1);
}
uint16_t ModelCol(int col) {
  CheckRowCol(0, col - 1);
  return static_cast<uint16_t>(col - 1);
}

}  // namespace

TXLSFile::TXLSFile() = default;
TXLSFile::~TXLSFile() = default;

// Replaces any workbook already held; Load calls it only when there is none.
void TXLSFile::Connect() {
  FWorkbook = std::make_unique<TWorkbook>();
}

// Dropping FSource closes the loaded document. FPicturesSheet 0 marks the picture cache as unread.
void TXLSFile::Disconnect() {
  FWorkbook.reset();
  FSource.reset();
  FPictures.clear();
  FPicturesSheet = 0;
}

void TXLSFile::OpenFile(const std::string& fileName) {
  Load(std::make_unique<TFileStream>(fileName, TFileStream::TMode::Read));
}

void TXLSFile::OpenBytes(std::span<const uint8_t> document) {
  // The bytes are copied, so the caller's span need not outlive the call.
  Load(std::make_unique<TMemoryStream>(std::vector<uint8_t>(document.begin(), document.end())));
}

void TXLSFile::Load(std::unique_ptr<TStream> document) {
  if (!FWorkbook) Connect();
  {
    // The container reads from the stream's start whatever its position. It is scoped to the load,
    // while the stream itself is kept below for a later save.
    document->Seek(0);
    TOle2File container(*document);
    container.SelectStream(u"Workbook");
    FWorkbook->LoadFromStream(container);
  }
  // FSource is replaced only once LoadFromStream has returned.
  FSource = std::move(document);
  // Added formats and typed XFs hold XF indexes of the previous workbook, so both are cleared.
  FAddedFormats.clear();
  FTypedXFs.clear();
  // The model's active sheet is 0-based, so model sheet 0 becomes sheet 1.
  FActiveSheet = static_cast<int>(FWorkbook->GetActiveSheet()) + 1;
  // A cached FPicturesSheet could equal the new active sheet number while holding the old
  // workbook's pictures.
  FPictures.clear();
  FPicturesSheet = 0;
  IsFileModified = false;
}

TWorkSheet* TXLSFile::ActiveWorkSheet() const {
  // SetActiveSheet does no range test, so 0 and numbers past the last sheet are refused here.
  if (!FWorkbook || FActiveSheet < 1 || static_cast<size_t>(FActiveSheet) > FWorkbook->SheetCount())
    return nullptr;
  TSheet& sheet = FWorkbook->Sheet(static_cast<size_t>(FActiveSheet - 1));
  return sheet.IsWorksheet() ? static_cast<TWorkSheet*>(&sheet) : nullptr;
}

int TXLSFile::SheetCount() const {
  return FWorkbook ? static_cast<int>(FWorkbook->Globals().SheetCount()) : 0;
}

std::u16string TXLSFile::GetActiveSheetName() const {
  if (!FWorkbook) return {};
  return FWorkbook->Globals().SheetName(static_cast<size_t>(FActiveSheet - 1));
}

int TXLSFile::MaxRow() const {
  const TWorkSheet* sheet = ActiveWorkSheet();
  return sheet ? static_cast<int>(sheet->Cells().RowCount()) : 0;
}

int TXLSFile::MaxCol() const {
  const TWorkSheet* sheet = ActiveWorkSheet();
  if (!sheet) return 0;
  const TCellList& cells = sheet->Cells();
  int result = 0;
  for (size_t row = 0; row < cells.RowCount(); ++row) {
    const std::span<const TCell> rowCells = cells.Row(row);
    // A row's cells are in column order, so the last one has the largest column; a last cell at
    // model column 4 gives 5.
    if (!rowCells.empty()) result = std::max(result, rowCells.back().Column + 1);
  }
  return result;
}

bool TXLSFile::IsEmptyRow(int row) const {
  const TWorkSheet* sheet = ActiveWorkSheet();
  if (!sheet) return true;
  const TCellList& cells = sheet->Cells();
  const size_t r = ModelRow(row);
  // A row past the row entries is empty. Otherwise a row is empty only if it has neither a row
  // record nor any cell.
  return r >= cells.RowCount() || (!cells.RowRecord(r) && cells.Row(r).empty());
}

int TXLSFile::GetSheetZoom() const {
  const TWorkSheet* sheet = ActiveWorkSheet();
  return sheet ? sheet->GetSheetZoom() : 100;
}

bool TXLSFile::GetOptions1904Dates() const {
  return FWorkbook && FWorkbook->Globals().Is1904();
}

TCellVariant TXLSFile::GetCellValue(int row, int col) const {
  const TWorkSheet* sheet = ActiveWorkSheet();
  if (!sheet) return {};
  // ModelRow and ModelCol run only when a worksheet is active, so without one no position is
  // checked.
  const TCell* cell = sheet->Cells().Cell(ModelRow(row), ModelCol(col));
  return cell ? sheet->Cells().Value(*cell) : TCellVariant{};
}

int TXLSFile::GetCellFormat(int row, int col) const {
  const TWorkSheet* sheet = ActiveWorkSheet();
  if (!sheet) return -1;
  const TCell* cell = sheet->Cells().Cell(ModelRow(row), ModelCol(col));
  return cell ? cell->XF : -1;
}

TXlsRowReader TXLSFile::RowReader() const {
  const TWorkSheet* sheet = ActiveWorkSheet();
  // A null cell list makes Read return an empty row for every row.
  return TXlsRowReader(*this, sheet ? &sheet->Cells() : nullptr);
}

std::span<const TXlsRowCell> TXlsRowReader::Read(int row) {
  // The buffers are reused, which invalidates the spans and views of the previous call.
  row_.clear();
  texts_.clear();
  textOffsets_.clear();
  readings_.clear();
  // Rows below 1 are rejected before the cast to size_t.
  if (!cells_ || row < 1) return {};
  const std::span<const TCell> cells = cells_->Row(static_cast<size_t>(row - 1));
  // The 1-based row, taken as a 0-based index, is the next row. Its strings are fetched while this
  // one is processed.
  cells_->PrefetchTexts(static_cast<size_t>(row));
  for (const TCell& cell : cells) {
    TXlsRowCell out;
    out.Col = cell.Column + 1;
    out.XF = cell.XF;
    const size_t start = texts_.size();
    // Tested first, so that a formula without a result shows as its text and not as its stale
    // value.
    if (std::optional<std::u16string> formula = xls_.UncalculatedFormula(cell)) {
      out.Kind = TXlsRowCell::TKind::Text;
      textOffsets_.push_back(start);
      texts_ += *formula;
    } else if (cells_->AppendText(cell, texts_)) {
      out.Kind = TXlsRowCell::TKind::Text;
      textOffsets_.push_back(start);
      // row_.size() is the index this cell takes when it is pushed below.
      if (std::u16string reading = cells_->StoredReading(cell); !reading.empty())
        readings_.emplace_back(row_.size(), std::move(reading));
    } else {
      const TCellVariant value = cells_->Value(cell);
      if (const double* number = std::get_if<double>(&value)) {
        out.Number = *number;
      } else if (const bool* boolean = std::get_if<bool>(&value)) {
        out.Kind = TXlsRowCell::TKind::Boolean;
        out.Boolean = *boolean;
      } else if (const std::u16string* text = std::get_if<std::u16string>(&value)) {
        out.Kind = TXlsRowCell::TKind::Text;
        textOffsets_.push_back(start);
        texts_ += *text;
      } else {
        // A blank cell pushed no offset, so offsets stay paired with text cells.
        continue;  // blank
      }
    }
    row_.push_back(out);
  }
  // The views are made once the row's texts no longer move.
  textOffsets_.push_back(texts_.size());
  size_t k = 0;
  for (TXlsRowCell& cell : row_) {
    if (cell.Kind != TXlsRowCell::TKind::Text) continue;
    cell.Text =
        std::u16string_view(texts_).substr(textOffsets_[k], textOffsets_[k + 1] - textOffsets_[k]);
    ++k;
  }
  // readings_ is complete, so the views into its strings stay valid until the next Read.
  for (const auto& [index, reading] : readings_) row_[index].Reading = reading;
  return row_;
}

const TCellRecord* TXLSFile::FormulaRecord(const TCell& cell) const {
  // Only cells of kind Record can have a kept record.
  if (cell.Kind != TCellKind::Record) return nullptr;
  const TWorkSheet* sheet = ActiveWorkSheet();
  const TCellRecord* record = sheet ? sheet->Cells().KeptRecord(cell) : nullptr;
  return record && record->Id == rid::Formula ? record : nullptr;
}

std::optional<std::u16string> TXLSFile::UncalculatedFormula(const TCell& cell) const {
  const TCellRecord* record = FormulaRecord(cell);
  // A formula with a stored result gives nothing, so its result is shown.
  if (!record || !FormulaResultMissing(record->Data)) return {};
  return FormulaText(*record);
}

std::optional<std::u16string> TXLSFile::GetFormulaText(int row, int col) const {
  const TWorkSheet* sheet = ActiveWorkSheet();
  const TCell* cell = sheet ? sheet->Cells().Cell(ModelRow(row), ModelCol(col)) : nullptr;
  const TCellRecord* record = cell ? FormulaRecord(*cell) : nullptr;
  if (!record) return {};
  return FormulaText(*record);
}

std::vector<uint8_t> TXLSFile::GetFormulaTokens(int row, int col) const {
  const TWorkSheet* sheet = ActiveWorkSheet();
  const TCell* cell = sheet ? sheet->Cells().Cell(ModelRow(row), ModelCol(col)) : nullptr;
  const TCellRecord* record = cell ? FormulaRecord(*cell) : nullptr;
  if (!record) return {};
  const std::span<const uint8_t> tokens = FormulaTokens(record->Data);
  return {tokens.begin(), tokens.end()};
}

std::optional<std::u16string> TXLSFile::FormulaText(const TCellRecord& record) const {
  TWorkbookGlobals& globals = FWorkbook->Globals();
  // Maps an extern sheet index to its first and last sheet names. Entries of another workbook, or
  // with a sheet out of range, give nullopt.
  const TExternSheetNames sheets = [&](uint16_t index) -> std::optional<TSheetSpan> {
    const std::vector<TExternSheetEntry>& entries = globals.References().ExternSheets();
    if (index >= entries.size() ||
        static_cast<int>(entries[index].SupBook) != globals.References().LocalSupBook())
      return std::nullopt;
    const TExternSheetEntry& entry = entries[index];
    if (entry.FirstSheet >= globals.SheetCount() || entry.LastSheet >= globals.SheetCount())
      return std::nullopt;
    return TSheetSpan{globals.SheetName(entry.FirstSheet), globals.SheetName(entry.LastSheet)};
  };
  return GetFormula(FormulaTokens(record.Data), sheets);
}

int TXLSFile::GetRowFormat(int row) const {
  const TWorkSheet* sheet = ActiveWorkSheet();
  return sheet ? sheet->GetRowFormat(ModelRow(row)) : 0;
}

int TXLSFile::GetColumnFormat(int col) const {
  const TWorkSheet* sheet = ActiveWorkSheet();
  return sheet ? sheet->GetColumnFormat(ModelCol(col)) : -1;
}

TTabulonFormat TXLSFile::GetFormatList(int xf) const {
  if (!FWorkbook) return {};
  TWorkbookGlobals& globals = FWorkbook->Globals();
  const TXFRecordList& list = globals.XF();
  if (list.Count() == 0) return {};
  // An XF out of range, such as -1, reads XF 0.
  if (xf < 0 || static_cast<size_t>(xf) >= list.Count()) xf = 0;
  return XFToFormat(*list[static_cast<size_t>(xf)], globals.Fonts(), globals.Formats());
}

uint32_t TXLSFile::GetColorPalette(int index) const {
  // Only entries 1 to StandardPaletteCount exist; anything else gives 0.
  if (index < 1 || index > StandardPaletteCount) return 0;
  const size_t i = static_cast<size_t>(index - 1);
  if (FWorkbook) {
    const TBaseRecord* palette = FWorkbook->Globals().Palette();
    // The palette record is a 16-bit count followed by 4 bytes per entry, red, green and blue
    // first. Index 3 (i = 2) needs a count above 2 and at least 14 bytes, and reads its colour at
    // offset 10. A shorter or smaller palette falls back to the standard colour.
    if (palette && palette->DataSize() >= 2 + (i + 1) * 4 &&
        cells::GetU16(palette->Data.data()) > i) {
      const uint8_t* rgb = palette->Data.data() + 2 + i * 4;
      return uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
    }
  }
  return StandardPalette[i];
}

TXlsCellRange TXLSFile::GetCellMergedBounds(int row, int col) const {
  const TWorkSheet* sheet = ActiveWorkSheet();
  // Without a worksheet the cell is its own range, given as left, top, right, bottom.
  if (!sheet) return {col, row, col, row};
  TXlsCellRange range = sheet->GetCellMergedBounds(row - 1, col - 1);
  return {range.Left + 1, range.Top + 1, range.Right + 1, range.Bottom + 1};
}

std::vector<TXlsCellRange> TXLSFile::MergedRanges() const {
  const TWorkSheet* sheet = ActiveWorkSheet();
  if (!sheet) return {};
  std::vector<TXlsCellRange> ranges = sheet->MergedRanges();
  for (TXlsCellRange& r : ranges) r = {r.Left + 1, r.Top + 1, r.Right + 1, r.Bottom + 1};
  return ranges;
}

int TXLSFile::GetRowHeight(int row) const {
  const TWorkSheet* sheet = ActiveWorkSheet();
  return sheet ? sheet->GetRowHeight(ModelRow(row)) : 0;
}

int TXLSFile::GetColumnWidth(int col) const {
  const TWorkSheet* sheet = ActiveWorkSheet();
  return sheet ? sheet->GetColWidth(ModelCol(col)) : 0;
}

int TXLSFile::GetColumnWidthHiddenIsZero(int col) const {
  const TWorkSheet* sheet = ActiveWorkSheet();
  if (!sheet) return 0;
  const TColInfo* info = sheet->Columns().Find(ModelCol(col));
  // A column without a description counts as not hidden.
  return info && info->Hidden() ? 0 : sheet->GetColWidth(ModelCol(col));
}

int TXLSFile::GetDefaultRowHeight() const {
  const TWorkSheet* sheet = ActiveWorkSheet();
  return sheet ? sheet->DefRowHeight() : 255;
}

int TXLSFile::GetDefaultColWidth() const {
  const TWorkSheet* sheet = ActiveWorkSheet();
  return sheet ? sheet->DefColWidth() : 10;
}

int TXLSFile::GetPrintOptions() const {
  const TWorkSheet* sheet = ActiveWorkSheet();
  return sheet ? sheet->GetPrintOptions() : 0;
}

const std::vector<TDrawingPicture>& TXLSFile::Pictures() {
  // The cache is reread whenever the active sheet differs from the sheet it was read for.
  if (FPicturesSheet != FActiveSheet) {
    const TWorkSheet* sheet = ActiveWorkSheet();
    FPictures =
        sheet ? ReadSheetPictures(FWorkbook->Globals().DrawingGroupBytes(), sheet->DrawingBytes())
              : std::vector<TDrawingPicture>();
    FPicturesSheet = FActiveSheet;
  }
  return FPictures;
}

int TXLSFile::GetPicturesCount(int row) {
  // The row argument does not narrow the count; it is always the whole sheet's.
  return static_cast<int>(Pictures().size());
}

void TXLSFile::GetPicture(int row, int k, std::vector<uint8_t>& data, TBlipType& type,
                          TClientAnchor& anchor) {
  // at() throws std::out_of_range for k outside the pictures.
  const TDrawingPicture& picture = Pictures().at(static_cast<size_t>(k));
  data = picture.Data;
  type = picture.Type;
  anchor = picture.Anchor;
  // The drawing's anchor is 0-based; the caller receives 1-based columns and rows.
  anchor.Col1 += 1;
  anchor.Col2 += 1;
  anchor.Row1 += 1;
  anchor.Row2 += 1;
}

TPictureSize TXLSFile::GetPictureSize(const TClientAnchor& anchor) const {
  auto colPixels = [&](int col) {
    return GetColumnWidthHiddenIsZero(col) / cells::WidthUnitsPerPixel;
  };
  auto rowPixels = [&](int row) { return GetRowHeight(row) / cells::TwipsPerPixel; };
  double width = 0, height = 0;
  for (int c = anchor.Col1; c < anchor.Col2; ++c) width += colPixels(c);
  // The divisors here and in the height line take Dx as 1/1024 of a column's width and Dy as 1/255
  // of a row's height. Take Col1 = Col2 = 2, Dx1 = 256, Dx2 = 768 and a 64-pixel column: the loop
  // adds nothing, and the width is -16 + 48 = 32.
  width += -colPixels(anchor.Col1) * anchor.Dx1 / 1024 + colPixels(anchor.Col2) * anchor.Dx2 / 1024;
  for (int r = anchor.Row1; r < anchor.Row2; ++r) height += rowPixels(r);
  height += -rowPixels(anchor.Row1) * anchor.Dy1 / 255 + rowPixels(anchor.Row2) * anchor.Dy2 / 255;
  // Both sums are rounded to the nearest whole pixel.
  return {cells::Nearest(width), cells::Nearest(height)};
}

}  // namespace xls
