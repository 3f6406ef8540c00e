#include "xls/model/label_sst_record.h"

#include <cstring>

#include "xls/biff/biff_errors.h"
#include "xls/biff/record_ids.h"

namespace xls {

TLabelSSTRecord::~TLabelSSTRecord() {
  if (table_ && pSSTEntry >= 0) table_->Release(pSSTEntry);
}

std::unique_ptr<TLabelSSTRecord> TLabelSSTRecord::CreateFromData(uint16_t row, uint16_t column,
                                                                 uint16_t xf, TSST& table) {
  auto record = std::make_unique<TLabelSSTRecord>(rid::LabelSst, std::vector<uint8_t>(DataBytes));
  record->SetRow(row);
  record->SetColumn(column);
  record->SetXF(xf);
  record->table_ = &table;
  return record;
}

void TLabelSSTRecord::AttachToSST(TSST& table) {
  if (Data.size() < DataBytes) RaiseErrorReadingRecord();
  const int64_t entry = table.RefAt(GetU32(Data.data() + 6));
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

void TLabelSSTRecord::SetAsRichString(std::u16string_view text, std::span<const TRTFRun> runs) {
  const int64_t entry = table_->AddString(text, runs);
  if (pSSTEntry >= 0) table_->Release(pSSTEntry);
  pSSTEntry = entry;
}

void TLabelSSTRecord::SaveToStream(TRecordWriter& writer) const {
  if (pSSTEntry < 0) RaiseInternal("LABELSST without a string");
  uint8_t head[4 + DataBytes];
  SetU16(head, Id);
  SetU16(head + 2, DataSize());
  std::memcpy(head + 4, Data.data(), 6);
  SetU32(head + 10, table_->SavedIndex(pSSTEntry));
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
