/*
 * TMemoryStream keeps the whole stream in a byte vector, while TFileStream works on a descriptor
 * with pread and pwrite through one buffer that holds either read-ahead or pending writes, never
 * both. Each TFileStream read first flushes pending writes so the file already holds them, and a
 * write drops any read-ahead. A write that does not continue the pending run flushes it first.
 * Size counts pending bytes, but fileSize_ grows only once WriteAt has written them. Errors go
 * through Fail, which throws with the file name and the errno text.
 */
#include "xls/ole2/stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/error.h"
#include "core/large_allocator.h"

namespace xls {

size_t TMemoryStream::Read(void* buffer, size_t count) {
  // A position at or past the end, including one seeked beyond it, reads nothing.
  if (position_ >= Size()) return 0;
  size_t n = std::min(count, static_cast<size_t>(Size() - position_));
  std::memcpy(buffer, bytes_.data() + position_, n);
  position_ += static_cast<int64_t>(n);
  return n;
}

void TMemoryStream::Reserve(int64_t size) {
  // reserve never shrinks and may give more than asked; only when capacity grew is the unused
  // tail, from the current size to the new capacity, advised.
  const size_t before = bytes_.capacity();
  bytes_.reserve(static_cast<size_t>(size));
  // A document built in memory is written once: fresh room gets huge pages.
  if (bytes_.capacity() > before)
    core::AdviseHugePages(bytes_.data() + bytes_.size(), bytes_.capacity() - bytes_.size());
}

void TMemoryStream::Write(const void* buffer, size_t count) {
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  // An append at the exact end uses insert, so nothing is zero-filled first; any other position
  // goes through resize and memcpy below.
  if (static_cast<size_t>(position_) == bytes_.size()) {
    // Appending: no zeros written first.
    bytes_.insert(bytes_.end(), bytes, bytes + count);
    position_ = static_cast<int64_t>(bytes_.size());
    return;
  }
  size_t end = static_cast<size_t>(position_) + count;
  // resize zero-fills the gap and the room for the new bytes, which memcpy then overwrites: size
  // 10, position 20, count 4 gives size 24 with bytes 10 to 19 zero.
  if (end > bytes_.size()) bytes_.resize(end);
  if (count > 0) std::memcpy(bytes_.data() + position_, buffer, count);
  position_ = static_cast<int64_t>(end);
}

void TMemoryStream::Seek(int64_t position) {
  position_ = std::max<int64_t>(position, 0);
}

TFileStream::TFileStream(const std::string& fileName, TMode mode) : fileName_(fileName) {
  // Create empties an existing file; a Read stream is opened read-only.
  int flags = mode == TMode::Read ? O_RDONLY : O_RDWR | O_CREAT | O_TRUNC;
  fd_ = ::open(fileName.c_str(), flags | O_CLOEXEC, 0666);
  if (fd_ < 0) Fail("Cannot open file");
  struct stat info {};
  // errno is saved around close so that Fail reports the fstat error, not one from close.
  if (::fstat(fd_, &info) != 0) {
    int error = errno;
    ::close(fd_);
    errno = error;
    Fail("Cannot open file");
  }
  fileSize_ = info.st_size;
  buffer_.resize(BufferSize);
}

TFileStream::~TFileStream() {
  try {
    Flush();
  } catch (const core::EVarnelError&) {
    // A caller that needs to know calls Flush itself.
  }
  ::close(fd_);
}

void TFileStream::Fail(const char* what) const {
  throw core::EVarnelError(std::string(what) + " \"" + fileName_ + "\": " + std::strerror(errno));
}

size_t TFileStream::Read(void* buffer, size_t count) {
  // Pending writes go out first so the pread below sees them; this also empties the buffer, so
  // read data never mixes with write data.
  Flush();
  auto* out = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < count) {
    int64_t bufferEnd = bufferStart_ + static_cast<int64_t>(bufferLength_);
    if (position_ >= bufferStart_ && position_ < bufferEnd) {
      size_t n = std::min(count - done, static_cast<size_t>(bufferEnd - position_));
      std::memcpy(out + done, buffer_.data() + (position_ - bufferStart_), n);
      done += n;
      position_ += static_cast<int64_t>(n);
      continue;
    }
    // Large reads bypass the buffer; small ones refill it.
    bool direct = count - done >= BufferSize;
    uint8_t* target = direct ? out + done : buffer_.data();
    size_t want = direct ? count - done : BufferSize;
    // pread leaves the descriptor's offset alone, so position_ is the only position the stream
    // has.
    ssize_t got = ::pread(fd_, target, want, position_);
    if (got < 0) {
      if (errno == EINTR) continue;
      Fail("Cannot read file");
    }
    // At end of file the loop stops and the short count tells the caller.
    if (got == 0) break;
    if (direct) {
      done += static_cast<size_t>(got);
      position_ += got;
    } else {
      // The refill copies nothing yet; the next pass serves position_ from the new window, even
      // after a short pread.
      bufferStart_ = position_;
      bufferLength_ = static_cast<size_t>(got);
    }
  }
  return done;
}

void TFileStream::Write(const void* buffer, size_t count) {
  const auto* in = static_cast<const uint8_t*>(buffer);
  if (!bufferDirty_) bufferLength_ = 0;  // read-ahead bytes may be overwritten now
  // A write that does not continue the pending run flushes it, so the buffer always holds one
  // contiguous range from bufferStart_.
  if (bufferDirty_ && position_ != bufferStart_ + static_cast<int64_t>(bufferLength_)) Flush();
  if (count >= BufferSize) {  // a whole buffer's worth goes straight out
    Flush();
    WriteAt(in, count, position_);
    position_ += static_cast<int64_t>(count);
    fileSize_ = std::max(fileSize_, position_);
    return;
  }
  while (count > 0) {
    // An empty buffer starts a new pending run at the current position.
    if (bufferLength_ == 0) {
      bufferStart_ = position_;
      bufferDirty_ = true;
    }
    size_t n = std::min(count, BufferSize - bufferLength_);
    std::memcpy(buffer_.data() + bufferLength_, in, n);
    bufferLength_ += n;
    in += n;
    count -= n;
    position_ += static_cast<int64_t>(n);
    // A full buffer goes out at once, so the rest of a long write starts a fresh run.
    if (bufferLength_ == BufferSize) Flush();
  }
}

void TFileStream::Seek(int64_t position) {
  position_ = std::max<int64_t>(position, 0);
}

int64_t TFileStream::Size() const {
  // Pending bytes past the file's end make the stream longer than the file system says.
  if (!bufferDirty_) return fileSize_;
  return std::max(fileSize_, bufferStart_ + static_cast<int64_t>(bufferLength_));
}

void TFileStream::WriteAt(const uint8_t* data, size_t count, int64_t at) {
  size_t done = 0;
  while (done < count) {
    // pwrite may write fewer bytes than asked; the loop resumes after what was written and retries
    // on EINTR.
    ssize_t put = ::pwrite(fd_, data + done, count - done, at + static_cast<int64_t>(done));
    if (put < 0) {
      if (errno == EINTR) continue;
      Fail("Cannot write file");
    }
    done += static_cast<size_t>(put);
  }
}

void TFileStream::Flush() {
  if (!bufferDirty_) return;
  WriteAt(buffer_.data(), bufferLength_, bufferStart_);
  // max, because the flushed run may lie inside the file without extending it.
  fileSize_ = std::max(fileSize_, bufferStart_ + static_cast<int64_t>(bufferLength_));
  bufferDirty_ = false;
  bufferLength_ = 0;
}

}  // namespace xls
