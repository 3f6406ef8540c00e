// Loads a workbook stream from arbitrary bytes and adds a picture to every
// worksheet, whatever drawing group and sheet drawings it holds, then saves
// it: a drawing that cannot be extended is refused with an error, never
// patched out of bounds; the saved stream loads again and its pictures read.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "xls/testing/workbook_io.h"
#include "xls/model/sheet_drawing.h"
#include "xls/model/worksheet.h"

namespace {

const std::vector<uint8_t> Png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 1, 2, 3};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> saved;
  try {
    xls::TWorkbook workbook;
    workbook.LoadFromBytes({data, size});
    for (size_t s = 0; s < workbook.SheetCount(); ++s) {
      try {
        xls::AddImage(workbook, s, xls::TBlipType::Png, Png, {0, 1, 0, 1, 0, 3, 0, 4, 0});
      } catch (const core::EVarnelError&) {
      }
    }
    saved = xls::testing::SaveStream(workbook);
  } catch (const core::EVarnelError& e) {
    // A section whose size differs from the size it reported is our fault.
    if (std::string_view(e.what()).starts_with("Internal error")) std::abort();
    return 0;
  }
  xls::TWorkbook again;
  again.LoadFromBytes(saved);
  const std::vector<uint8_t> group = again.Globals().DrawingGroupBytes();
  for (size_t s = 0; s < again.SheetCount(); ++s)
    if (again.IsWorksheet(s))
      xls::ReadSheetPictures(group, static_cast<xls::TWorkSheet&>(again.Sheet(s)).DrawingBytes());
  return 0;
}
