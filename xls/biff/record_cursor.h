// TRecordCursor: reads a record's data as one run of bytes over its CONTINUE
// chain. A read takes what is left of the current record and goes on in the
// next CONTINUE record; reading past the chain raises "Error reading record".
// The chain is a loaded record's, or one still lying in the stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "xls/biff/base_record.h"

namespace xls {

class TRecordCursor {
 public:
  // Starts at `offset` in `record`; an offset beyond its data is refused.
  explicit TRecordCursor(const TBaseRecord& record, size_t offset = 0);
  // A record in the stream: its data, then `continues`, the CONTINUE records
  // that follow it with their headers (as TRecordReader::ReadInPlace finds them).
  TRecordCursor(std::span<const uint8_t> data, std::span<const uint8_t> continues)
      : data_(data), offset_(0), continues_(continues) {}

  void Read(void* out, size_t count);
  uint8_t ReadU8();
  uint16_t ReadU16();
  uint32_t ReadU32();
  void Skip(size_t count);

  size_t Offset() const { return offset_; }
  size_t LeftInRecord() const { return data_.size() - offset_; }
  // What is left of the whole chain.
  size_t LeftInChain() const;
  const uint8_t* Current() const { return data_.data() + offset_; }
  // Moves to the start of the next CONTINUE record; false when there is none.
  bool NextRecord();

 private:
  // Makes at least one byte readable in the current record.
  void NeedBytes();

  std::span<const uint8_t> data_;  // the current record's
  size_t offset_;
  const TBaseRecord* record_ = nullptr;  // the current record of a loaded chain
  std::span<const uint8_t> continues_;   // the rest of a chain in the stream
};

}  // namespace xls
