// TRecordWriter: the byte sink records save themselves to. It gathers bytes in
// a buffer and hands them on in large blocks (to the compound document, or to
// memory), and counts every byte, so that a section can check that it wrote
// exactly the size it reported for the sheet offsets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace xls {

class TRecordWriter {
 public:
  using TSink = std::function<void(const uint8_t* data, size_t count)>;
  explicit TRecordWriter(TSink sink);
  TRecordWriter(const TRecordWriter&) = delete;
  TRecordWriter& operator=(const TRecordWriter&) = delete;
  ~TRecordWriter() = default;  // call Flush: a sink may fail

  void Write(const void* data, size_t count);
  void WriteU16(uint16_t value);
  void WriteU32(uint32_t value);
  // One record: id, size and data; data larger than 65535 bytes is refused.
  void WriteRecord(uint16_t id, std::span<const uint8_t> data);
  // Bytes written so far, buffered ones included.
  int64_t Position() const { return flushed_ + static_cast<int64_t>(buffer_.size()); }
  void Flush();

 private:
  // As large as a file stream's buffer, which then writes a block as it is.
  static constexpr size_t BlockSize = 256 * 1024;
  TSink sink_;
  std::vector<uint8_t> buffer_;
  int64_t flushed_ = 0;
};

}  // namespace xls
