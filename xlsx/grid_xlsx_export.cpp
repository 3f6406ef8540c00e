#include "xlsx/grid_xlsx_export.h"

#include <sys/stat.h>

#include <fstream>
#include <string_view>

#include "cells/workbook_facts.h"
#include "core/error.h"
#include "core/safe_file.h"
#include "xlsx/sheet_into_package.h"
#include "xlsx/xlsx_sheet_source.h"

namespace xlsx {

namespace {

// Whether the target is a zip file to save into: a regular file under its own
// name that starts with a zip signature. A damaged package is then refused by
// the reading rather than replaced. A FIFO, a device or a descriptor is never
// read first, which could wait for ever: it receives a new workbook.
bool ExistingPackage(const std::string& fileName) {
  struct stat st;
  if (::stat(fileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
      core::DescriptorNamed(fileName) >= 0)
    return false;
  char head[4] = {};
  std::ifstream(fileName, std::ios::binary).read(head, sizeof head);
  return std::string_view(head, sizeof head) == std::string_view("PK\x03\x04", 4);
}

}  // namespace

void XlsxExport(const core::Grid& grid, const std::string& fileName) {
  const int dataCols = grid.ColCount() - core::Grid::FixedCols;
  const int dataRows = grid.RowCount() - core::Grid::FixedRows;
  if (dataCols > cells::XlsxColumns)
    throw core::EVarnelError("The grid has " + std::to_string(dataCols) +
                             " columns; an .xlsx sheet holds at most " +
                             std::to_string(cells::XlsxColumns) + " columns");
  if (dataRows > cells::XlsxRows)
    throw core::EVarnelError("The grid has " + std::to_string(dataRows) +
                             " rows; an .xlsx sheet holds at most " +
                             std::to_string(cells::XlsxRows) + " rows");
  if (ExistingPackage(fileName))
    SaveIntoPackage(grid, fileName, fileName);
  else
    SaveNewWorkbook(grid, fileName);
}

}  // namespace xlsx
