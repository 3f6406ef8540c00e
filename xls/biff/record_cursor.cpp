/*
 * Reads across a CONTINUE chain in either of two forms. One is a loaded record whose
 * ContinueRecord links are followed; the other is raw stream bytes in continues_, parsed header by
 * header. NextRecord is the only place that changes the current record. Read, Skip and ReadU8 go
 * through NeedBytes, so they never read at the end of a record.
 */
#include "xls/biff/record_cursor.h"

#include <algorithm>
#include <cstring>

#include "xls/biff/biff_errors.h"

namespace xls {

TRecordCursor::TRecordCursor(const TBaseRecord& record, size_t offset)
    : data_(record.Data), offset_(offset), record_(&record) {
  if (offset > record.Data.size()) RaiseErrorReadingRecord();
}

bool TRecordCursor::NextRecord() {
  if (record_) {
    const TBaseRecord* next = record_->ContinueRecord();
    if (!next) return false;
    record_ = next;
    data_ = next->Data;
  } else {
    // The reader has checked that each header's size lies within the stream.
    if (continues_.size() < 4) return false;
    // Each header is an id u16 then a size u16, and the size at offset 2 gives the data bytes
    // after the 4-byte header.
    const size_t size = cells::GetU16(continues_.data() + 2);
    data_ = continues_.subspan(4, size);
    continues_ = continues_.subspan(4 + size);
  }
  offset_ = 0;
  return true;
}

size_t TRecordCursor::LeftInChain() const {
  size_t left = LeftInRecord();
  if (record_) {
    for (const TBaseRecord* next = record_->ContinueRecord(); next; next = next->ContinueRecord())
      left += next->Data.size();
  } else {
    // The headers are walked without being consumed, adding up each record's size.
    for (size_t at = 0; at + 4 <= continues_.size();
         at += 4 + cells::GetU16(continues_.data() + at + 2))
      left += cells::GetU16(continues_.data() + at + 2);
  }
  return left;
}

void TRecordCursor::NeedBytes() {
  // Empty CONTINUE records are passed over.
  while (offset_ >= data_.size())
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
  // NeedBytes has made offset_ lie within data_, so this index is in range.
  return data_[offset_++];
}

uint16_t TRecordCursor::ReadU16() {
  // This is the fast path when both bytes lie in this record. Otherwise Read splits the value
  // across the boundary, with the low byte at a record's end and the high byte at the next
  // record's start.
  if (LeftInRecord() >= 2) {
    uint16_t value = cells::GetU16(Current());
    offset_ += 2;
    return value;
  }
  uint8_t bytes[2];
  Read(bytes, 2);
  return cells::GetU16(bytes);
}

uint32_t TRecordCursor::ReadU32() {
  if (LeftInRecord() >= 4) {
    uint32_t value = cells::GetU32(Current());
    offset_ += 4;
    return value;
  }
  uint8_t bytes[4];
  Read(bytes, 4);
  return cells::GetU32(bytes);
}

}  // namespace xls
