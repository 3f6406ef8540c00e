// The .xlsx import: the first sheet of an Office Open XML workbook into the
// grid through the shared grid import, and the test of whether a file is
// such a workbook.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/grid.h"

namespace xlsx {

// Whether the file starts with a zip signature and holds xl/workbook.xml.
bool IsXlsxPackage(const std::string& fileName);

// Fills the grid from the workbook's first sheet. Every refusal raises
// core::EVarnelError before the grid is touched; an encrypted package (a
// compound document holding "EncryptedPackage") raises "File is password
// protected".
void XlsxImport(core::Grid& grid, const std::string& fileName);
// The same from a package held in memory.
void XlsxImportBytes(core::Grid& grid, std::span<const uint8_t> bytes);

}  // namespace xlsx
