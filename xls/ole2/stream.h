// Seekable byte streams the spreadsheet layer reads from and writes to: an
// abstract TStream, one held in memory and one over a file. Positions are
// 64-bit byte offsets from the start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/large_allocator.h"

namespace xls {

class TStream {
 public:
  virtual ~TStream() = default;
  // Copies up to count bytes from the position on and advances; returns how many
  // were copied (fewer only at the end of the stream).
  virtual size_t Read(void* buffer, size_t count) = 0;
  // Writes count bytes at the position and advances. Writing beyond the end
  // fills the gap with zeros.
  virtual void Write(const void* buffer, size_t count) = 0;
  // Any position from 0 on is allowed, also beyond the end.
  virtual void Seek(int64_t position) = 0;
  virtual int64_t Position() const = 0;
  virtual int64_t Size() const = 0;
  // Says that the stream will grow to `size` bytes, so that one held in
  // memory can allocate it once; other streams ignore it.
  virtual void Reserve(int64_t /*size*/) {}
};

class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

  size_t Read(void* buffer, size_t count) override;
  void Write(const void* buffer, size_t count) override;
  void Seek(int64_t position) override;
  int64_t Position() const override { return position_; }
  int64_t Size() const override { return static_cast<int64_t>(bytes_.size()); }
  void Reserve(int64_t size) override;

  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  std::vector<uint8_t> TakeBytes() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
  int64_t position_ = 0;
};

// A file read or written through one buffer of BufferSize bytes, so that the many small
// sequential reads and writes of the compound document layer cost a system call
// only per buffer. Failures raise core::EVarnelError naming the file and the
// system's reason. Pending writes are flushed by Flush and by the destructor.
class TFileStream : public TStream {
 public:
  static constexpr size_t BufferSize = 256 * 1024;
  enum class TMode { Read, Create };
  TFileStream(const std::string& fileName, TMode mode);
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;
  ~TFileStream() override;

  size_t Read(void* buffer, size_t count) override;
  void Write(const void* buffer, size_t count) override;
  void Seek(int64_t position) override;
  int64_t Position() const override { return position_; }
  int64_t Size() const override;
  void Flush();

 private:
  [[noreturn]] void Fail(const char* what) const;
  void WriteAt(const uint8_t* data, size_t count, int64_t at);

  std::string fileName_;
  int fd_ = -1;
  int64_t position_ = 0;
  int64_t fileSize_ = 0;  // as the file system holds it, pending writes not counted
  // The buffer holds either bytes read from bufferStart_ on or bytes waiting to
  // be written there.
  // Left unzeroed, so that a small file touches only the pages it uses.
  std::vector<uint8_t, core::TLargeBufferAllocator<uint8_t>> buffer_;
  int64_t bufferStart_ = 0;
  size_t bufferLength_ = 0;
  bool bufferDirty_ = false;
};

}  // namespace xls
