// TGridExcelIO: the grid's .xls import (xls/grid_excel_import.cpp) and export
// (xls/grid_excel_export.cpp). Each call opens its own TXLSFile and frees it
// before returning, also after an error; failures raise core::EVarnelError
// with the engine's messages.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/grid.h"

namespace xls {

class TXLSFile;

class TGridExcelIO {
 public:
  explicit TGridExcelIO(core::Grid* targetGrid = nullptr) : TargetGrid(targetGrid) {}

  // Fills the grid from sheet 1 of the workbook, whichever sheet the file
  // marks as active: sizes, texts rendered by their number formats, merged
  // cells, pictures and the print orientation.
  void XLSImport(const std::string& fileName);
  // The same from a compound document held in memory.
  void XLSImportBytes(std::span<const uint8_t> document);

  // Writes the grid's data area as a worksheet. A new file starts from the
  // built-in empty workbook; an existing .xls keeps its sheets, names,
  // charts, macros and settings. Without a sheetName the grid goes into the
  // first sheet, the one opening shows, cleared first (cells, merged areas,
  // pictures, page settings); a chart sheet there gets a new worksheet put
  // before it. A sheetName names the sheet to clear and write (compared
  // upper-cased); when no sheet has that name, a new sheet of that name goes
  // in at sheetPos (-1 or out of range: after the last one).
  // Sheet selectSheet (1-based) is the one shown when the file is opened.
  // More than 256 data columns or 65,536 data rows, and a formula the parser
  // refuses, raise before anything is written; the file is replaced in one
  // step, so a failed save leaves an existing file as it was.
  void XLSExport(const std::string& fileName, std::u16string_view sheetName = {}, int sheetPos = -1,
                 int selectSheet = 1);

  core::Grid* TargetGrid;
  // The names of every sheet of the last workbook imported, in workbook order.
  std::vector<std::u16string> SheetNames;
  // The sheet imported and the number of sheets imported by the last call.
  int WorkSheet = 0;
  int WorkSheetNum = 0;

 private:
  // The grid, or the error that there is none.
  core::Grid& Target() const;
  // Imports sheet 1 of the workbook the access object has opened.
  void ImportOpened(TXLSFile& xls);
};

}  // namespace xls
