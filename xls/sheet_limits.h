// The size of an Excel 97-2003 worksheet and of the texts its cells hold: the
// one place every layer of the .xls engine takes these limits from.
#pragma once

#include <cstddef>

namespace xls {

// The last row and column, 0-based as the file counts them.
inline constexpr int MaxRow = 65535;
inline constexpr int MaxColumn = 255;
// How many rows and columns a sheet holds (also the last 1-based ones).
inline constexpr int SheetRows = MaxRow + 1;
inline constexpr int SheetColumns = MaxColumn + 1;
// The longest text a cell or a comment holds, in UTF-16 code units.
inline constexpr size_t MaxTextLength = 32767;

}  // namespace xls
