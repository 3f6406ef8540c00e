/*
 * Keeps the SUPBOOK records, their EXTERNNAME records and the EXTERNSHEET entries. It writes them
 * as the SUPBOOK blocks, then one EXTERNSHEET split over CONTINUE records. EXTERNNAME records
 * attach to the SUPBOOK added last, so loading must feed records in file order. AddSheet and
 * InsertSheets edit the workbook's own SUPBOOK and the entries that point at it.
 */
#include "xls/model/references.h"

#include "xls/biff/biff_errors.h"
#include "xls/biff/record_cursor.h"
#include "xls/biff/record_ids.h"

namespace xls {

namespace {

constexpr size_t EntriesPerRecord = 1370;  // 8220 bytes
constexpr size_t EntryBytes = 6;

}  // namespace

void TSupBookRecord::SaveToStream(TRecordWriter& writer) const {
  TBaseRecord::SaveToStream(writer);
  externNames_.SaveToStream(writer);
}

std::unique_ptr<TBaseRecord> TSupBookRecord::DoCopyTo() const {
  auto copy = std::make_unique<TSupBookRecord>(Id, Data);
  CopyContinueTo(*copy);
  for (size_t i = 0; i < externNames_.Count(); ++i)
    copy->externNames_.Add(externNames_[i]->CopyTo());
  return copy;
}

void TReferences::Clear() {
  supBooks_.Clear();
  localSupBook_ = -1;
  externSheets_.clear();
}

void TReferences::AddSupBook(std::unique_ptr<TSupBookRecord> supBook) {
  // A later local SUPBOOK replaces the remembered position; that position is the SupBook index its
  // entries use.
  if (supBook->IsLocal()) localSupBook_ = static_cast<int>(supBooks_.Count());
  supBooks_.Add(std::move(supBook));
}

void TReferences::AddExternName(std::unique_ptr<TBaseRecord> name) {
  if (supBooks_.Count() == 0) RaiseRecordsInvalid();
  TSupBookRecord* last = supBooks_[supBooks_.Count() - 1];
  // The size is measured before the move leaves name null. The list's total grows by that size
  // because the SUPBOOK grew after it was added.
  const int64_t size = name->TotalSize();
  last->AddExternName(std::move(name));
  supBooks_.AdjustTotalSize(size);
}

void TReferences::LoadExternSheet(const TBaseRecord& record) {
  TRecordCursor cursor(record);
  const uint16_t count = cursor.ReadU16();
  // Entries are read one by one, so a count the data cannot hold ends in
  // "Error reading record" after at most the bytes there are.
  for (uint16_t i = 0; i < count; ++i) {
    TExternSheetEntry entry;
    entry.SupBook = cursor.ReadU16();
    entry.FirstSheet = cursor.ReadU16();
    entry.LastSheet = cursor.ReadU16();
    externSheets_.push_back(entry);
  }
}

uint16_t TReferences::AddSheet(uint16_t sheetCount, uint16_t firstSheet, uint16_t lastSheet) {
  if (localSupBook_ < 0) {
    std::vector<uint8_t> data(4);
    cells::SetU16(data.data(), sheetCount);
    // Bytes 2-3 make 0x0401, so IsLocal holds and AddSupBook records its position.
    data[2] = 0x01;
    data[3] = 0x04;
    AddSupBook(std::make_unique<TSupBookRecord>(rid::SupBook, std::move(data)));
  }
  const TExternSheetEntry wanted{static_cast<uint16_t>(localSupBook_), firstSheet, lastSheet};
  // A range that is already listed reuses its index instead of adding a duplicate.
  for (size_t i = 0; i < externSheets_.size(); ++i)
    if (externSheets_[i] == wanted) return static_cast<uint16_t>(i);
  externSheets_.push_back(wanted);
  return static_cast<uint16_t>(externSheets_.size() - 1);
}

int64_t TReferences::ExternSheetSize() const {
  const int64_t count = static_cast<int64_t>(externSheets_.size());
  if (count == 0) return 0;
  // 6 covers the first header and the count, and each CONTINUE adds 4. For example, 1371 entries
  // are 8226 bytes; 8225 / 8220 = 1 CONTINUE, so the total is 6 + 8226 + 4 = 8236.
  return 6 + EntryBytes * count + 4 * ((EntryBytes * count - 1) / (EntryBytes * EntriesPerRecord));
}

int64_t TReferences::TotalSize() const {
  return supBooks_.TotalSize() + ExternSheetSize();
}

void TReferences::InsertSheets(uint16_t position, uint16_t count) {
  if (localSupBook_ < 0) return;
  TSupBookRecord* own = supBooks_[static_cast<size_t>(localSupBook_)];
  cells::SetU16(own->Data.data(), static_cast<uint16_t>(cells::GetU16(own->Data.data()) + count));
  // 0xFFFE (the workbook) and 0xFFFF (a deleted sheet) name no sheet.
  auto shift = [&](uint16_t& sheet) {
    // Inserting 2 sheets at position 3 moves sheet 3 to 5 and leaves sheet 2 where it is.
    if (sheet >= position && sheet < 0xFFFE) sheet = static_cast<uint16_t>(sheet + count);
  };
  for (TExternSheetEntry& entry : externSheets_) {
    // Entries of other SUPBOOKs name other workbooks' sheets and stay unchanged.
    if (entry.SupBook != localSupBook_) continue;
    shift(entry.FirstSheet);
    shift(entry.LastSheet);
  }
}

void TReferences::SaveToStream(TRecordWriter& writer) const {
  supBooks_.SaveToStream(writer);
  if (externSheets_.empty()) return;
  // The first record holds the count and 1370 entries; CONTINUE records
  // hold 1370 entries each.
  std::vector<uint8_t> data;
  size_t next = 0;
  bool first = true;
  while (next < externSheets_.size()) {
    data.clear();
    // Only the first record carries the total count, ahead of its entries.
    if (first) {
      data.resize(2);
      cells::SetU16(data.data(), static_cast<uint16_t>(externSheets_.size()));
    }
    // Each record takes up to 1370 entries, the same split that ExternSheetSize counts.
    const size_t end = std::min(externSheets_.size(), next + EntriesPerRecord);
    for (; next < end; ++next) {
      uint8_t bytes[EntryBytes];
      cells::SetU16(bytes, externSheets_[next].SupBook);
      cells::SetU16(bytes + 2, externSheets_[next].FirstSheet);
      cells::SetU16(bytes + 4, externSheets_[next].LastSheet);
      data.insert(data.end(), bytes, bytes + EntryBytes);
    }
    writer.WriteRecord(first ? rid::ExternSheet : rid::Continue, data);
    first = false;
  }
}

}  // namespace xls
