/*
 * Gathers saved bytes in one BlockSize buffer and passes them to the sink as full blocks; flushed_
 * and used_ together give Position.
 */
#include "xls/biff/record_writer.h"

#include <algorithm>
#include <cstring>

#include "cells/coding.h"
#include "xls/biff/biff_errors.h"

namespace xls {

TRecordWriter::TRecordWriter(TSink sink) : sink_(std::move(sink)), buffer_(BlockSize) {}

void TRecordWriter::WriteLarge(const uint8_t* bytes, size_t count) {
  // With an empty buffer, a write of a block or more goes straight to the sink, without a copy.
  if (used_ == 0 && count >= BlockSize) {
    sink_(bytes, count);
    flushed_ += static_cast<int64_t>(count);
    return;
  }
  // Blocks go on full, so that a file sink can write them without copying.
  while (count > 0) {
    const size_t n = std::min(count, BlockSize - used_);
    std::memcpy(buffer_.data() + used_, bytes, n);
    used_ += n;
    bytes += n;
    count -= n;
    if (used_ == BlockSize) Flush();
  }
}

void TRecordWriter::RefuseRecord() {
  RaiseInternal("record data over 65535 bytes");
}

void TRecordWriter::Flush() {
  // With nothing buffered, the sink is never called.
  if (used_ == 0) return;
  sink_(buffer_.data(), used_);
  flushed_ += static_cast<int64_t>(used_);
  used_ = 0;
}

}  // namespace xls
