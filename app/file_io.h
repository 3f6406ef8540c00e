// The choice between the file formats: a name whose extension is ".XLS" in any
// letter case goes to the .xls import and export; ".XLSX" or ".XLSM", or for
// reading any other file that is a zip package holding xl/workbook.xml, to
// the .xlsx import and export; every other name to the delimited text reader
// and writer.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/grid.h"
#include "text/delimited_reader.h"

namespace app {

// The extension is the part of the last path component from its last "."
// (the dot included; empty without one), compared case-insensitively for a–z.
bool IsSpreadsheetName(std::string_view name);
bool IsXlsxName(std::string_view name);

// The delimiter a name's extension stands for: ".csv" the comma, ".tsv" and
// ".txt" the tab (any letter case); nothing for other names.
std::optional<char16_t> DelimiterForName(std::string_view name);
// The delimiter a save under the name writes: ".csv" the comma, ".tsv" the
// tab; nothing for other names (".txt" among them), which take the chosen one.
std::optional<char16_t> SaveDelimiterForName(std::string_view name);

// Whether the file is a workbook (by its name, or a package under another).
bool IsWorkbook(const std::string& name);
// Whether a save under the name writes the file in the format it is read in:
// not so for a workbook package under a name of another kind.
bool ReadsAsNamed(const std::string& name);

// Fill or write the grid in the format the name (bytes, as the file system
// holds it) selects; both raise core::EVarnelError on failure, its message
// naming the file (core::WorkOnFile). Reading delimited text tells what the
// file was (nothing for a workbook); reading a workbook adds to `warnings`
// (English) what it left out. The delimited writer writes UTF-8 when
// `unicode` is true (with a byte-order mark when `mark` is), Shift-JIS
// otherwise. Saves to one file follow each other (core::TSaveLock).
std::optional<text::TDelimitedRead> ReadGridFile(core::Grid& grid, const std::string& name,
                                                 std::vector<std::string>* warnings = nullptr);
// An existing non-empty file that a workbook name (.xlsx, .xls) would be saved
// into but that is no such workbook is refused and left byte for byte as it
// is; IsRefusedTarget tells such a refusal by its message.
void WriteGridFile(const core::Grid& grid, const std::string& name, bool unicode, bool mark = true);
bool IsRefusedTarget(std::string_view message);

}  // namespace app
