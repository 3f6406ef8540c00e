// What an existing file seems to be, by its first and last bytes and, for a
// zip package, its entries: enough to tell the user why a file is not opened,
// or not saved into, as the workbook its name promises.
#pragma once

#include <string>
#include <string_view>

namespace app {

enum class TFileKind {
  Missing,        // no regular file of that name (or one that cannot be read)
  Empty,          // 0 bytes
  Xlsx,           // a zip package holding xl/workbook.xml
  Xlsb,           // a zip package holding xl/workbook.bin: an Excel binary workbook
  Zip,            // another zip archive, or a damaged one
  ZipBehindStub,  // a zip archive with other data before it (a self-extractor)
  Compound,       // a compound document: an .xls workbook, an encrypted workbook, …
  Other,
};

// Reads a few bytes (and a zip package's directory), never the whole file.
TFileKind KindOfFile(const std::string& fileName);

// Whether the file is a compound document holding an encrypted workbook
// package, as Excel stores a password-protected workbook (.xlsx or .xls by
// name). Reads the whole file: for files already refused.
bool IsEncryptedWorkbook(const std::string& fileName);

// What the kind is in English, as a message goes on: "a zip archive with
// other data before it (a self-extracting archive)".
std::string_view KindText(TFileKind kind);

}  // namespace app
