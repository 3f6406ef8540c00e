#include "xls/ole2/safe_file_stream.h"

#include <algorithm>
#include <string_view>

namespace xls {

namespace {

std::string_view Chars(const void* bytes, size_t count) {
  return {static_cast<const char*>(bytes), count};
}

}  // namespace

TSafeFileStream::TSafeFileStream(core::TSafeFile& file) : file_(file) {
  buffer_.reserve(BufferSize);
}

size_t TSafeFileStream::Read(void* /*buffer*/, size_t /*count*/) {
  return 0;
}

void TSafeFileStream::Write(const void* buffer, size_t count) {
  if (count == 0) return;
  const int64_t end = fileSize_ + static_cast<int64_t>(buffer_.size());
  if (position_ == end && (!buffer_.empty() || count < BufferSize)) {
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    buffer_.insert(buffer_.end(), bytes, bytes + count);
    if (buffer_.size() >= BufferSize) Flush();
  } else {
    // Before the end (a header completed last), beyond it, or a whole block
    // (the record writer sends them): straight to the file, not copied.
    Flush();
    file_.WriteAt(position_, Chars(buffer, count));
    fileSize_ = std::max(fileSize_, position_ + static_cast<int64_t>(count));
  }
  position_ += static_cast<int64_t>(count);
}

void TSafeFileStream::Seek(int64_t position) {
  position_ = std::max<int64_t>(position, 0);
}

int64_t TSafeFileStream::Size() const {
  return fileSize_ + static_cast<int64_t>(buffer_.size());
}

void TSafeFileStream::Flush() {
  if (buffer_.empty()) return;
  file_.WriteAt(fileSize_, Chars(buffer_.data(), buffer_.size()));
  fileSize_ += static_cast<int64_t>(buffer_.size());
  buffer_.clear();
}

}  // namespace xls
