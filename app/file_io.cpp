#include "app/file_io.h"

#include "app/file_kind.h"
#include "core/error.h"
#include "core/file_access.h"
#include "core/safe_file.h"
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

constexpr std::string_view LeftAsItIs = "it is left as it is";
constexpr std::string_view PasswordProtected = "a password-protected (encrypted) workbook";

[[noreturn]] void RefuseTarget(std::string_view seems, bool xlsx) {
  throw core::EVarnelError("Not saved: the file \"\" seems to be " + std::string(seems) +
                           ", not " + (xlsx ? "an .xlsx workbook" : "an Excel 97-2003 workbook") +
                           " that can be saved into; " + std::string(LeftAsItIs));
}

// Runs work on an .xls file; a failure on an encrypted workbook (a compound
// document that holds no workbook stream) is told as that: a refused target
// when saving.
template <class TWork>
void NamingEncryption(const std::string& name, bool saving, TWork&& work) {
  try {
    work();
  } catch (const core::EVarnelError&) {
    if (!IsEncryptedWorkbook(name)) throw;
    if (saving) RefuseTarget(PasswordProtected, false);
    throw core::EVarnelError("File is password protected");
  }
}

// A save goes into an existing file of a workbook type only when the file is
// such a workbook; any other file of that name holding something (an
// encrypted workbook, a zip archive behind a self-extractor, another format)
// is refused and left as it is, never replaced by a new workbook. An .xls
// target that is a compound document is read by the export, which refuses
// one it cannot open (an encrypted one is named so once it has). FIFOs,
// devices and descriptors are written as they are.
void CheckWorkbookTarget(const std::string& name) {
  const bool xlsx = IsXlsxName(name);
  if ((!xlsx && !IsSpreadsheetName(name)) || core::DescriptorNamed(name) >= 0) return;
  const TFileKind kind = KindOfFile(name);
  if (kind == TFileKind::Missing || kind == TFileKind::Empty ||
      kind == (xlsx ? TFileKind::Xlsx : TFileKind::Compound))
    return;
  const bool encrypted = kind == TFileKind::Compound && IsEncryptedWorkbook(name);
  RefuseTarget(encrypted ? PasswordProtected : KindText(kind), xlsx);
}

}  // namespace

bool IsRefusedTarget(std::string_view message) {
  return message.find(LeftAsItIs) != std::string_view::npos;
}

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

std::optional<char16_t> SaveDelimiterForName(std::string_view name) {
  const std::string extension = UpperExtension(name);
  if (extension == ".CSV") return u',';
  if (extension == ".TSV") return u'\t';
  return std::nullopt;
}

bool IsWorkbook(const std::string& name) {
  return IsXlsxName(name) || IsSpreadsheetName(name) || xlsx::IsXlsxPackage(name);
}

bool ReadsAsNamed(const std::string& name) {
  return IsXlsxName(name) || IsSpreadsheetName(name) || !xlsx::IsXlsxPackage(name);
}

std::optional<text::TDelimitedRead> ReadGridFile(core::Grid& grid, const std::string& name,
                                                 std::vector<std::string>* warnings) {
  std::optional<text::TDelimitedRead> delimited;
  core::WorkOnFile(name, "open", [&] {
    const TFileKind kind = KindOfFile(name);
    if (kind == TFileKind::Xlsb)
      throw core::EVarnelError("The file \"\" is an Excel binary workbook (.xlsb), "
                               "which this program does not read");
    if (IsXlsxName(name) || kind == TFileKind::Xlsx) {
      std::vector<std::string> said = xlsx::XlsxImport(grid, name);
      if (warnings) warnings->insert(warnings->end(), said.begin(), said.end());
    } else if (IsSpreadsheetName(name)) {
      NamingEncryption(name, false, [&] { xls::TGridExcelIO(&grid).XLSImport(name); });
    } else {
      delimited = text::LoadFromCSV(grid, name, -1);
    }
  });
  return delimited;
}

void WriteGridFile(const core::Grid& grid, const std::string& name, bool unicode, bool mark) {
  core::WorkOnFile(name, "save", [&] {
    // Held from the export's reading of an existing workbook to the rename
    // of the new file, so that saves to one file from two programs follow
    // each other instead of each writing what it read.
    const core::TSaveLock lock(name);
    CheckWorkbookTarget(name);
    if (IsXlsxName(name))
      xlsx::XlsxExport(grid, name);
    else if (IsSpreadsheetName(name))
      // The export only reads the grid it is given.
      NamingEncryption(name, true, [&] {
        xls::TGridExcelIO(const_cast<core::Grid*>(&grid)).XLSExport(name);
      });
    else
      text::SaveToCSV(grid, name, unicode, mark);
  });
}

}  // namespace app
