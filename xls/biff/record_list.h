// Record lists own their records and keep the running total of the records'
// TotalSize, so that the sizes a save needs for the sheet offsets cost no walk
// over every record. A record resized in place is reported with
// AdjustTotalSize.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "xls/biff/base_record.h"

namespace xls {

class TBaseRecordList {
 public:
  TBaseRecordList() = default;
  TBaseRecordList(const TBaseRecordList&) = delete;
  TBaseRecordList& operator=(const TBaseRecordList&) = delete;
  virtual ~TBaseRecordList() = default;

  size_t Count() const { return items_.size(); }
  TBaseRecord* operator[](size_t index) const { return items_[index].get(); }
  void Add(std::unique_ptr<TBaseRecord> record);
  void Insert(size_t index, std::unique_ptr<TBaseRecord> record);
  // Removes a record and hands it to the caller.
  std::unique_ptr<TBaseRecord> Extract(size_t index);
  void Delete(size_t index) { Extract(index); }
  void Clear();

  int64_t TotalSize() const { return totalSize_; }
  void AdjustTotalSize(int64_t delta) { totalSize_ += delta; }
  void SaveToStream(TRecordWriter& writer) const;

 private:
  std::vector<std::unique_ptr<TBaseRecord>> items_;
  int64_t totalSize_ = 0;
};

// A list whose records are all of class T.
template <class T>
class TRecordList : public TBaseRecordList {
 public:
  T* operator[](size_t index) const { return static_cast<T*>(TBaseRecordList::operator[](index)); }
  void Add(std::unique_ptr<T> record) { TBaseRecordList::Add(std::move(record)); }
};

}  // namespace xls
