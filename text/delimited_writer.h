// Writes the grid's data area as delimited text in the form the reader takes
// back (and every other program that reads RFC 4180): UTF-8 when unicode is
// true, with a byte-order mark unless mark is false, code page 932 otherwise;
// CR LF after every line. Failures raise core::EVarnelError.
#pragma once

#include <string>

#include "core/grid.h"

namespace text {

// Replaces the file only once the new content is completely on disk: a failure
// leaves any previous file as it was. The progress reaches 100 before the file
// takes the new content.
void SaveToCSV(const core::Grid& grid, const std::string& fileName, bool unicode,
               bool mark = true);

// The file's bytes as SaveToCSV writes them.
std::string EncodeCSV(const core::Grid& grid, bool unicode, bool mark = true);

// The characters of the cells SaveToCSV writes that code page 932 cannot
// hold as they are (they become "?" or a look-alike), and the first cell that
// holds one, row by row: Row and Col are 0 when there is none.
struct TCp932Changes {
  size_t Count = 0;
  int Row = 0, Col = 0;
};
TCp932Changes FindCp932Changes(const core::Grid& grid);

}  // namespace text
