// TXLSFile's writing operations: a new workbook from the built-in empty one,
// sheets, cells (values, formulas, typed texts), formats, sizes, merges, page
// and window settings, and Save.
#include <sys/stat.h>

#include <algorithm>
#include <string_view>

#include "cells/coding.h"
#include "cells/numfmt/number_format.h"
#include "cells/typed_text/typed_text.h"
#include "cells/workbook_facts.h"
#include "core/error.h"
#include "core/safe_file.h"
#include "xls/biff/biff_errors.h"
#include "xls/empty_workbook.h"
#include "xls/formula/parse_string.h"
#include "xls/model/sheet_drawing.h"
#include "xls/model/sheet_errors.h"
#include "xls/model/workbook.h"
#include "xls/ole2/ole2_file.h"
#include "xls/ole2/safe_file_stream.h"
#include "xls/xls_file.h"

namespace xls {

namespace {

// What the formula parser needs of the workbook: its sheets and the
// EXTERNSHEET entries that references to them go through.
class TWorkbookSheets : public TFormulaSheets {
 public:
  explicit TWorkbookSheets(TWorkbookGlobals& globals) : globals_(globals) {}
  int SheetCount() const override { return static_cast<int>(globals_.SheetCount()); }
  std::u16string SheetName(int index) const override {
    return globals_.SheetName(static_cast<size_t>(index));
  }
  uint16_t AddExternSheet(int firstSheet, int lastSheet) override {
    return globals_.References().AddSheet(static_cast<uint16_t>(globals_.SheetCount()),
                                          static_cast<uint16_t>(firstSheet),
                                          static_cast<uint16_t>(lastSheet));
  }

 private:
  TWorkbookGlobals& globals_;
};

// The records of the built-in workbook's empty sheet, from its BOF to its
// EOF: every inserted or cleared sheet starts as a copy of it.
std::span<const uint8_t> EmptySheetSection() {
  static const std::vector<uint8_t> section = [] {
    const std::span<const uint8_t> document = EmptyWorkbook();
    TMemoryStream input(std::vector<uint8_t>(document.begin(), document.end()));
    TOle2File container(input);
    container.SelectStream(u"Workbook");
    std::vector<uint8_t> stream(static_cast<size_t>(container.Length()));
    container.Read(stream);
    // The sheet is the second section: from the second BOF to the EOF after it.
    size_t begin = 0, bofs = 0;
    for (size_t at = 0; at + 4 <= stream.size(); at += 4 + cells::GetU16(&stream[at + 2])) {
      const uint16_t id = cells::GetU16(&stream[at]);
      if (id == 0x0809 && ++bofs == 2) begin = at;
      if (id == 0x000A && bofs == 2)
        return std::vector<uint8_t>(stream.begin() + begin, stream.begin() + at + 4);
    }
    RaiseInternal("the built-in workbook has no sheet");
  }();
  return section;
}

bool FileExists(const std::string& fileName) {
  struct stat st;
  return ::lstat(fileName.c_str(), &st) == 0;
}

}  // namespace

TWorkSheet* TXLSFile::ChangedSheet() {
  TWorkSheet* sheet = ActiveWorkSheet();
  if (sheet) IsFileModified = true;
  return sheet;
}

void TXLSFile::NewFile(int sheetCount) {
  OpenBytes(EmptyWorkbook());
  if (sheetCount > 1) InsertAndCopySheets(-1, 2, sheetCount - 1);
}

void TXLSFile::InsertAndCopySheets(int copyFrom, int insertBefore, int count) {
  if (!FWorkbook) return;
  const int sheets = SheetCount();
  if (copyFrom != -1) throw core::EVarnelError("Copying sheets is not supported");
  if (insertBefore < 1 || insertBefore > sheets + 1)
    throw core::EVarnelError("Sheet number \"" + std::to_string(insertBefore) +
                             "\" invalid. Must be between 1 and " + std::to_string(sheets + 1));
  if (count <= 0) return;
  FWorkbook->InsertEmptySheets(static_cast<size_t>(insertBefore - 1), static_cast<size_t>(count),
                               EmptySheetSection());
  IsFileModified = true;
}

void TXLSFile::ClearSheet() {
  TWorkSheet* sheet = ChangedSheet();
  if (!sheet) return;
  sheet->ClearValues(EmptySheetSection(), FWorkbook->Globals().SST());
  SelectSheet(FActiveSheet);
}

void TXLSFile::SelectSheet(int sheet) {
  if (!FWorkbook) return;
  FWorkbook->SetActiveSheet(static_cast<size_t>(sheet - 1));
  IsFileModified = true;
}

void TXLSFile::SetActiveSheetName(std::u16string_view name) {
  if (!FWorkbook) return;
  FWorkbook->Globals().SetSheetName(static_cast<size_t>(FActiveSheet - 1), name);
  IsFileModified = true;
}

void TXLSFile::ReserveCells(int rows, int cols) {
  if (TWorkSheet* sheet = ActiveWorkSheet())
    sheet->Cells().Reserve(static_cast<size_t>(std::max(rows, 0)),
                           static_cast<size_t>(std::max(cols, 0)));
}

void TXLSFile::SetCellValue(int row, int col, const TCellVariant& value) {
  SetCellValueX(row, col, TXlsCellValue{value, -1, false});
}

void TXLSFile::SetCellValueX(int row, int col, const TXlsCellValue& value) {
  if (TWorkSheet* sheet = ChangedSheet()) sheet->Cells().SetValueX2(row - 1, col - 1, value);
}

void TXLSFile::SetCellFormula(int row, int col, std::u16string_view text) {
  TWorkSheet* sheet = ChangedSheet();
  if (!sheet) return;
  CheckRowCol(row - 1, col - 1);
  TWorkbookSheets sheets(FWorkbook->Globals());
  TParseString parser(text, &sheets);
  parser.Parse();
  sheet->Cells().SetFormula(row - 1, col - 1, parser.Tokens());
}

void TXLSFile::SetCellString(int row, int col, std::u16string_view text,
                             const TTabulonFormat& format, std::u16string_view dateFormat,
                             std::u16string_view timeFormat) {
  SetCellTyped(row, col, text,
               cells::ConvertTypedText(text, cells::DefaultLocale(), dateFormat, timeFormat),
               format);
}

void TXLSFile::SetCellTyped(int row, int col, std::u16string_view text,
                            const cells::TTypedText& typed, const TTabulonFormat& format) {
  TWorkSheet* sheet = ChangedSheet();
  if (!sheet) return;
  CheckRowCol(row - 1, col - 1);
  TXlsCellValue value;
  switch (typed.Kind) {
    case cells::TTypedText::TKind::String:
      value.Value = std::u16string(text);
      break;
    case cells::TTypedText::TKind::Boolean:
      value.Value = typed.Boolean;
      break;
    case cells::TTypedText::TKind::Number:
      value.Value = typed.Number;
      break;
    case cells::TTypedText::TKind::DateTime:
      // A 1904 workbook counts its days from 1 January 1904, day 1462 of the
      // 1900 count. A time of day alone has no date to move: it keeps its
      // fraction, which a 1904 workbook shows as the same time.
      value.Value = FWorkbook->Globals().Is1904() && typed.Number >= 1
                        ? typed.Number - cells::Days1900To1904
                        : typed.Number;
      break;
  }
  const int added = FindAddedFormat(format);
  if (typed.Format && *typed.Format != format.Format)
    value.XF = TypedXF(format, added, *typed.Format);
  else
    value.XF = added >= 0 ? FAddedFormats[static_cast<size_t>(added)].second : AddFormat(format);
  sheet->Cells().SetValueX2(row - 1, col - 1, value);
}

int TXLSFile::TypedXF(const TTabulonFormat& format, int added, const std::u16string& numberFormat) {
  // Remembered only for a format AddFormat knows, by its entry there.
  if (added >= 0)
    for (const TTypedXF& known : FTypedXFs)
      if (known.Added == added && known.NumberFormat == numberFormat) return known.XF;
  TTabulonFormat withFormat = format;
  withFormat.Format = numberFormat;
  const int xf = AddFormat(withFormat);
  if (added >= 0 && FTypedXFs.size() < 64) FTypedXFs.push_back({added, numberFormat, xf});
  return xf;
}

void TXLSFile::SetCellFormat(int row, int col, int xf) {
  if (TWorkSheet* sheet = ChangedSheet())
    sheet->Cells().SetFormat(row - 1, col - 1, static_cast<uint16_t>(xf));
}

int TXLSFile::AddFormat(const TTabulonFormat& format) {
  if (!FWorkbook) return 0;
  IsFileModified = true;
  if (const int added = FindAddedFormat(format); added >= 0)
    return FAddedFormats[static_cast<size_t>(added)].second;
  TWorkbookGlobals& globals = FWorkbook->Globals();
  const int xf = AddXF(format, globals.XF(), globals.Fonts(), globals.Formats());
  if (FAddedFormats.size() < 64) {
    FLastAdded = FAddedFormats.size();
    FAddedFormats.emplace_back(format, xf);
  }
  return xf;
}

int TXLSFile::FindAddedFormat(const TTabulonFormat& format) {
  if (FLastAdded < FAddedFormats.size() && FAddedFormats[FLastAdded].first == format)
    return static_cast<int>(FLastAdded);
  for (size_t i = 0; i < FAddedFormats.size(); ++i) {
    if (FAddedFormats[i].first == format) {
      FLastAdded = i;
      return static_cast<int>(i);
    }
  }
  return -1;
}

void TXLSFile::MergeCells(int firstRow, int firstCol, int lastRow, int lastCol) {
  if (TWorkSheet* sheet = ChangedSheet())
    sheet->MergeCells({firstCol - 1, firstRow - 1, lastCol - 1, lastRow - 1});
}

void TXLSFile::SetRowHeight(int row, int twips) {
  TWorkSheet* sheet = ChangedSheet();
  if (!sheet) return;
  CheckRowCol(row - 1, 0);
  sheet->SetRowHeight(static_cast<uint16_t>(row - 1),
                      static_cast<uint16_t>(std::clamp(twips, 0, 0x7FFF)));
}

void TXLSFile::SetDefaultRowHeight(int twips) {
  if (TWorkSheet* sheet = ChangedSheet())
    sheet->SetDefRowHeight(static_cast<uint16_t>(std::clamp(twips, 0, 0x7FFF)));
}

void TXLSFile::SetColumnWidth(int col, int width) {
  TWorkSheet* sheet = ChangedSheet();
  if (!sheet) return;
  CheckRowCol(0, col - 1);
  sheet->SetColWidth(static_cast<uint16_t>(col - 1),
                     static_cast<uint16_t>(std::clamp(width, 0, 0xFFFF)));
}

void TXLSFile::SetPrintScale(int percent) {
  if (TWorkSheet* sheet = ChangedSheet()) sheet->SetPrintScale(static_cast<uint16_t>(percent));
}

void TXLSFile::SetPrintOptions(int options) {
  if (TWorkSheet* sheet = ChangedSheet()) sheet->SetPrintOptions(static_cast<uint16_t>(options));
}

void TXLSFile::SetShowGridLines(bool on) {
  if (TWorkSheet* sheet = ChangedSheet()) sheet->SetShowGridLines(on);
}

void TXLSFile::SetOutlineSummaryRowsBelowDetail(bool on) {
  if (TWorkSheet* sheet = ChangedSheet()) sheet->SetOutlineSummaryRowsBelowDetail(on);
}

void TXLSFile::SetOutlineSummaryColsRightOfDetail(bool on) {
  if (TWorkSheet* sheet = ChangedSheet()) sheet->SetOutlineSummaryColsRightOfDetail(on);
}

void TXLSFile::AddImage(std::span<const uint8_t> data, TBlipType type,
                        const TClientAnchor& anchor) {
  if (!ChangedSheet()) return;
  TClientAnchor sheetAnchor = anchor;
  for (uint16_t* at : {&sheetAnchor.Col1, &sheetAnchor.Row1, &sheetAnchor.Col2, &sheetAnchor.Row2})
    *at = static_cast<uint16_t>(*at - 1);
  xls::AddImage(*FWorkbook, static_cast<size_t>(FActiveSheet - 1), type, data, sheetAnchor);
}

void TXLSFile::SetCellComment(int row, int col, std::u16string_view text) {
  if (!ChangedSheet()) return;
  CheckRowCol(row - 1, col - 1);
  xls::SetCellComment(*FWorkbook, static_cast<size_t>(FActiveSheet - 1),
                      static_cast<uint16_t>(row - 1), static_cast<uint16_t>(col - 1), text);
}

void TXLSFile::SaveTo(TStream& output) {
  if (!FWorkbook || !FSource) RaiseInternal("no workbook to save");
  // The other streams are copied from the document the workbook came from.
  FSource->Seek(0);
  TOle2File container(*FSource);
  container.PrepareForWrite(output, u"Workbook");
  // Formula results are kept: every formula read is already marked for
  // calculation when the file is opened, and clearing the stored results
  // would take from readers that show them (our import among them) the
  // values of sheets the save did not touch.
  FWorkbook->SaveToStream(container, false);
  container.Close();
}

void TXLSFile::HoldSourceInMemory() {
  if (!FSource || dynamic_cast<TMemoryStream*>(FSource.get())) return;
  std::vector<uint8_t> bytes(static_cast<size_t>(FSource->Size()));
  FSource->Seek(0);
  bytes.resize(FSource->Read(bytes.data(), bytes.size()));
  FSource = std::make_unique<TMemoryStream>(std::move(bytes));
}

std::vector<uint8_t> TXLSFile::SaveToBytes() {
  TMemoryStream output;
  SaveTo(output);
  return output.TakeBytes();
}

void TXLSFile::Save(const std::string& fileName) {
  if (!AllowOverwritingFiles && FileExists(fileName))
    throw core::EVarnelError("Can't write to file \"" + fileName +
                             "\". Check it is not in use by another user");
  // The target may be the opened file itself written in place (a file with a
  // second link, or in a folder where no new file can be made): the document
  // is read into memory before the file is touched.
  HoldSourceInMemory();
  core::TSafeFile file(fileName);
  if (file.Seekable()) {
    // Written into the new file as it is made: no copy of the whole
    // document in memory.
    TSafeFileStream output(file);
    SaveTo(output);
    output.Flush();
  } else {
    // A FIFO or a device takes the document in one pass, its header first.
    const std::vector<uint8_t> document = SaveToBytes();
    file.Write(std::string_view(reinterpret_cast<const char*>(document.data()), document.size()));
  }
  file.Commit();
}

}  // namespace xls
