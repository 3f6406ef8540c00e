// Test and bench helpers: a workbook loaded from an .xls file (or its bytes),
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

// From the file on disk, through a file stream, as the program opens it.
inline void LoadWorkbookFile(const std::string& path, TWorkbook& workbook) {
  TFileStream input(path, TFileStream::TMode::Read);
  TOle2File ole(input);
  ole.SelectStream(u"Workbook");
  workbook.LoadFromStream(ole);
}

// Into `out` on disk, beside the other streams of the file at `original`.
inline void SaveWorkbookFile(const std::string& original, const std::string& out,
                             TWorkbook& workbook) {
  TFileStream input(original, TFileStream::TMode::Read);
  TFileStream output(out, TFileStream::TMode::Create);
  TOle2File ole(input);
  ole.PrepareForWrite(output, u"Workbook");
  workbook.SaveToStream(ole, false);
  ole.Close();
  output.Flush();
}

// The workbook stream written to memory.
inline std::vector<uint8_t> SaveStream(TWorkbook& workbook) {
  std::vector<uint8_t> out;
  TRecordWriter writer([&](const uint8_t* p, size_t n) { out.insert(out.end(), p, p + n); });
  workbook.SaveToWriter(writer, false);
  return out;
}

}  // namespace xls::testing
