/*
 * Keeps the workbook's sheet entries: each BoundSheet record holds six fixed bytes and then the
 * sheet name as a string with a one-byte length. The name list holds every name in a set so that
 * duplicates raise, and it builds numbered names that are not yet taken. The bound sheet list
 * registers a record's name before it stores the record, so the records and the set stay in step.
 */
#include "xls/model/bound_sheets.h"

#include <cstdio>

#include "core/error.h"
#include "core/utf8.h"
#include "xls/biff/biff_errors.h"
#include "xls/biff/excel_string.h"
#include "xls/biff/record_cursor.h"
#include "xls/biff/record_ids.h"

namespace xls {

namespace {

// ValidSheetName cuts names to this many UTF-16 units.
constexpr size_t MaxSheetName = 31;
// The name starts after these fixed bytes; Create makes them zero, then sets the option flags.
constexpr size_t OfsName = 6;

}  // namespace

void CheckSheetIndex(size_t index, size_t count) {
  if (index < count) return;
  char text[128];
  // Index 5 with count 3 reads "between 0 and 2"; a count of 0 gives -1.
  std::snprintf(text, sizeof text, "Sheet number \"%zu\" invalid. Must be between 0 and %d", index,
                static_cast<int>(count) - 1);
  throw core::EVarnelError(text);
}

std::unique_ptr<TBoundSheetRecord> TBoundSheetRecord::Create(uint16_t optionFlags,
                                                             std::u16string_view name) {
  auto record = std::make_unique<TBoundSheetRecord>(rid::BoundSheet, std::vector<uint8_t>(OfsName));
  record->SetOptionFlags(optionFlags);
  record->SetSheetName(name);
  return record;
}

std::u16string TBoundSheetRecord::SheetName() const {
  TRecordCursor cursor(*this, OfsName);
  return TExcelString(1, cursor).GetValue();
}

void TBoundSheetRecord::SetSheetName(std::u16string_view name) {
  // Drops the old name so the new one is appended right after the fixed bytes.
  Data.resize(OfsName);
  EncodeRecordString(1, false, name, {}, Data);
}

std::unique_ptr<TBaseRecord> TBoundSheetRecord::DoCopyTo() const {
  auto copy = std::make_unique<TBoundSheetRecord>(Id, Data);
  CopyContinueTo(*copy);
  return copy;
}

void TSheetNameList::Add(const std::u16string& name) {
  if (!names_.insert(name).second)
    throw core::EVarnelError("Sheet name already exists: " + core::ToUtf8(name));
}

void TSheetNameList::Rename(const std::u16string& oldName, const std::u16string& newName) {
  if (oldName == newName) return;
  // Adding first means a clash raises before oldName is removed, so the set stays unchanged.
  Add(newName);
  names_.erase(oldName);
}

void TSheetNameList::Clear() {
  names_.clear();
  lastNumber_.clear();
}

std::u16string TSheetNameList::GetUniqueName(const std::u16string& name, bool alwaysNumbered) {
  if (!alwaysNumbered && !names_.contains(name)) return name;
  // The suffix counter is kept per base name: for "Data", with "Data1" taken, the first call
  // returns "Data2" and the next call tries "Data3".
  int& last = lastNumber_[name];
  std::u16string candidate;
  do {
    ++last;
    std::string digits = std::to_string(last);
    candidate = name + std::u16string(digits.begin(), digits.end());
  } while (names_.contains(candidate));
  return candidate;
}

void TBoundSheetList::Add(std::unique_ptr<TBoundSheetRecord> record) {
  // A duplicate name raises here, before the record is stored.
  names_.Add(record->SheetName());
  sheets_.Add(std::move(record));
}

void TBoundSheetList::Insert(size_t index, std::unique_ptr<TBoundSheetRecord> record) {
  names_.Add(record->SheetName());
  sheets_.Insert(index, std::move(record));
}

std::u16string TBoundSheetList::ValidSheetName(std::u16string_view name) {
  std::u16string valid(name.substr(0, MaxSheetName));
  for (char16_t& c : valid) {
    switch (c) {
      case u'/':
      case u'\\':
      case u'?':
      case u'[':
      case u']':
      case u'*':
        c = u'_';
        break;
      case u':':
        c = u'.';
        break;
      default:
        break;
    }
  }
  return valid;
}

void TBoundSheetList::SetSheetName(size_t index, std::u16string_view name) {
  const std::u16string valid = ValidSheetName(name);
  TBoundSheetRecord* record = sheets_[index];
  names_.Rename(record->SheetName(), valid);
  // The record's size change goes to the list's running total, for example when a longer name
  // grows it.
  const int64_t before = record->TotalSize();
  record->SetSheetName(valid);
  sheets_.AdjustTotalSize(record->TotalSize() - before);
}

void TBoundSheetList::Clear() {
  sheets_.Clear();
  names_.Clear();
}

}  // namespace xls
