#include "app/file_io.h"

#include "core/error.h"
#include "core/file_access.h"
#include "core/save_lock.h"
#include "text/delimited_reader.h"
#include "text/delimited_writer.h"
#include "xls/grid_excel_io.h"
#include "xlsx/grid_xlsx_export.h"
#include "xlsx/grid_xlsx_import.h"

namespace app {

namespace {

// The extension of the name's last component in capitals (a–z only), the
// dot included; empty without one.
std::string UpperExtension(std::string_view name) {
  std::string_view last = name.substr(name.find_last_of('/') + 1);
  size_t dot = last.find_last_of('.');
  if (dot == std::string_view::npos) return {};
  std::string upper(last.substr(dot));
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c -= 0x20;
  return upper;
}

}  // namespace

bool IsSpreadsheetName(std::string_view name) {
  return UpperExtension(name) == ".XLS";
}

bool IsXlsxName(std::string_view name) {
  const std::string extension = UpperExtension(name);
  return extension == ".XLSX" || extension == ".XLSM";
}

std::optional<char16_t> DelimiterForName(std::string_view name) {
  const std::string extension = UpperExtension(name);
  if (extension == ".CSV") return u',';
  if (extension == ".TSV" || extension == ".TXT") return u'\t';
  return std::nullopt;
}

bool IsWorkbook(const std::string& name) {
  return IsXlsxName(name) || IsSpreadsheetName(name) || xlsx::IsXlsxPackage(name);
}

bool ReadsAsNamed(const std::string& name) {
  return IsXlsxName(name) || IsSpreadsheetName(name) || !xlsx::IsXlsxPackage(name);
}

void ReadGridFile(core::Grid& grid, const std::string& name) {
  core::WorkOnFile(name, "open", [&] {
    if (IsXlsxName(name) || xlsx::IsXlsxPackage(name))
      xlsx::XlsxImport(grid, name);
    else if (IsSpreadsheetName(name))
      xls::TGridExcelIO(&grid).XLSImport(name);
    else
      text::LoadFromCSV(grid, name, -1);
  });
}

void WriteGridFile(const core::Grid& grid, const std::string& name, bool unicode) {
  core::WorkOnFile(name, "save", [&] {
    // Held from the export's reading of an existing workbook to the rename
    // of the new file, so that saves to one file from two programs follow
    // each other instead of each writing what it read.
    const core::TSaveLock lock(name);
    if (IsXlsxName(name))
      xlsx::XlsxExport(grid, name);
    else if (IsSpreadsheetName(name))
      // The export only reads the grid it is given.
      xls::TGridExcelIO(const_cast<core::Grid*>(&grid)).XLSExport(name);
    else
      text::SaveToCSV(grid, name, unicode);
  });
}

}  // namespace app
