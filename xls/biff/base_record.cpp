/*
 * Manages the CONTINUE chain of a record. Each record owns only the next CONTINUE record, so
 * saving, sizing and copying all walk the chain one link at a time, starting from the record
 * itself. A copy is rebuilt link by link behind a fresh record of the copied class.
 */
#include "xls/biff/base_record.h"

#include "xls/biff/biff_errors.h"

namespace xls {

// The chain is freed link by link, so that a stream of many thousand
// CONTINUE records cannot exhaust the stack.
TBaseRecord::~TBaseRecord() {
  std::unique_ptr<TBaseRecord> next = std::move(Continue);
  while (next) next = std::move(next->Continue);
}

void TBaseRecord::AddContinue(std::unique_ptr<TBaseRecord> next) {
  // A record holds one direct link and the rest of the chain hangs off that link, so a further
  // CONTINUE must be added to the last record of the chain.
  if (Continue) RaiseSecondContinue();
  Continue = std::move(next);
}

void TBaseRecord::SaveToStream(TRecordWriter& writer) const {
  for (const TBaseRecord* r = this; r; r = r->Continue.get()) writer.WriteRecord(r->Id, r->Data);
}

int64_t TBaseRecord::TotalSize() const {
  int64_t size = 0;
  // Each record counts its 4-byte header plus its data: a record of 10 bytes with one CONTINUE of
  // 20 gives 14 + 24 = 38.
  for (const TBaseRecord* r = this; r; r = r->Continue.get())
    size += 4 + static_cast<int64_t>(r->Data.size());
  return size;
}

int64_t TBaseRecord::TotalSizeNoHeaders() const {
  int64_t size = 0;
  for (const TBaseRecord* r = this; r; r = r->Continue.get())
    size += static_cast<int64_t>(r->Data.size());
  return size;
}

void TBaseRecord::Attach(std::unique_ptr<TBaseRecord>) {
  // The base class takes no attached records; only overrides accept them.
  RaiseRecordsInvalid();
}

std::unique_ptr<TBaseRecord> TBaseRecord::DoCopyTo() const {
  auto copy = std::make_unique<TBaseRecord>(Id, Data);
  CopyContinueTo(*copy);
  return copy;
}

void TBaseRecord::CopyContinueTo(TBaseRecord& copy) const {
  // tail follows the copy's chain, so each new link goes behind the last one made and keeps the
  // source's order.
  TBaseRecord* tail = &copy;
  for (const TBaseRecord* r = Continue.get(); r; r = r->Continue.get()) {
    tail->Continue = std::make_unique<TBaseRecord>(r->Id, r->Data);
    tail = tail->Continue.get();
  }
}

// This override keeps the copy a TBaseRowColRecord; the base DoCopyTo would make a plain
// TBaseRecord.
std::unique_ptr<TBaseRecord> TBaseRowColRecord::DoCopyTo() const {
  auto copy = std::make_unique<TBaseRowColRecord>(Id, Data);
  CopyContinueTo(*copy);
  return copy;
}

}  // namespace xls
