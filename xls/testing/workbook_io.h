// Test and bench helpers: a workbook loaded from the bytes of an .xls file,
// and saved into a copy of the same compound document with the "Workbook"
// stream replaced.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xls/model/workbook.h"
#include "xls/ole2/ole2_file.h"
#include "xls/ole2/stream.h"

namespace xls::testing {

inline void LoadWorkbook(const std::vector<uint8_t>& file, TWorkbook& workbook) {
  TMemoryStream input(file);
  TOle2File ole(input);
  ole.SelectStream(u"Workbook");
  workbook.LoadFromStream(ole);
}

inline std::vector<uint8_t> SaveWorkbook(const std::vector<uint8_t>& file, TWorkbook& workbook) {
  TMemoryStream input(file), output;
  TOle2File ole(input);
  ole.PrepareForWrite(output, u"Workbook");
  workbook.SaveToStream(ole, false);
  ole.Close();
  return output.TakeBytes();
}

// The workbook stream written to memory.
inline std::vector<uint8_t> SaveStream(TWorkbook& workbook) {
  std::vector<uint8_t> out;
  TRecordWriter writer([&](const uint8_t* p, size_t n) { out.insert(out.end(), p, p + n); });
  workbook.SaveToWriter(writer, false);
  return out;
}

}  // namespace xls::testing
