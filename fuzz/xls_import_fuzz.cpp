// Imports arbitrary bytes, as the "Workbook" stream of a compound document,
// into a grid: sheet choice, sizes, formats, merged cells and pictures. A
// damaged stream may be refused with the engine's error, never read out of
// bounds, allocate without limit, hang or leave a grid that breaks its own
// rules (a merged area outside the grid).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/error.h"
#include "core/grid.h"
#include "xls/grid_excel_io.h"
#include "xls/ole2/ole2_builder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> document =
      xls::TOle2Builder::Flat({{u"Workbook", std::vector<uint8_t>(data, data + size)}})
          .Build()
          .Bytes;
  core::Grid grid;
  grid.Clear();
  grid.SetColCount(2);
  try {
    xls::TGridExcelIO(&grid).XLSImportBytes(document);
  } catch (const core::EVarnelError&) {
  }
  for (const core::TGridRect& area : grid.MergedAreas())
    if (area.Left < 1 || area.Top < 1 || area.Right >= grid.ColCount() ||
        area.Bottom >= grid.RowCount())
      std::abort();
  return 0;
}
