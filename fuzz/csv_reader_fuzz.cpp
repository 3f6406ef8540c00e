// Feeds arbitrary bytes to the delimited reader with both delimiters, with and
// without a progress callback, and writes what it read back out in both
// encodings. Checks the progress rules on the way, and that what was read,
// written as UTF-8 and read again, is the same grid (unless a cell holds a
// vertical tab, which an earlier version's form may turn into a line break,
// or a lone surrogate, which UTF-8 cannot hold).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/error.h"
#include "core/grid.h"
#include "core/testing/grid_cells.h"
#include "text/delimited_reader.h"
#include "text/delimited_writer.h"

namespace {

bool TravelsAsUtf8(const core::Grid& grid) {
  for (int r = 1; r < grid.RowCount(); ++r)
    for (int c = 1; c < grid.ColCount(); ++c)
      for (const char16_t ch : grid.Cell(c, r))
        if (ch == u'\v' || (ch >= 0xD800 && ch <= 0xDFFF)) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (const char16_t delimiter : {u',', u'\t'}) {
    core::Grid grid;
    grid.Clear();
    grid.SetColCount(2);
    grid.Delimiter = delimiter;
    int calls = 0, last = -1;
    if (delimiter == u',') {
      grid.OnFileProgress = [&](int progress) {
        if (progress <= last || progress > 100 || ++calls > 101) std::abort();
        last = progress;
      };
    }
    try {
      text::LoadFromCSVStream(grid, bytes, size % 7 == 0 ? 3 : -1);
    } catch (const core::EVarnelError&) {
      continue;
    }
    if (grid.RowCount() < 1 || grid.ColCount() < 2) std::abort();
    if (delimiter == u',' && size % 7 != 0 && last != 100) std::abort();
    grid.OnFileProgress = nullptr;
    const std::string utf8 = text::EncodeCSV(grid, true);
    text::EncodeCSV(grid, false);
    if (grid.RowCount() < 2 || !TravelsAsUtf8(grid)) continue;
    core::Grid back;
    back.Clear();
    back.SetColCount(2);
    back.Delimiter = delimiter;
    text::LoadFromCSVStream(back, utf8);
    if (core::testing::DataCells(back) != core::testing::DataCells(grid)) std::abort();
  }
  return 0;
}
