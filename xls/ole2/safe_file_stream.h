// TSafeFileStream: the new content of a core::TSafeFile as a stream to write
// a compound document into, so that a save goes to the disk as it is made
// instead of through a copy of the whole document in memory. Small writes
// at the end are gathered in one buffer and written in large blocks; a
// block of the buffer's size, and a write before the end (a header
// completed last), go to the file at once.
// Reading is not supported: Read gives nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "core/safe_file.h"
#include "xls/ole2/stream.h"

namespace xls {

class TSafeFileStream : public TStream {
 public:
  static constexpr size_t BufferSize = 256 * 1024;
  // The file must be seekable (core::TSafeFile::Seekable).
  explicit TSafeFileStream(core::TSafeFile& file);
  TSafeFileStream(const TSafeFileStream&) = delete;
  TSafeFileStream& operator=(const TSafeFileStream&) = delete;

  size_t Read(void* buffer, size_t count) override;
  void Write(const void* buffer, size_t count) override;
  void Seek(int64_t position) override;
  int64_t Position() const override { return position_; }
  int64_t Size() const override;
  // Writes the gathered bytes; call it before the file is committed.
  void Flush();

 private:
  core::TSafeFile& file_;
  std::vector<uint8_t> buffer_;  // the bytes from fileSize_ on
  int64_t fileSize_ = 0;         // bytes the file holds, the buffer not counted
  int64_t position_ = 0;
};

}  // namespace xls
