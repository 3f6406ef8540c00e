// TReferences: the workbook's external references — the SUPBOOK records,
// each with its EXTERNNAME records, the position of the workbook's own
// SUPBOOK, and the EXTERNSHEET entries (SUPBOOK index, first and last sheet)
// that formulas name sheets by.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "xls/biff/base_record.h"
#include "xls/biff/record_list.h"

namespace xls {

// A SUPBOOK record with the EXTERNNAME records that follow it in the file.
class TSupBookRecord : public TBaseRecord {
 public:
  using TBaseRecord::TBaseRecord;
  // The workbook's own SUPBOOK: 4 data bytes, 0x0401 at offset 2.
  bool IsLocal() const { return Data.size() == 4 && cells::GetU16(Data.data() + 2) == 0x0401; }
  void AddExternName(std::unique_ptr<TBaseRecord> name) { externNames_.Add(std::move(name)); }
  void SaveToStream(TRecordWriter& writer) const override;
  int64_t TotalSize() const override { return TBaseRecord::TotalSize() + externNames_.TotalSize(); }

 protected:
  std::unique_ptr<TBaseRecord> DoCopyTo() const override;

 private:
  TBaseRecordList externNames_;
};

struct TExternSheetEntry {
  uint16_t SupBook = 0;
  uint16_t FirstSheet = 0;
  uint16_t LastSheet = 0;
  bool operator==(const TExternSheetEntry&) const = default;
};

class TReferences {
 public:
  void Clear();
  void AddSupBook(std::unique_ptr<TSupBookRecord> supBook);
  // Attaches to the last SUPBOOK; none yet refuses the file.
  void AddExternName(std::unique_ptr<TBaseRecord> name);
  // Reads the entries of an EXTERNSHEET record (over its CONTINUE records).
  void LoadExternSheet(const TBaseRecord& record);
  // The EXTERNSHEET index of a sheet range of this workbook, adding the own
  // SUPBOOK (for sheetCount sheets) and the entry when they are missing.
  uint16_t AddSheet(uint16_t sheetCount, uint16_t firstSheet, uint16_t lastSheet);
  // Sheets inserted at position: the own SUPBOOK counts them, and the
  // entries of this workbook that name a sheet at or after position move
  // with it.
  void InsertSheets(uint16_t position, uint16_t count);

  int LocalSupBook() const { return localSupBook_; }
  const TSupBookRecord* SupBook(size_t index) const { return supBooks_[index]; }
  const std::vector<TExternSheetEntry>& ExternSheets() const { return externSheets_; }

  // SUPBOOK records with their EXTERNNAME records, then EXTERNSHEET.
  int64_t TotalSize() const;
  void SaveToStream(TRecordWriter& writer) const;

 private:
  int64_t ExternSheetSize() const;

  TRecordList<TSupBookRecord> supBooks_;
  int localSupBook_ = -1;
  std::vector<TExternSheetEntry> externSheets_;
};

}  // namespace xls
