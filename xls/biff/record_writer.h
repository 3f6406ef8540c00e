// TRecordWriter: the byte sink records save themselves to. It gathers bytes in
// a buffer and hands them on in large blocks (to the compound document, or to
// memory), and counts every byte, so that a section can check that it wrote
// exactly the size it reported for the sheet offsets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>

#include "cells/coding.h"
#include "core/large_allocator.h"

namespace xls {

class TRecordWriter {
 public:
  using TSink = std::function<void(const uint8_t* data, size_t count)>;
  explicit TRecordWriter(TSink sink);
  TRecordWriter(const TRecordWriter&) = delete;
  TRecordWriter& operator=(const TRecordWriter&) = delete;
  ~TRecordWriter() = default;  // call Flush: a sink may fail

  // Inline, as a save writes a few small pieces per cell.
  void Write(const void* data, size_t count) {
    if (count < BlockSize - used_) {
      if (count > 0) std::memcpy(buffer_.data() + used_, data, count);
      used_ += count;
    } else {
      WriteLarge(static_cast<const uint8_t*>(data), count);
    }
  }
  // Writes `count` bytes (at most MaxInPlace) that fill(uint8_t* to) puts
  // in place: straight into the buffer when they fit, so that a small record
  // built field by field is not copied a second time.
  static constexpr size_t MaxInPlace = 32;
  template <class F>
  void WriteInPlace(size_t count, F&& fill) {
    if (count < BlockSize - used_) {
      fill(buffer_.data() + used_);
      used_ += count;
    } else {
      uint8_t bytes[MaxInPlace];
      fill(bytes);
      WriteLarge(bytes, count);
    }
  }
  // One record: id, size and data; data larger than 65535 bytes is refused.
  void WriteRecord(uint16_t id, std::span<const uint8_t> data) {
    if (data.size() > 0xFFFF) RefuseRecord();
    uint8_t header[4];
    cells::SetU16(header, id);
    cells::SetU16(header + 2, static_cast<uint16_t>(data.size()));
    Write(header, 4);
    if (!data.empty()) Write(data.data(), data.size());
  }
  // Bytes written so far, buffered ones included.
  int64_t Position() const { return flushed_ + static_cast<int64_t>(used_); }
  void Flush();

 private:
  // As large as a file stream's buffer, which then writes a block as it is.
  static constexpr size_t BlockSize = 256 * 1024;
  // Fills the buffer, handing on each full block.
  void WriteLarge(const uint8_t* data, size_t count);
  [[noreturn]] static void RefuseRecord();

  TSink sink_;
  core::TScratchBuffer buffer_;
  size_t used_ = 0;
  int64_t flushed_ = 0;
};

}  // namespace xls
