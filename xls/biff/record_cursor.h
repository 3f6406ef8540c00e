// TRecordCursor: reads a record's data as one run of bytes over its CONTINUE
// chain. A read takes what is left of the current record and goes on in the
// next CONTINUE record; reading past the chain raises "Error reading record".
#pragma once

#include <cstddef>
#include <cstdint>

#include "xls/biff/base_record.h"

namespace xls {

class TRecordCursor {
 public:
  // Starts at `offset` in `record`; an offset beyond its data is refused.
  explicit TRecordCursor(const TBaseRecord& record, size_t offset = 0);

  void Read(void* out, size_t count);
  uint8_t ReadU8();
  uint16_t ReadU16();
  uint32_t ReadU32();
  void Skip(size_t count);

  const TBaseRecord& Record() const { return *record_; }
  size_t Offset() const { return offset_; }
  size_t LeftInRecord() const { return record_->Data.size() - offset_; }
  const uint8_t* Current() const { return record_->Data.data() + offset_; }
  // Moves to the start of the next CONTINUE record; false when there is none.
  bool NextRecord();

 private:
  // Makes at least one byte readable in the current record.
  void NeedBytes();

  const TBaseRecord* record_;
  size_t offset_;
};

}  // namespace xls
