// What the two workbook formats fix and the program relies on, each named once
// with the reason it is what it is: the sizes of a sheet and of a cell's text,
// the units sizes are stored in, the date systems and the largest picture a
// cell is given. Readers, writers and the grid import all take them from here.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/grid_limits.h"

namespace cells {

// --- Sheet sizes: how many rows and columns a sheet holds (the last 1-based
// row or column has the same number).

// Excel 97-2003 (BIFF8): a row index is a 16-bit field, a column index 8 bits.
inline constexpr int XlsRows = 65536;
inline constexpr int XlsColumns = 256;
// Excel 2007 and later: the limits the format's readers (Excel included) hold
// to; a reference beyond them names no cell.
inline constexpr int XlsxRows = 1048576;
inline constexpr int XlsxColumns = 16384;

// The longest text a cell (or a comment) holds in either format, in UTF-16
// code units: Excel's own limit, which BIFF8 writes as a 15-bit length.
inline constexpr size_t MaxCellText = 32767;

// The most cells (rows by columns of the used area) an opened sheet gives
// the grid: the grid's own cap (core/grid_limits.h), a few hundred MiB of grid
// at most. It guards memory, since one far cell reference in an .xlsx sheet
// would otherwise ask for billions. An .xls sheet (2^24 cells at most) never
// reaches it.
inline constexpr int64_t MaxImportedCells = core::MaxGridCells;

// --- Units. A sheet stores row heights in twips and column widths in 1/256 of
// a character; the grid counts pixels at 96 dpi.

// A pixel of row height is 15 twips (1440 twips an inch, 96 pixels an inch);
// .xlsx writes heights in points, 20 twips each.
inline constexpr double TwipsPerPixel = 15;
inline constexpr double TwipsPerPoint = 20;
// A pixel of column width is 256/7 width units: a character (the default
// font's digit) is 7 pixels wide, and a width unit is 1/256 of a character.
inline constexpr double PixelsPerCharacter = 7;
inline constexpr double WidthUnitsPerCharacter = 256;
inline constexpr double WidthUnitsPerPixel = WidthUnitsPerCharacter / PixelsPerCharacter;
// Drawing positions and extents of .xlsx are in EMU, 914400 an inch: 9525 a
// pixel at 96 dpi.
inline constexpr double EmuPerPixel = 9525;

// Pixel sizes worked out from a sheet's units are rounded to the nearest
// integer, halves to even, as the sheet's own program shows them.
inline int Nearest(double x) {
  return static_cast<int>(std::nearbyint(x));
}

// --- Dates. A date is a day number with the time of day as fraction.

// A 1904 workbook counts its days from 1 January 1904, day 1462 of the 1900
// count, which every date is rendered and typed in.
inline constexpr double Days1900To1904 = 1462;
// 1 January 1970, the civil calendar's epoch, is day 25569 of the 1900 count
// (which holds a 29 February 1900 that never was).
inline constexpr long long DayOf1970 = 25569;

// --- Pictures. Both guard memory: a decoder handed more could allocate
// gigabytes for a file of a few bytes, so neither reader keeps a larger
// picture nor the window decodes one.
inline constexpr int MaxPictureSide = 16384;
inline constexpr uint64_t MaxPictureBytes = uint64_t{256} << 20;

// --- Package parts. What an .xlsx part may inflate to, checked before
// inflating: it guards memory against a small zip that inflates to gigabytes.
// The sheet and its shared strings may be as large as a sheet of
// MaxImportedCells needs; the other parts are small.
inline constexpr uint64_t MaxSheetPartBytes = uint64_t{1} << 30;
inline constexpr uint64_t MaxSmallPartBytes = uint64_t{64} << 20;

}  // namespace cells
