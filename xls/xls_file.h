// TXLSFile: the one object through which the grid import and export reach a
// workbook. It owns the workbook model between Connect and Disconnect, loads
// it from a compound document file, keeps that document open to copy its
// other streams into a later save, and numbers rows, columns and sheets from
// 1 over the 0-based model. Sheet operations act on the active sheet; when
// that is not a worksheet (a chart sheet, or no sheet at all) readers return
// the value noted beside them and writers do nothing.
//
// Failures raise core::EVarnelError with the layers' English messages.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xls/drawing/sheet_pictures.h"
#include "xls/model/cell_value.h"
#include "xls/model/tabulon_format.h"
#include "xls/model/worksheet.h"
#include "xls/ole2/stream.h"

namespace cells {
struct TTypedText;
}  // namespace cells

namespace xls {

class TWorkbook;

// One cell with a value, as the row reader gives it.
struct TXlsRowCell {
  enum class TKind : uint8_t { Number, Text, Boolean };
  int Col = 0;  // 1-based
  int XF = 0;
  TKind Kind = TKind::Number;
  bool Boolean = false;
  double Number = 0;
  // A string, an error's text ("#N/A") or a formula's text without a result.
  std::u16string_view Text;
  // The furigana stored with a string, else empty.
  std::u16string_view Reading;
};

// Reads a worksheet's cells row by row, rows numbered from 1, fetching the
// strings of the row after the one read while the caller works on it (the
// strings of neighbouring cells lie anywhere in the string table).
class TXLSFile;
class TXlsRowReader {
 public:
  TXlsRowReader(const TXLSFile& xls, const TCellList* cells) : xls_(xls), cells_(cells) {}
  // The row's cells that hold a value, in column order; valid until the
  // next call. A row beyond the sheet has none.
  std::span<const TXlsRowCell> Read(int row);

 private:
  const TXLSFile& xls_;
  const TCellList* cells_;  // nullptr: a sheet without cells
  std::vector<TXlsRowCell> row_;
  std::u16string texts_;             // the row's texts, one after the other
  std::vector<size_t> textOffsets_;  // where each text cell's text starts
  // The row's stored readings with the index of their cell in row_.
  std::vector<std::pair<size_t, std::u16string>> readings_;
};

// A picture's size in screen pixels, as its anchor spans the sheet.
struct TPictureSize {
  int Width = 0, Height = 0;
};

class TXLSFile {
 public:
  TXLSFile();
  ~TXLSFile();
  TXLSFile(const TXLSFile&) = delete;
  TXLSFile& operator=(const TXLSFile&) = delete;

  // Life cycle: Connect makes an empty workbook, Disconnect frees it.
  void Connect();
  void Disconnect();
  // Loads the file (a compound document with a "Workbook" stream).
  void OpenFile(const std::string& fileName);
  // Loads a compound document held in memory, as OpenFile does a file.
  void OpenBytes(std::span<const uint8_t> document);

  // Sheets.
  int SheetCount() const;
  // FActiveSheet, read or set without any range test.
  int GetActiveSheet() const { return FActiveSheet; }
  void SetActiveSheet(int sheet) { FActiveSheet = sheet; }
  std::u16string GetActiveSheetName() const;
  // Whether the active sheet is a worksheet (not a chart sheet or none).
  bool ActiveSheetIsWorksheet() const { return ActiveWorkSheet() != nullptr; }
  // The last row with a row entry [0]; 1 + the largest column of a cell [0].
  int MaxRow() const;
  int MaxCol() const;
  // True when the row has no row entry.
  bool IsEmptyRow(int row) const;
  // The sheet's zoom in percent, 100 without one [100].
  int GetSheetZoom() const;
  bool GetOptions1904Dates() const;

  // Cells. The value: empty, a number, a text (error cells as their error
  // text), a Boolean; a formula cell's stored result.
  TCellVariant GetCellValue(int row, int col) const;
  // The cell's XF, -1 without a cell [-1].
  int GetCellFormat(int row, int col) const;
  // A reader of the active sheet's rows; every row is empty for a sheet
  // that is not a worksheet. Valid while the workbook stays unchanged.
  TXlsRowReader RowReader() const;
  // The text ("=...") of the formula in the cell of the active sheet,
  // rendered from its tokens whatever its stored result; nothing for another
  // cell and for tokens GetFormula cannot render.
  std::optional<std::u16string> GetFormulaText(int row, int col) const;
  // The formula's tokens as stored, empty for another cell.
  std::vector<uint8_t> GetFormulaTokens(int row, int col) const;
  // The row's own XF, else -1 [0].
  int GetRowFormat(int row) const;
  // The XF of the column's description, else -1 [-1].
  int GetColumnFormat(int col) const;
  // The readable form of an XF; an index out of range reads XF 0.
  TTabulonFormat GetFormatList(int xf) const;
  // Palette entry 1-56 as 0xRRGGBB.
  uint32_t GetColorPalette(int index) const;
  // The merged range holding the cell, or the cell itself (1-based).
  TXlsCellRange GetCellMergedBounds(int row, int col) const;
  // Every merged range of the sheet, 1-based, in file order [none].
  std::vector<TXlsCellRange> MergedRanges() const;

  // Sizes: row heights in twips, column widths in 1/256 of a character.
  // The row's height, or the default one without a row entry [0].
  int GetRowHeight(int row) const;
  // The width of the column's description, else the default width [0].
  int GetColumnWidth(int col) const;
  // As GetColumnWidth, but 0 for a hidden column [0].
  int GetColumnWidthHiddenIsZero(int col) const;
  int GetDefaultRowHeight() const;  // [255]
  int GetDefaultColWidth() const;   // [10]

  // Page setup option flags: bit 2 portrait, bit 4 no printer settings [0].
  int GetPrintOptions() const;

  // Pictures of the active sheet [0], read from its drawing when first asked
  // for; row -1 asks for the whole sheet. GetPicture gives picture k
  // (0-based) with its type and its anchor, columns and rows made 1-based.
  int GetPicturesCount(int row = -1);
  void GetPicture(int row, int k, std::vector<uint8_t>& data, TBlipType& type,
                  TClientAnchor& anchor);
  // The pixel size of a picture over the columns and rows its (1-based)
  // anchor covers.
  TPictureSize GetPictureSize(const TClientAnchor& anchor) const;

  // ---- Writing (xls/xls_file_write.cpp) ----
  // Loads the built-in empty workbook and inserts sheetCount - 1 empty
  // sheets before sheet 2.
  void NewFile(int sheetCount);
  // Writes the workbook with the opened document's other streams to fileName; refuses an
  // existing file unless AllowOverwritingFiles. The document is written
  // through core::TSafeFile: into a new file that replaces the old one in
  // one step when complete, so a failure leaves an existing file as it was.
  void Save(const std::string& fileName);
  // The compound document Save writes.
  std::vector<uint8_t> SaveToBytes();
  // Inserts count empty worksheets before insertBefore (SheetCount() + 1
  // appends), named "SheetN"; copyFrom must be -1 (copying is not built).
  void InsertAndCopySheets(int copyFrom, int insertBefore, int count);
  // Empties the active sheet and selects it.
  void ClearSheet();
  // Makes sheet the workbook's only selected sheet and its active one.
  void SelectSheet(int sheet);
  void SetActiveSheetName(std::u16string_view name);
  // Says that the active sheet is about to be filled row by row with `rows`
  // rows of `cols` cells each, so that its cell store is allocated once.
  void ReserveCells(int rows, int cols);
  // Stores the value with XF -1 (the cell keeps or receives its default XF).
  void SetCellValue(int row, int col, const TCellVariant& value);
  // Stores value and XF together.
  void SetCellValueX(int row, int col, const TXlsCellValue& value);
  // Parses a formula text ("=...") into the cell; a text the parser refuses
  // raises and leaves the cell unchanged.
  void SetCellFormula(int row, int col, std::u16string_view text);
  // Writes a text as its typed value (a number, Boolean, date/time or the
  // text itself, by the locale) with the format, whose number format the
  // conversion may replace; dateFormat and timeFormat are the number formats
  // of recognised dates and times, empty for the locale's short ones.
  void SetCellString(int row, int col, std::u16string_view text, const TTabulonFormat& format,
                     std::u16string_view dateFormat = {}, std::u16string_view timeFormat = {});
  // The same for a text already converted (ConvertTypedText).
  void SetCellTyped(int row, int col, std::u16string_view text, const cells::TTypedText& typed,
                    const TTabulonFormat& format);
  // Changes an existing cell's XF, or makes an empty cell carrying it.
  void SetCellFormat(int row, int col, int xf);
  // The XF index of an equal format, a new XF when there is none.
  int AddFormat(const TTabulonFormat& format);
  void MergeCells(int firstRow, int firstCol, int lastRow, int lastCol);
  void SetRowHeight(int row, int twips);
  // The height of every row without one of its own.
  void SetDefaultRowHeight(int twips);
  void SetColumnWidth(int col, int width);
  void SetPrintScale(int percent);
  void SetPrintOptions(int options);
  void SetShowGridLines(bool on);
  void SetOutlineSummaryRowsBelowDetail(bool on);
  void SetOutlineSummaryColsRightOfDetail(bool on);
  void AddImage(std::span<const uint8_t> data, TBlipType type, const TClientAnchor& anchor);
  // A comment on the cell, hidden until the cell is pointed at.
  void SetCellComment(int row, int col, std::u16string_view text);
  // ---- end of writing ----

  bool AllowOverwritingFiles = false;
  bool IsFileModified = false;

 private:
  // Loads the workbook from the compound document the stream holds (from
  // position 0) and keeps the stream as FSource.
  void Load(std::unique_ptr<TStream> document);
  // The active sheet when it is a worksheet, else nullptr.
  TWorkSheet* ActiveWorkSheet() const;
  // A formula cell's record on the active worksheet, else nullptr.
  const TCellRecord* FormulaRecord(const TCell& cell) const;
  // The formula's text, rendered from its tokens.
  std::optional<std::u16string> FormulaText(const TCellRecord& record) const;
  // The formula text of a formula cell whose stored result is missing or
  // reset for recalculation, so that it is shown and saved again as the
  // formula; nothing for any other cell and for tokens GetFormula cannot
  // render (the stored result stands then).
  std::optional<std::u16string> UncalculatedFormula(const TCell& cell) const;
  friend class TXlsRowReader;
  // The active worksheet for a change, which marks the file modified; nullptr
  // (and no change) when the active sheet is not a worksheet.
  TWorkSheet* ChangedSheet();

  // Writes the compound document into output.
  void SaveTo(TStream& output);
  // Replaces a file kept as FSource by its bytes in memory.
  void HoldSourceInMemory();
  // The entry of FAddedFormats equal to format, or -1.
  int FindAddedFormat(const TTabulonFormat& format);
  // The XF of format with another number format, for a typed text; added is
  // the format's entry in FAddedFormats, or -1.
  int TypedXF(const TTabulonFormat& format, int added, const std::u16string& numberFormat);
  // The active sheet's pictures, read for sheet FPicturesSheet (0: none read).
  const std::vector<TDrawingPicture>& Pictures();

  int FActiveSheet = 0;
  std::unique_ptr<TWorkbook> FWorkbook;
  // The XF of each format AddFormat gave lately: a save writes many cells
  // with the same few formats, and an XF once added never changes. Cells in
  // a row mostly repeat the format before, so the entry found last is
  // compared first.
  std::vector<std::pair<TTabulonFormat, int>> FAddedFormats;
  size_t FLastAdded = 0;
  // The XF a typed text gets: that of its format with the number format the
  // text asks for, by the format's entry in FAddedFormats and that number
  // format.
  struct TTypedXF {
    int Added;
    std::u16string NumberFormat;
    int XF;
  };
  std::vector<TTypedXF> FTypedXFs;
  // The document the workbook was loaded from, kept open: a save copies its
  // other streams from it, so an opening that is never saved reads no more
  // than the workbook stream. A file replaced meanwhile is still read as it
  // was opened.
  std::unique_ptr<TStream> FSource;
  std::vector<TDrawingPicture> FPictures;
  int FPicturesSheet = 0;
};

}  // namespace xls
