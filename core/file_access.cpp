#include "core/file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/error.h"
#include "core/utf8.h"

namespace core {

void ThrowFileError(std::string_view what, std::string_view fileName, int error) {
  throw EVarnelError(std::string(what) + " \"" + ValidUtf8(fileName) + "\". " +
                     std::strerror(error));
}

std::string ReadWholeFile(const std::string& fileName) {
  const int fd = open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) ThrowFileError("Cannot open file", fileName, errno);
  struct TCloser {
    int fd;
    ~TCloser() { close(fd); }
  } closer{fd};
  struct stat info;
  if (fstat(fd, &info) != 0) ThrowFileError("Cannot open file", fileName, errno);
  if (S_ISDIR(info.st_mode)) ThrowFileError("Cannot open file", fileName, EISDIR);
  std::string bytes;
  if (S_ISREG(info.st_mode)) bytes.reserve(static_cast<size_t>(info.st_size));
  char buffer[1 << 16];
  for (;;) {
    // Regular files are read straight into place; the buffer serves pipes and
    // files that grow while being read.
    const size_t room = bytes.capacity() - bytes.size();
    ssize_t got;
    if (room > 0) {
      const size_t old = bytes.size();
      bytes.resize(bytes.capacity());
      got = read(fd, bytes.data() + old, room);
      bytes.resize(old + (got > 0 ? got : 0));
    } else {
      got = read(fd, buffer, sizeof buffer);
      if (got > 0) bytes.append(buffer, got);
    }
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      ThrowFileError("Cannot read file", fileName, errno);
    }
  }
  return bytes;
}

}  // namespace core
