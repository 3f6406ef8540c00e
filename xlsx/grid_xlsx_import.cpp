/*
 * Reads the first sheet of an .xlsx package into the grid, from a file or from bytes in memory.
 * Both entry points first refuse a compound document, as password protected when it names an
 * EncryptedPackage stream. Otherwise they open a TZipPackage and hand a TXlsxSheetSource over it
 * to the shared sheet import. The grid is then bottom-aligned, and the source's warnings are
 * returned.
 */
#include "xlsx/grid_xlsx_import.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>

#include "core/error.h"
#include "sheet/grid_sheet_import.h"
#include "xlsx/xlsx_sheet_source.h"
#include "xlsx/zip_package.h"

namespace xlsx {

namespace {

constexpr std::array<uint8_t, 8> CompoundSignature = {0xD0, 0xCF, 0x11, 0xE0,
                                                      0xA1, 0xB1, 0x1A, 0xE1};

// The first bytes of the file (fewer for a shorter one).
std::vector<uint8_t> Head(const std::string& fileName, size_t count) {
  std::ifstream in(fileName, std::ios::binary);
  std::vector<uint8_t> bytes(count);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
  // gcount is what was actually read, so a shorter file gives fewer bytes, and a missing one gives
  // none, rather than zero padding.
  bytes.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  return bytes;
}

// A compound document given as an .xlsx: refused, as encrypted when it is.
[[noreturn]] void RefuseCompoundDocument(std::span<const uint8_t> document) {
  if (NamesEncryptedPackage(document)) throw core::EVarnelError("File is password protected");
  throw core::EVarnelError("The file is an Excel 97-2003 workbook or another compound document, "
                           "not an .xlsx package");
}

std::vector<std::string> Import(core::Grid& grid, const TZipPackage& package) {
  TXlsxSheetSource source(package);
  sheet::ImportSheet(source, grid);
  // Only reached when ImportSheet did not throw.
  grid.VAlignment = core::TVAlignment::Bottom;
  return source.Warnings();
}

}  // namespace

bool IsCompoundDocument(std::span<const uint8_t> head) {
  return head.size() >= CompoundSignature.size() &&
         std::equal(CompoundSignature.begin(), CompoundSignature.end(), head.begin());
}

bool NamesEncryptedPackage(std::span<const uint8_t> document) {
  static constexpr char Name[] = "EncryptedPackage";
  std::array<uint8_t, 2 * (sizeof Name - 1)> wide{};
  // Spells the name in UTF-16LE: each ASCII byte goes at an even index, with the odd bytes left
  // zero; 16 characters make 32 bytes.
  for (size_t i = 0; i + 1 < sizeof Name; ++i) wide[2 * i] = static_cast<uint8_t>(Name[i]);
  return std::search(document.begin(), document.end(), wide.begin(), wide.end()) != document.end();
}

bool IsXlsxPackage(const std::string& fileName) {
  const std::vector<uint8_t> head = Head(fileName, 4);
  if (head.size() < 4 || head[0] != 'P' || head[1] != 'K' || head[2] != 3 || head[3] != 4)
    return false;
  try {
    // A malformed zip throws while opening, and counts as not a package.
    return TZipPackage(fileName).Has("xl/workbook.xml");
  } catch (const core::EVarnelError&) {
    return false;
  }
}

std::vector<std::string> XlsxImport(core::Grid& grid, const std::string& fileName) {
  // Checked before opening a zip, so that an encrypted workbook gets its own message; the whole
  // file is read only then, to search for the stream name.
  if (IsCompoundDocument(Head(fileName, CompoundSignature.size()))) {
    std::ifstream in(fileName, std::ios::binary);
    const std::vector<uint8_t> document((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
    RefuseCompoundDocument(document);
  }
  return Import(grid, TZipPackage(fileName));
}

std::vector<std::string> XlsxImportBytes(core::Grid& grid, std::span<const uint8_t> bytes) {
  if (IsCompoundDocument(bytes)) RefuseCompoundDocument(bytes);
  return Import(grid, TZipPackage(bytes));
}

}  // namespace xlsx
