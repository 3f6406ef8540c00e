#include "core/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>

#include "core/error.h"

namespace core {
namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ResolveLink(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

void SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);  // best effort: the rename is done whether or not this reaches the disk
  close(fd);
}

}  // namespace

TSafeFile::TSafeFile(const std::string& fileName) : shownName_(fileName) {
  const std::string resolved = ResolveLink(fileName);
  struct stat info;
  if (stat(resolved.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) Fail("Cannot create file", EISDIR);
    // Renaming over a read-only file would get round its protection.
    if (access(resolved.c_str(), W_OK) != 0) Fail("Cannot create file", errno);
  }
  std::random_device seed;
  std::mt19937_64 random(seed());
  const std::string stem = FolderOf(resolved) + "/." + NameOf(resolved) + ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_ = stem + std::to_string(random() % 1000000000) + ".tmp";
    fd_ = open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0 || errno != EEXIST) break;
  }
  if (fd_ < 0) {
    const int error = errno;
    temp_.clear();  // not ours: nothing to remove
    Fail("Cannot create file", error);
  }
  target_ = resolved;
}

TSafeFile::~TSafeFile() {
  Discard();
}

void TSafeFile::Write(std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = write(fd_, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      Fail("Cannot write file", errno);
    }
    data.remove_prefix(static_cast<size_t>(written));
  }
}

void TSafeFile::Commit() {
  struct stat info;
  if (stat(target_.c_str(), &info) == 0 && fchmod(fd_, info.st_mode & 07777) != 0)
    Fail("Cannot write file", errno);
  if (fsync(fd_) != 0) Fail("Cannot write file", errno);
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) Fail("Cannot write file", errno);
  if (rename(temp_.c_str(), target_.c_str()) != 0) Fail("Cannot write file", errno);
  temp_.clear();
  SyncFolder(FolderOf(target_));
}

void TSafeFile::Discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temp_.empty()) unlink(temp_.c_str());
  temp_.clear();
}

void TSafeFile::Fail(const char* what, int error) {
  Discard();
  throw EVarnelError(std::string(what) + " \"" + shownName_ + "\". " + std::strerror(error));
}

void WriteFileSafely(const std::string& fileName, std::string_view data) {
  TSafeFile file(fileName);
  file.Write(data);
  file.Commit();
}

}  // namespace core
