/*
 * Keeps the list's total size in step with its records: each add, insert and extract changes
 * totalSize_ by the record's TotalSize at that moment.
 */
#include "xls/biff/record_list.h"

namespace xls {

void TBaseRecordList::Add(std::unique_ptr<TBaseRecord> record) {
  totalSize_ += record->TotalSize();
  items_.push_back(std::move(record));
}

void TBaseRecordList::Insert(size_t index, std::unique_ptr<TBaseRecord> record) {
  totalSize_ += record->TotalSize();
  items_.insert(items_.begin() + static_cast<ptrdiff_t>(index), std::move(record));
}

std::unique_ptr<TBaseRecord> TBaseRecordList::Extract(size_t index) {
  std::unique_ptr<TBaseRecord> record = std::move(items_[index]);
  items_.erase(items_.begin() + static_cast<ptrdiff_t>(index));
  // The size is taken at removal, so a record resized in place must have been reported with
  // AdjustTotalSize for the total to match what remains.
  totalSize_ -= record->TotalSize();
  return record;
}

void TBaseRecordList::Clear() {
  // Clearing frees every record, so the total is reset to zero with it.
  items_.clear();
  totalSize_ = 0;
}

void TBaseRecordList::SaveToStream(TRecordWriter& writer) const {
  for (const auto& record : items_) record->SaveToStream(writer);
}

}  // namespace xls
