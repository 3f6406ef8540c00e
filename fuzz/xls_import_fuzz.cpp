// Imports arbitrary bytes, as the "Workbook" stream of a compound document,
// into a grid: sheet choice, sizes, formats, merged cells and pictures. A
// damaged stream may be refused with the engine's error, never read out of
// bounds, allocate without limit, hang or leave a grid that breaks its own
// rules (a merged area outside the grid).
#include <cstdint>
#include <vector>

#include "fuzz/imported_grid.h"
#include "xls/grid_excel_io.h"
#include "xls/ole2/ole2_builder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> document =
      xls::TOle2Builder::Flat({{u"Workbook", std::vector<uint8_t>(data, data + size)}})
          .Build()
          .Bytes;
  ImportAndCheckGrid([&](core::Grid& grid) { xls::TGridExcelIO(&grid).XLSImportBytes(document); });
  return 0;
}
