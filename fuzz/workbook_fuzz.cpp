// Loads a workbook stream from arbitrary bytes, reads every cell of every
// worksheet with its cell format, saves it to memory, and checks that the
// saved stream loads again and saves to the same bytes: a damaged
// stream may be refused with the layer's error, never read out of bounds,
// allocate without limit, hang or write a stream its own loader refuses.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/error.h"
#include "xls/testing/workbook_io.h"
#include "xls/model/workbook.h"
#include "xls/model/worksheet.h"

namespace {

// Every cell value with its runs, its XF as a cell format, merged bounds.
void ReadEveryCell(xls::TWorkbook& workbook) {
  xls::TWorkbookGlobals& globals = workbook.Globals();
  std::vector<xls::TRTFRun> runs;
  for (size_t s = 0; s < workbook.SheetCount(); ++s) {
    if (!workbook.IsWorksheet(s)) continue;
    auto& sheet = static_cast<xls::TWorkSheet&>(workbook.Sheet(s));
    const xls::TCellList& cells = sheet.Cells();
    for (size_t r = 0; r < cells.RowCount(); ++r) {
      for (const xls::TCell& cell : cells.Row(r)) {
        const uint16_t column = cell.Column;
        const xls::TXlsCellValue value = cells.GetValueX2(static_cast<int64_t>(r), column, &runs);
        if (static_cast<size_t>(value.XF) < globals.XF().Count())
          xls::XFToFormat(*globals.XF()[value.XF], globals.Fonts(), globals.Formats());
        sheet.GetCellMergedBounds(static_cast<int>(r), column);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> saved;
  try {
    xls::TWorkbook workbook;
    workbook.LoadFromBytes({data, size});
    ReadEveryCell(workbook);
    saved = xls::testing::SaveStream(workbook);
  } catch (const core::EVarnelError&) {
    return 0;
  }
  xls::TWorkbook again;
  again.LoadFromBytes(saved);
  if (xls::testing::SaveStream(again) != saved) std::abort();
  return 0;
}
