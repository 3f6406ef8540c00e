/*
 * Holds a LABELSST cell's text as a counted reference to an SST entry. AttachToSST takes a
 * reference on load, each copy takes another, and the destructor gives one back. The SST index on
 * disk is read only when attaching; saving writes the entry's index from the table's last save in
 * its place.
 */
#include "xls/model/label_sst_record.h"

#include <cstring>

#include "xls/biff/biff_errors.h"
#include "xls/biff/record_ids.h"

namespace xls {

TLabelSSTRecord::~TLabelSSTRecord() {
  if (table_ && pSSTEntry >= 0) table_->Release(pSSTEntry);
}

void TLabelSSTRecord::AttachToSST(TSST& table) {
  if (Data.size() < DataBytes) RaiseErrorReadingRecord();
  // The new reference is taken before the old one is released, so re-attaching to the same entry
  // keeps it referenced throughout.
  const int64_t entry = table.RefAt(cells::GetU32(Data.data() + 6));
  if (table_ && pSSTEntry >= 0) table_->Release(pSSTEntry);
  table_ = &table;
  pSSTEntry = entry;
}

std::u16string TLabelSSTRecord::AsString() const {
  return pSSTEntry >= 0 ? table_->GetText(pSSTEntry) : std::u16string();
}

TRichString TLabelSSTRecord::AsRichString() const {
  return pSSTEntry >= 0 ? table_->GetRichString(pSSTEntry) : TRichString();
}

void TLabelSSTRecord::SaveToStream(TRecordWriter& writer) const {
  if (pSSTEntry < 0) RaiseInternal("LABELSST without a string");
  uint8_t head[4 + DataBytes];
  cells::SetU16(head, Id);
  cells::SetU16(head + 2, DataSize());
  std::memcpy(head + 4, Data.data(), 6);
  cells::SetU32(head + 10, table_->SavedIndex(pSSTEntry));
  writer.Write(head, sizeof head);
  if (Data.size() > DataBytes) writer.Write(Data.data() + DataBytes, Data.size() - DataBytes);
  if (ContinueRecord()) ContinueRecord()->SaveToStream(writer);
}

std::unique_ptr<TBaseRecord> TLabelSSTRecord::DoCopyTo() const {
  auto copy = std::make_unique<TLabelSSTRecord>(Id, Data);
  CopyContinueTo(*copy);
  copy->table_ = table_;
  copy->pSSTEntry = pSSTEntry;
  if (table_ && pSSTEntry >= 0) table_->AddRef(pSSTEntry);
  return copy;
}

}  // namespace xls
