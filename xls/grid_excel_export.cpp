// The .xls export: the grid's data area into a worksheet, grid cell (c, r)
// into sheet cell (row r, column c), each text as its typed value or formula
// with a cell format made from the grid's look of the cell.
#include <sys/stat.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

#include "cells/cell_name.h"
#include "cells/workbook_facts.h"
#include "core/error.h"
#include "core/safe_file.h"
#include "sheet/grid_sheet_export.h"
#include "xls/drawing/sheet_pictures.h"
#include "xls/grid_excel_io.h"
#include "xls/xls_file.h"

namespace xls {

namespace {

// The grid's font: Tahoma with a character height of 11 pixels at 96 pixels
// per inch, in twentieths of a point: trunc(11 * 72 * 20 / 96).
constexpr char16_t GridFontName[] = u"Tahoma";
constexpr int GridFontSize20 = 165;
constexpr uint32_t GridFontColor = 0x000000;
constexpr uint32_t GridColor = 0xFFFFFF;

// Whether the target holds a workbook to add the sheet to: a regular file
// under its own name. A FIFO, a device or a descriptor (/dev/stdout) is never
// read first, which could wait for ever or take the shell's file for the
// workbook: it receives a new workbook.
bool ExistingWorkbook(const std::string& fileName) {
  struct stat st;
  return ::stat(fileName.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         core::DescriptorNamed(fileName) < 0;
}

std::u16string UpperCase(std::u16string_view text) {
  std::u16string upper(text);
  for (char16_t& c : upper) c = static_cast<char16_t>(u_toupper(c));
  return upper;
}

// The palette entry 1-55 nearest to a colour (entry 56 is never chosen): an
// exact match at once, else the first with the smallest squared distance.
class TNearestColor {
 public:
  explicit TNearestColor(const TXLSFile& xls) : xls_(xls) {}
  int operator()(uint32_t rgb) {
    auto [it, added] = known_.try_emplace(rgb, 1);
    if (!added) return it->second;
    int64_t best = -1;
    for (int i = 1; i <= 55; ++i) {
      const uint32_t entry = xls_.GetColorPalette(i);
      int64_t distance = 0;
      for (int shift : {16, 8, 0}) {
        const int64_t d = int64_t((entry >> shift) & 0xFF) - int64_t((rgb >> shift) & 0xFF);
        distance += d * d;
      }
      if (best < 0 || distance < best) {
        best = distance;
        it->second = i;
      }
      if (distance == 0) break;
    }
    return it->second;
  }

 private:
  const TXLSFile& xls_;
  std::map<uint32_t, int> known_;
};

// Builds each cell's format from its sheet cell's current one and the grid's
// look of the cell.
class TCellFormats {
 public:
  TCellFormats(TXLSFile& xls, const core::Grid& grid) : xls_(xls), grid_(grid), nearest_(xls) {}

  const TTabulonFormat& Format(int row, int col, const core::TCellObject* object, bool wrap) {
    const int xf = StartXF(row, col);
    if (object) {
      object_ = Make(xf, object, wrap);
      return object_;
    }
    // A cell without visual properties of its own looks as the grid does:
    // its format follows from its start XF and wrap alone.
    auto [it, added] = plain_.try_emplace({xf, wrap});
    if (added) it->second = Make(xf, nullptr, wrap);
    return it->second;
  }

 private:
  TTabulonFormat Make(int xf, const core::TCellObject* object, bool wrap) {
    TTabulonFormat format = Start(xf);
    TTabulonFont& font = format.Font;
    font.Name = object && !object->FontName.empty() ? object->FontName : GridFontName;
    font.Size20 = object && object->FontSize > 0 ? object->FontSize * 20 : GridFontSize20;
    font.ColorIndex =
        nearest_(object && object->FontColor >= 0 ? static_cast<uint32_t>(object->FontColor)
                                                  : GridFontColor);
    font.Style = 0;
    if (object && object->Bold) font.Style |= static_cast<uint8_t>(TFontStyle::Bold);
    if (object && object->Italic) font.Style |= static_cast<uint8_t>(TFontStyle::Italic);
    font.Underline = object && object->Underline ? TUnderline::Single : TUnderline::None;
    const uint32_t background =
        object && object->BrushColor >= 0 ? static_cast<uint32_t>(object->BrushColor) : GridColor;
    if (background == 0xFFFFFF) {
      format.FillPattern.Pattern = 1;
    } else {
      format.FillPattern.Pattern = 2;
      format.FillPattern.FgColorIndex = nearest_(background);
    }
    if (wrap) format.WrapText = true;
    // The program aligns every data cell left; the vertical alignment is the grid's.
    format.HAlignment = THAlignment::Left;
    switch (grid_.VAlignment) {
      case core::TVAlignment::Top:
        format.VAlignment = TVAlignment::Top;
        break;
      case core::TVAlignment::Center:
        format.VAlignment = TVAlignment::Center;
        break;
      case core::TVAlignment::Bottom:
        format.VAlignment = TVAlignment::Bottom;
        break;
    }
    return format;
  }

  // The sheet cell's effective XF: its own, else the row's if it has one,
  // else the column's, else XF 15. Writing cells changes no row's or
  // column's own format, so each is read once.
  int StartXF(int row, int col) {
    int xf = xls_.GetCellFormat(row, col);
    if (xf < 0) {
      if (row != formatRow_) {
        formatRow_ = row;
        rowFormat_ = xls_.GetRowFormat(row);
      }
      xf = rowFormat_ > 0 ? rowFormat_ : ColumnFormat(col);
    }
    return xf < 0 ? 15 : xf;
  }

  int ColumnFormat(int col) {
    if (static_cast<size_t>(col) >= columnFormats_.size())
      columnFormats_.resize(static_cast<size_t>(col) + 1, std::nullopt);
    std::optional<int>& format = columnFormats_[static_cast<size_t>(col)];
    if (!format) format = xls_.GetColumnFormat(col);
    return *format;
  }

  const TTabulonFormat& Start(int xf) {
    auto [it, added] = starts_.try_emplace(xf);
    if (added) it->second = xls_.GetFormatList(xf);
    return it->second;
  }

  TXLSFile& xls_;
  const core::Grid& grid_;
  TNearestColor nearest_;
  std::map<int, TTabulonFormat> starts_;
  int formatRow_ = 0, rowFormat_ = 0;  // the last row asked for and its format
  std::vector<std::optional<int>> columnFormats_;
  std::map<std::pair<int, bool>, TTabulonFormat> plain_;  // by start XF and wrap
  TTabulonFormat object_;  // the last cell's with properties of its own
};

// The picture a grid cell holds, anchored over the cell (or its merged
// area) from its top-left to its bottom-right corner. PNG and JPEG stay as
// they are; a BMP goes into the file as a device-independent bitmap.
void WritePicture(TXLSFile& xls, const core::TCellObject& object, const core::TGridRect& area) {
  static const std::map<std::string, TBlipType> types = {
      {"png", TBlipType::Png},  {"jpeg", TBlipType::Jpeg}, {"jpg", TBlipType::Jpeg},
      {"bmp", TBlipType::Dib},  {"emf", TBlipType::Emf},   {"wmf", TBlipType::Wmf},
      {"pict", TBlipType::Pict}};
  const auto type = types.find(object.PictureFormat);
  if (type == types.end() || object.PictureData.empty()) return;
  TClientAnchor anchor;
  anchor.Col1 = static_cast<uint16_t>(area.Left);
  anchor.Row1 = static_cast<uint16_t>(area.Top);
  anchor.Col2 = static_cast<uint16_t>(area.Right);
  anchor.Dx2 = 1023;
  anchor.Row2 = static_cast<uint16_t>(area.Bottom);
  anchor.Dy2 = 255;
  xls.AddImage(object.PictureData, type->second, anchor);
}

// The grid's default row height is the sheet's, and an empty row of that
// height needs no row entry: a sparse sheet of tens of thousands of rows then
// costs only the rows it uses. Written after the cells, as rows with cells
// have an entry whose height is to be set.
void WriteSizes(TXLSFile& xls, const core::Grid& grid) {
  const int defaultHeight = sheet::ExportDefaultRowHeight(grid);
  xls.SetDefaultRowHeight(defaultHeight);
  const bool defaultKept = xls.GetDefaultRowHeight() == defaultHeight;
  for (int g = 1; g < grid.RowCount(); ++g) {
    const int h = sheet::ExportRowHeight(grid, g);
    if (h != defaultHeight || !defaultKept || !xls.IsEmptyRow(g)) xls.SetRowHeight(g, h);
  }
  for (int g = 1; g < grid.ColCount(); ++g) xls.SetColumnWidth(g, sheet::ExportColWidth(grid, g));
}

// True when the cell's object gives it a font, colour or alignment of its
// own; a merge span or a picture alone is no look.
bool HasOwnLook(const core::TCellObject* object) {
  return object && (!object->FontName.empty() || object->FontSize > 0 || object->Bold ||
                    object->Italic || object->Underline || object->FontColor >= 0 ||
                    object->BrushColor >= 0 || object->HAlign >= 0);
}

// The last column of the row that holds a text or a cell object, 0 for none.
int LastWrittenColumn(const core::Grid& grid, int row) {
  for (int c = grid.ColCount() - 1; c >= 1; --c)
    if (!grid.Cell(c, row).empty() || grid.CellObject(c, row)) return c;
  return 0;
}

void WriteCells(TXLSFile& xls, const core::Grid& grid) {
  TCellFormats formats(xls, grid);
  sheet::ForEachExportCell(grid, [&](const sheet::TExportCell& cell) {
    const int r = cell.Row, c = cell.Col;
    const core::TGridRect& area = cell.Area;
    // Cells under a merged area take the base cell's format, below.
    if (cell.Merged()) xls.MergeCells(r, c, area.Bottom, area.Right);
    const core::TCellObject* object = cell.Object.get();
    if (object && !object->PictureFormat.empty()) WritePicture(xls, *object, area);
    // An empty cell that looks as the grid does needs no record; its merged
    // area stays merged without one.
    if (cell.Text.empty() && !HasOwnLook(object)) return;
    if (cell.Text.size() > cells::MaxCellText)
      throw core::EVarnelError(
          "The text of cell " + cells::CellName(c, r) + " (row " + std::to_string(r) + ", column " +
          std::to_string(c) + ") has " + std::to_string(cell.Text.size()) +
          " characters; an Excel 97-2003 cell holds at most " + std::to_string(cells::MaxCellText));
    const TTabulonFormat& format = formats.Format(r, c, object, cell.Wrap);
    if (cell.Formula) {
      try {
        xls.SetCellFormula(r, c, cell.Text);
      } catch (const core::EVarnelError& e) {
        throw core::EVarnelError("The formula in cell " + cells::CellName(c, r) + " (row " +
                                 std::to_string(r) + ", column " + std::to_string(c) +
                                 ") cannot be saved: " + e.what());
      }
      xls.SetCellFormat(r, c, xls.AddFormat(format));
    } else {
      xls.SetCellTyped(r, c, cell.Text, cell.Typed, format);
    }
    if (cell.Merged()) {
      const int xf = xls.AddFormat(format);
      for (int ar = area.Top; ar <= area.Bottom; ++ar)
        for (int ac = area.Left; ac <= area.Right; ++ac)
          if (ar != r || ac != c) xls.SetCellFormat(ar, ac, xf);
    }
  });
}

// The grid into the active sheet: page settings, sizes and cells.
void WriteGrid(TXLSFile& xls, const core::Grid& grid) {
  xls.SetPrintScale(100);
  int options = xls.GetPrintOptions() & ~4;  // printer settings present
  options = grid.PrintOrientation == core::TPrintOrientation::Portrait ? options | 2 : options & ~2;
  xls.SetPrintOptions(options);
  xls.SetOutlineSummaryRowsBelowDetail(false);
  xls.SetOutlineSummaryColsRightOfDetail(false);
  xls.SetShowGridLines(true);
  // Room for the widest row's cells in every row: a dense grid fills its
  // rows without moving them, a sparse one reserves only what it uses.
  int widest = 0;
  for (int r = 1; r < grid.RowCount() && widest < grid.ColCount() - 1; ++r)
    widest = std::max(widest, LastWrittenColumn(grid, r));
  xls.ReserveCells(grid.RowCount() - core::Grid::FixedRows, widest);
  WriteCells(xls, grid);
  WriteSizes(xls, grid);
}

}  // namespace

void TGridExcelIO::XLSExport(const std::string& fileName, std::u16string_view sheetName,
                             int sheetPos, int selectSheet) {
  if (!TargetGrid) throw core::EVarnelError("There is no grid assigned to this component");
  const core::Grid& grid = *TargetGrid;
  const int dataCols = grid.ColCount() - core::Grid::FixedCols;
  const int dataRows = grid.RowCount() - core::Grid::FixedRows;
  if (dataCols > cells::XlsColumns)
    throw core::EVarnelError("The grid has " + std::to_string(dataCols) +
                             " columns; an Excel 97-2003 sheet holds at most " +
                             std::to_string(cells::XlsColumns) + " columns");
  if (dataRows > cells::XlsRows)
    throw core::EVarnelError("The grid has " + std::to_string(dataRows) +
                             " rows; an Excel 97-2003 sheet holds at most " +
                             std::to_string(cells::XlsRows) + " rows");

  TXLSFile xls;
  xls.Connect();
  if (ExistingWorkbook(fileName)) {
    xls.OpenFile(fileName);
    const int count = xls.SheetCount();
    int found = 0;
    int position = sheetPos >= 1 && sheetPos <= count ? sheetPos : count + 1;
    if (sheetName.empty()) {
      // The first sheet, the one opening shows. A chart sheet there cannot
      // hold cells: a new worksheet goes in before it, to be shown instead.
      xls.SetActiveSheet(1);
      if (count >= 1 && xls.ActiveSheetIsWorksheet()) found = 1;
      position = 1;
    }
    for (int i = 1; i <= count && !found && !sheetName.empty(); ++i) {
      xls.SetActiveSheet(i);
      if (UpperCase(xls.GetActiveSheetName()) == UpperCase(sheetName)) found = i;
    }
    if (found) {
      xls.SetActiveSheet(found);
      xls.ClearSheet();
    } else {
      xls.InsertAndCopySheets(-1, position, 1);
      xls.SetActiveSheet(position);
    }
  } else {
    xls.NewFile(1);
  }
  WorkSheet = WorkSheetNum = 1;
  WriteGrid(xls, grid);
  if (!sheetName.empty()) xls.SetActiveSheetName(sheetName);
  xls.SelectSheet(selectSheet);
  // The existing file was read above; Save replaces it in one step.
  xls.AllowOverwritingFiles = true;
  xls.Save(fileName);
}

}  // namespace xls
