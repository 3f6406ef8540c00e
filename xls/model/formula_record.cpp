/*
 * Gives FORMULA and HLINK records the records that follow them. Attach puts each one into a slot
 * that holds one record, and SaveToStream, TotalSize and DoCopyTo visit the same slots in the same
 * order, so the size counted matches what is written.
 */
#include "xls/model/formula_record.h"

#include "xls/biff/biff_errors.h"
#include "xls/biff/record_ids.h"
#include "xls/model/formula_value.h"

namespace xls {

namespace {

// A filled slot means a second record of that kind has arrived, and that refuses the file.
void TakeOnce(std::unique_ptr<TBaseRecord>& slot, std::unique_ptr<TBaseRecord> record) {
  if (slot) RaiseRecordsInvalid();
  slot = std::move(record);
}

}  // namespace

void TFormulaRecord::Attach(std::unique_ptr<TBaseRecord> record) {
  // Any record id other than ARRAY goes to the TABLE slot.
  std::unique_ptr<TBaseRecord>& slot = record->Id == rid::Array ? array_ : table_;
  TakeOnce(slot, std::move(record));
}

TCellVariant TFormulaRecord::GetValue() const {
  return FormulaResult(Data, cachedText_);
}

void TFormulaRecord::ResetResult() {
  ResetFormulaResult(Data);
  cachedText_.clear();
}

void TFormulaRecord::SaveToStream(TRecordWriter& writer) const {
  TBaseRecord::SaveToStream(writer);
  if (array_) array_->SaveToStream(writer);
  if (table_) table_->SaveToStream(writer);
  // Only a text result with a non-empty cached text gets a STRING record, and TotalSize applies
  // the same test.
  if (FormulaHasTextResult(Data) && !cachedText_.empty()) WriteStringRecord(writer, cachedText_);
}

int64_t TFormulaRecord::TotalSize() const {
  return TBaseRecord::TotalSize() + (array_ ? array_->TotalSize() : 0) +
         (table_ ? table_->TotalSize() : 0) +
         (FormulaHasTextResult(Data) && !cachedText_.empty() ? StringRecordSize(cachedText_) : 0);
}

std::unique_ptr<TBaseRecord> TFormulaRecord::DoCopyTo() const {
  auto copy = std::make_unique<TFormulaRecord>(Id, Data);
  CopyContinueTo(*copy);
  // CopyTo gives the copy its own attached records, so two formulas never share an ARRAY or TABLE
  // record.
  if (array_) copy->array_ = array_->CopyTo();
  if (table_) copy->table_ = table_->CopyTo();
  copy->cachedText_ = cachedText_;
  return copy;
}

void THLinkRecord::Attach(std::unique_ptr<TBaseRecord> record) {
  TakeOnce(tooltip_, std::move(record));
}

void THLinkRecord::SaveToStream(TRecordWriter& writer) const {
  TBaseRecord::SaveToStream(writer);
  if (tooltip_) tooltip_->SaveToStream(writer);
}

int64_t THLinkRecord::TotalSize() const {
  return TBaseRecord::TotalSize() + (tooltip_ ? tooltip_->TotalSize() : 0);
}

std::unique_ptr<TBaseRecord> THLinkRecord::DoCopyTo() const {
  auto copy = std::make_unique<THLinkRecord>(Id, Data);
  CopyContinueTo(*copy);
  if (tooltip_) copy->tooltip_ = tooltip_->CopyTo();
  return copy;
}

}  // namespace xls
