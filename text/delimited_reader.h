// Reads delimited text (comma- or tab-separated, the grid's Delimiter) into the
// grid's data area. The file may be UTF-8 or UTF-16 with a byte-order mark, or
// UTF-8 or code page 932 without one. Failures raise core::EVarnelError.
//
// Records and fields as RFC 4180 has them: a field that begins with a double
// quote runs to its closing quote, across delimiters and line ends, with ""
// inside standing for one quote; a line break inside it (CR LF, LF or CR) is
// kept as CR LF; text between the closing quote and the next delimiter is kept
// after the quoted text. Any other field runs to the next delimiter or line end
// exactly as it stands, spaces and quotes included. A delimiter always starts
// one more field, also at the end of a line. Lines end at CR LF, LF or CR
// (LF CR is two line ends). A NUL is a character like any other.
//
// Files of earlier versions held a cell's line breaks as vertical tabs inside
// quotes: in a file whose quoted fields hold no line break, a vertical tab in a
// quoted field is read as CR LF; elsewhere it is itself.
#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

#include "core/grid.h"
#include "text/encoding.h"

namespace text {

// The most fields a line may have. A line of nothing but delimiters would
// otherwise cost the grid a column and the split a view for each byte (tens
// of bytes of memory per byte of the file); beyond this the file is refused:
// "Line N has more than 1048576 fields; at most 1048576 columns are read".
// The grid as a whole is capped by core::MaxGridCells: "Line N makes the grid
// R rows by C columns, more than the 33554432 cells this program opens".
inline constexpr size_t MaxDelimitedColumns = size_t{1} << 20;

// What the reading met that the user should know, with the line (from 1) of
// the file where it is: bytes that are no character of the file's encoding
// (read as U+FFFD; the first such line), or a quote that opens a field and is
// never closed (the text from it to the end of the file is that field, the
// file's last cell).
struct TReadWarning {
  enum class TKind { InvalidBytes, UnclosedQuote };
  TKind Kind;
  size_t Line;
  // The warning in English, naming the line.
  std::string Message() const;
  bool operator==(const TReadWarning&) const = default;
};

// What the file was and what its reading cost.
struct TDelimitedRead {
  TEncoding Encoding = TEncoding::Cp932;
  bool Marked = false;  // the file began with a byte-order mark
  std::vector<TReadWarning> Warnings;
  // Code units looked at (a unit looked at twice counts twice), and the most
  // units held at once outside the grid beyond the two blocks being read (a
  // record longer than a block): tests bound both by the file's size.
  size_t UnitsScanned = 0;
  size_t UnitsHeld = 0;
};

// Reads the whole file. maxRows <= 0 reads every record; a positive value
// stops after that many rows. A 0-byte file changes nothing; a file without a
// line (a byte-order mark alone) raises "File is empty" before anything
// changes.
TDelimitedRead LoadFromCSV(core::Grid& grid, const std::string& fileName, int maxRows = -1);

// The same on bytes read from the stream's position to its end.
TDelimitedRead LoadFromCSVStream(core::Grid& grid, std::istream& stream, int maxRows = -1);
// The same on bytes already in memory; they are released once decoded.
TDelimitedRead LoadFromCSVStream(core::Grid& grid, std::string bytes, int maxRows = -1);

}  // namespace text
