// Loads a workbook stream from arbitrary bytes, saves it to memory, and checks
// that the saved stream loads again and saves to the same bytes: a damaged
// stream may be refused with the layer's error, never read out of bounds,
// allocate without limit, hang or write a stream its own loader refuses.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/error.h"
#include "xls/model/workbook.h"

namespace {

std::vector<uint8_t> Save(xls::TWorkbook& workbook) {
  std::vector<uint8_t> out;
  xls::TRecordWriter writer([&](const uint8_t* p, size_t n) { out.insert(out.end(), p, p + n); });
  workbook.SaveToWriter(writer, false);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> saved;
  try {
    xls::TWorkbook workbook;
    workbook.LoadFromBytes({data, size});
    saved = Save(workbook);
  } catch (const core::EVarnelError&) {
    return 0;
  }
  xls::TWorkbook again;
  again.LoadFromBytes(saved);
  if (Save(again) != saved) std::abort();
  return 0;
}
