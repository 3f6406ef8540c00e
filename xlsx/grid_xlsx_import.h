// The .xlsx import: the first sheet of an Office Open XML workbook into the
// grid through the shared grid import, and the test of whether a file is
// such a workbook.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/grid.h"

namespace xlsx {

// Whether the file starts with a zip signature and holds xl/workbook.xml.
bool IsXlsxPackage(const std::string& fileName);

// Whether bytes start with a compound document's signature.
bool IsCompoundDocument(std::span<const uint8_t> head);
// Whether a compound document names an "EncryptedPackage" stream, as an
// encrypted (password-protected) workbook does: its directory entries hold
// their names in UTF-16, and such a workbook is a compound document of a few
// streams.
bool NamesEncryptedPackage(std::span<const uint8_t> document);

// Fills the grid from the workbook's first sheet. Every refusal raises
// core::EVarnelError before the grid is touched; an encrypted package (a
// compound document holding "EncryptedPackage") raises "File is password
// protected". Returns what the reading left out, as English sentences.
std::vector<std::string> XlsxImport(core::Grid& grid, const std::string& fileName);
// The same from a package held in memory.
std::vector<std::string> XlsxImportBytes(core::Grid& grid, std::span<const uint8_t> bytes);

}  // namespace xlsx
