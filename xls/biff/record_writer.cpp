#include "xls/biff/record_writer.h"

#include <algorithm>
#include <cstring>

#include "xls/biff/biff_errors.h"
#include "xls/coding.h"

namespace xls {

TRecordWriter::TRecordWriter(TSink sink) : sink_(std::move(sink)) {
  buffer_.reserve(BlockSize);
}

void TRecordWriter::Write(const void* data, size_t count) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  if (buffer_.empty() && count >= BlockSize) {
    sink_(bytes, count);
    flushed_ += static_cast<int64_t>(count);
    return;
  }
  // Blocks go on full, so that a file sink can write them without copying.
  while (count > 0) {
    const size_t n = std::min(count, BlockSize - buffer_.size());
    buffer_.insert(buffer_.end(), bytes, bytes + n);
    bytes += n;
    count -= n;
    if (buffer_.size() == BlockSize) Flush();
  }
}

void TRecordWriter::WriteU16(uint16_t value) {
  uint8_t bytes[2];
  SetU16(bytes, value);
  Write(bytes, 2);
}

void TRecordWriter::WriteU32(uint32_t value) {
  uint8_t bytes[4];
  SetU32(bytes, value);
  Write(bytes, 4);
}

void TRecordWriter::WriteRecord(uint16_t id, std::span<const uint8_t> data) {
  if (data.size() > 0xFFFF) RaiseInternal("record data over 65535 bytes");
  uint8_t header[4];
  SetU16(header, id);
  SetU16(header + 2, static_cast<uint16_t>(data.size()));
  Write(header, 4);
  if (!data.empty()) Write(data.data(), data.size());
}

void TRecordWriter::Flush() {
  if (buffer_.empty()) return;
  sink_(buffer_.data(), buffer_.size());
  flushed_ += static_cast<int64_t>(buffer_.size());
  buffer_.clear();
}

}  // namespace xls
