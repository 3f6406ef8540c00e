/*
 * Tells what a file is from its bytes. stat first separates a missing or empty file. The first 8
 * bytes then pick out a zip package, which is opened to look for a workbook entry, or a compound
 * document. Otherwise the last 22 + 65,535 bytes are searched for a zip end record, which marks an
 * archive with other data before it. KindText words each kind for messages.
 */
#include "app/file_kind.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/error.h"
#include "xlsx/grid_xlsx_import.h"
#include "xlsx/zip_package.h"

namespace app {
namespace {

constexpr std::string_view ZipStart("PK\x03\x04", 4), ZipEnd("PK\x05\x06", 4);
// The end of a zip archive's central directory: 22 bytes and a comment of up
// to 65,535, at the end of the file.
constexpr std::streamoff ZipEndReach = 22 + 65535;

// clear() resets eof or fail left by an earlier read so the seek can work. The string is cut to
// gcount, so a short file gives fewer bytes, not trailing zeros.
std::string ReadSpan(std::ifstream& in, std::streamoff from, std::streamoff count) {
  std::string bytes(static_cast<size_t>(count), '\0');
  in.clear();
  in.seekg(from);
  in.read(bytes.data(), count);
  bytes.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  return bytes;
}

// A package whose open throws EVarnelError counts as a plain Zip, as one holding neither entry
// does. workbook.xml wins when both entries exist.
TFileKind ZipKind(const std::string& fileName) {
  try {
    const xlsx::TZipPackage package(fileName);
    if (package.Has("xl/workbook.xml")) return TFileKind::Xlsx;
    if (package.Has("xl/workbook.bin")) return TFileKind::Xlsb;
  } catch (const core::EVarnelError&) {
  }
  return TFileKind::Zip;
}

}  // namespace

TFileKind KindOfFile(const std::string& fileName) {
  struct stat info;
  if (stat(fileName.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return TFileKind::Missing;
  if (info.st_size == 0) return TFileKind::Empty;
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return TFileKind::Missing;
  const std::string head = ReadSpan(in, 0, 8);
  if (head.starts_with(ZipStart)) return ZipKind(fileName);
  const auto* bytes = reinterpret_cast<const uint8_t*>(head.data());
  if (xlsx::IsCompoundDocument({bytes, head.size()})) return TFileKind::Compound;
  // A 100,000-byte file is read from 100000 − 65557 = 34443. A file under 65,557 bytes is read
  // whole from 0.
  const std::streamoff tailStart = std::max<std::streamoff>(0, info.st_size - ZipEndReach);
  if (ReadSpan(in, tailStart, info.st_size - tailStart).find(ZipEnd) != std::string::npos)
    return TFileKind::ZipBehindStub;
  return TFileKind::Other;
}

bool IsEncryptedWorkbook(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  const std::vector<uint8_t> document((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
  // The encrypted-package test runs only once the compound test passes.
  return xlsx::IsCompoundDocument(document) && xlsx::NamesEncryptedPackage(document);
}

std::string_view KindText(TFileKind kind) {
  switch (kind) {
    case TFileKind::Missing: return "missing";
    case TFileKind::Empty: return "empty";
    case TFileKind::Xlsx: return "an Excel workbook (.xlsx)";
    case TFileKind::Xlsb: return "an Excel binary workbook (.xlsb)";
    case TFileKind::Zip: return "a zip archive that holds no workbook, or a damaged one";
    case TFileKind::ZipBehindStub:
      return "a zip archive with other data before it (a self-extracting archive)";
    case TFileKind::Compound:
      return "an Excel 97-2003 workbook or another compound document";
    case TFileKind::Other: return "a file of another format";
  }
  // Reached only for a value outside the enumerators, since each case returns.
  return "a file of another format";
}

}  // namespace app
