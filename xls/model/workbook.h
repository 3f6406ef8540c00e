// TWorkbook: a "Workbook" stream in memory — the globals section and the
// sheet sections in stream order — loaded record by record and written back
// in one sequential pass, with the sheet offsets computed from sizes before
// anything is written.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "xls/biff/record_writer.h"
#include "xls/model/sheet.h"
#include "xls/model/workbook_globals.h"
#include "xls/ole2/ole2_file.h"

namespace xls {

class TWorkbook {
 public:
  // Loads the container's selected stream.
  void LoadFromStream(TOle2File& container);
  // Loads a workbook stream held in memory.
  void LoadFromBytes(std::span<const uint8_t> stream);
  // Writes the stream into a container in write mode.
  void SaveToStream(TOle2File& container, bool needsRecalc);
  void SaveToWriter(TRecordWriter& writer, bool needsRecalc);

  TWorkbookGlobals& Globals() { return FGlobals; }
  size_t SheetCount() const { return FSheets.size(); }
  TSheet& Sheet(size_t index) const;
  bool IsWorksheet(size_t index) const { return Sheet(index).IsWorksheet(); }
  size_t GetActiveSheet() const { return FGlobals.ActiveSheet(); }
  // Selects sheet index alone and makes it the active one.
  void SetActiveSheet(size_t index);
  // Inserts count empty worksheets before sheet `before` (SheetCount()
  // appends), each loaded from `section` — the records of an empty worksheet
  // from its BOF to its EOF — not selected, and named "SheetN".
  void InsertEmptySheets(size_t before, size_t count, std::span<const uint8_t> section);

 private:
  void Clear();
  // Gives every sheet of a macro workbook a code name.
  void FixCodeNames();
  // Computes and stores the sheet offsets; returns each section's size.
  std::vector<int64_t> FixOffsets(bool needsRecalc);
  void FixVisibleSheets();
  // Readies the model for writing; returns each section's size.
  std::vector<int64_t> PrepareSave(bool needsRecalc);
  // Writes the sections, checking each against its size.
  void WriteSections(TRecordWriter& writer, const std::vector<int64_t>& sizes);

  // The globals own the shared strings the sheets' cells refer to, so they
  // are declared first and outlive the sheets.
  TWorkbookGlobals FGlobals;
  std::vector<std::unique_ptr<TSheet>> FSheets;
};

}  // namespace xls
