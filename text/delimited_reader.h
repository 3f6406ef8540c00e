// Reads delimited text (comma- or tab-separated, the grid's Delimiter) into the
// grid's data area. The file may be UTF-8 or UTF-16 with a byte-order mark, or
// code page 932 without one. Failures raise core::EVarnelError.
#pragma once

#include <cstddef>
#include <istream>
#include <string>

#include "core/grid.h"

namespace text {

// Reads the whole file. maxRows <= 0 reads every line; a positive value stops
// after that many lines. A 0-byte file changes nothing; a file without a line
// raises "File is empty" before anything changes.
// The most fields a line may have. A line of nothing but delimiters would
// otherwise cost the grid a column and the split a view for each byte (tens
// of bytes of memory per byte of the file); beyond this the file is refused:
// "Line N has more than 1048576 fields; at most 1048576 columns are read".
inline constexpr size_t MaxDelimitedColumns = size_t{1} << 20;

void LoadFromCSV(core::Grid& grid, const std::string& fileName, int maxRows = -1);

// The same on bytes read from the stream's position to its end.
void LoadFromCSVStream(core::Grid& grid, std::istream& stream, int maxRows = -1);
// The same on bytes already in memory; they are released once decoded.
void LoadFromCSVStream(core::Grid& grid, std::string bytes, int maxRows = -1);

}  // namespace text
