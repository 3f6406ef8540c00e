// Feeds arbitrary bytes to the delimited reader with both delimiters, with and
// without a progress callback, and writes what it read back out in both
// encodings. Checks the progress rules on the way.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/error.h"
#include "core/grid.h"
#include "text/delimited_reader.h"
#include "text/delimited_writer.h"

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
    text::EncodeCSV(grid, true);
    text::EncodeCSV(grid, false);
  }
  return 0;
}
