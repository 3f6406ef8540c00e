// The workbook's sheet list as the globals hold it: one BOUNDSHEET record per
// sheet (stream offset of the sheet's BOF u32 at 0, option flags u16 at 4 —
// bits 0-1 visibility, high byte sheet type —, the name at 6 as a string with
// a 1-byte count), and the names kept sorted for look-up.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "xls/biff/base_record.h"
#include "xls/biff/record_list.h"

namespace xls {

// Raises "Sheet number "%d" invalid. Must be between %d and %d" unless index < count.
void CheckSheetIndex(size_t index, size_t count);

enum TSheetVisible : uint8_t { Visible = 0, Hidden = 1, VeryHidden = 2 };

class TBoundSheetRecord : public TBaseRecord {
 public:
  using TBaseRecord::TBaseRecord;
  // A record for a new sheet: offset 0, the given flags and name.
  static std::unique_ptr<TBoundSheetRecord> Create(uint16_t optionFlags, std::u16string_view name);

  uint32_t Offset() const { return cells::GetU32(Data.data()); }
  void SetOffset(uint32_t offset) { cells::SetU32(Data.data(), offset); }
  uint16_t OptionFlags() const { return cells::GetU16(Data.data() + 4); }
  void SetOptionFlags(uint16_t flags) { cells::SetU16(Data.data() + 4, flags); }
  // The name; a name beyond the record's data raises "Error reading record".
  std::u16string SheetName() const;
  // Rewrites the name (compressed when every character is below 256).
  void SetSheetName(std::u16string_view name);

 protected:
  std::unique_ptr<TBaseRecord> DoCopyTo() const override;
};

// The sheet names, sorted by length, then by UTF-16 code units, compared exactly.
class TSheetNameList {
 public:
  // Raises "Sheet name already exists: %s" for a name already present.
  void Add(const std::u16string& name);
  void Rename(const std::u16string& oldName, const std::u16string& newName);
  void Clear();
  // A name for an inserted sheet: the name itself when free (unless
  // alwaysNumbered), else the name followed by the next number after the last
  // one given to that name that is not taken.
  std::u16string GetUniqueName(const std::u16string& name, bool alwaysNumbered = false);

 private:
  struct TOrder {
    bool operator()(const std::u16string& a, const std::u16string& b) const {
      return a.size() != b.size() ? a.size() < b.size() : a < b;
    }
  };
  std::set<std::u16string, TOrder> names_;
  std::map<std::u16string, int> lastNumber_;
};

class TBoundSheetList {
 public:
  size_t Count() const { return sheets_.Count(); }
  TBoundSheetRecord* operator[](size_t index) const { return sheets_[index]; }
  // Appends a sheet's record, its name to the name list.
  void Add(std::unique_ptr<TBoundSheetRecord> record);
  void Insert(size_t index, std::unique_ptr<TBoundSheetRecord> record);
  // Renames a sheet after making the name valid: at most 31 characters,
  // each of / \ ? [ ] * becomes _ and : becomes ".".
  void SetSheetName(size_t index, std::u16string_view name);
  static std::u16string ValidSheetName(std::u16string_view name);
  TSheetNameList& SheetNames() { return names_; }
  void Clear();
  int64_t TotalSize() const { return sheets_.TotalSize(); }
  void SaveToStream(TRecordWriter& writer) const { sheets_.SaveToStream(writer); }

 private:
  TRecordList<TBoundSheetRecord> sheets_;
  TSheetNameList names_;
};

}  // namespace xls
