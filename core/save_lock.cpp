#include "core/save_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "core/error.h"
#include "core/file_access.h"
#include "core/utf8.h"

namespace core {
namespace {

// What a save to the name would work on: the file, or its folder while the
// name leads to nothing; -1 for what is not locked.
int OpenLockTarget(const std::string& fileName, struct stat& locked) {
  struct stat info;
  int fd = -1;
  if (stat(fileName.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode)) return -1;
    fd = open(fileName.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  } else if (errno == ENOENT) {
    fd = open(FolderOf(fileName).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  if (fd >= 0 && fstat(fd, &locked) != 0) {
    close(fd);
    fd = -1;
  }
  return fd;
}

// Whether the name still leads where the lock was taken.
bool StillLeadsTo(const std::string& fileName, const struct stat& locked) {
  struct stat info;
  if (stat(fileName.c_str(), &info) != 0) return errno == ENOENT && S_ISDIR(locked.st_mode);
  return info.st_dev == locked.st_dev && info.st_ino == locked.st_ino;
}

}  // namespace

TSaveLock::TSaveLock(const std::string& fileName, double waitSeconds) {
  using TClock = std::chrono::steady_clock;
  const TClock::time_point deadline =
      TClock::now() + std::chrono::duration_cast<TClock::duration>(
                          std::chrono::duration<double>(waitSeconds));
  for (;;) {
    struct stat locked;
    fd_ = OpenLockTarget(fileName, locked);
    // A file that cannot be opened to lock cannot be saved either; the save
    // itself reports why.
    if (fd_ < 0) return;
    while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) return;  // a file system without locks
      if (TClock::now() >= deadline) {
        close(fd_);
        fd_ = -1;
        throw EVarnelError("Cannot write file \"" + ValidUtf8(fileName) +
                           "\". Another save to it is under way");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (StillLeadsTo(fileName, locked)) return;
    close(fd_);  // replaced or created meanwhile: lock what is there now
    fd_ = -1;
  }
}

TSaveLock::~TSaveLock() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace core
