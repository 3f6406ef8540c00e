#include "xls/biff/record_cursor.h"

#include <algorithm>
#include <cstring>

#include "xls/biff/biff_errors.h"

namespace xls {

TRecordCursor::TRecordCursor(const TBaseRecord& record, size_t offset)
    : record_(&record), offset_(offset) {
  if (offset > record.Data.size()) RaiseErrorReadingRecord();
}

bool TRecordCursor::NextRecord() {
  const TBaseRecord* next = record_->ContinueRecord();
  if (!next) return false;
  record_ = next;
  offset_ = 0;
  return true;
}

void TRecordCursor::NeedBytes() {
  // Empty CONTINUE records are passed over.
  while (offset_ >= record_->Data.size())
    if (!NextRecord()) RaiseErrorReadingRecord();
}

void TRecordCursor::Read(void* out, size_t count) {
  auto* bytes = static_cast<uint8_t*>(out);
  while (count > 0) {
    NeedBytes();
    size_t n = std::min(count, LeftInRecord());
    std::memcpy(bytes, Current(), n);
    bytes += n;
    offset_ += n;
    count -= n;
  }
}

void TRecordCursor::Skip(size_t count) {
  while (count > 0) {
    NeedBytes();
    size_t n = std::min(count, LeftInRecord());
    offset_ += n;
    count -= n;
  }
}

uint8_t TRecordCursor::ReadU8() {
  NeedBytes();
  return record_->Data[offset_++];
}

uint16_t TRecordCursor::ReadU16() {
  if (LeftInRecord() >= 2) {
    uint16_t value = GetU16(Current());
    offset_ += 2;
    return value;
  }
  uint8_t bytes[2];
  Read(bytes, 2);
  return GetU16(bytes);
}

uint32_t TRecordCursor::ReadU32() {
  if (LeftInRecord() >= 4) {
    uint32_t value = GetU32(Current());
    offset_ += 4;
    return value;
  }
  uint8_t bytes[4];
  Read(bytes, 4);
  return GetU32(bytes);
}

}  // namespace xls
