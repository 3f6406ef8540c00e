#include "core/safe_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>

#include "core/file_access.h"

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

// Where a name that does not exist leads: through its symbolic links, if it
// is one, to the name the last of them points at.
std::string FollowLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    char target[PATH_MAX];
    const ssize_t length = readlink(path.c_str(), target, sizeof target);
    if (length <= 0 || length == sizeof target) break;
    const std::string next(target, static_cast<size_t>(length));
    path = next[0] == '/' ? next : FolderOf(path) + "/" + next;
  }
  return path;
}

// Whether the folder lets us rename a file over the one described: it must
// be writable, and a sticky folder lets only the owner of the file or of the
// folder (or the superuser) replace it.
bool CanReplaceIn(const std::string& folder, const struct stat& file) {
  struct stat info;
  if (stat(folder.c_str(), &info) != 0 || access(folder.c_str(), W_OK | X_OK) != 0) return false;
  const uid_t me = geteuid();
  return !(info.st_mode & S_ISVTX) || me == 0 || file.st_uid == me || info.st_uid == me;
}

void SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);  // best effort: the rename is done whether or not this reaches the disk
  close(fd);
}

// Gives a file written in place its old content back. Safe in a signal handler.
void PutBack(int fd, const char* data, size_t size) {
  if (ftruncate(fd, 0) != 0) return;
  for (size_t done = 0; done < size;) {
    const ssize_t written = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    done += static_cast<size_t>(written);
  }
}

// ---- What SIGINT and SIGTERM undo ----------------------------------------
// Saves under way, each with a temporary file to remove or a file to give
// back its old content. Fixed storage, so that the handler needs no memory
// of its own; the program saves one file at a time.

struct TPendingSave {
  char Temp[PATH_MAX];  // "" when there is none
  int Fd;
  const char* Backup;  // nullptr when there is nothing to put back
  size_t BackupSize;
};
constexpr int MaxPending = 4;
TPendingSave pendingSaves[MaxPending];
volatile sig_atomic_t pendingUsed[MaxPending];
int pendingCount = 0;
const int caughtSignals[] = {SIGINT, SIGTERM};
struct sigaction previousActions[2];
bool caught[2];

void UndoPendingSaves(int signal) {
  const int savedErrno = errno;
  for (int k = 0; k < MaxPending; ++k) {
    if (!pendingUsed[k]) continue;
    const TPendingSave& save = pendingSaves[k];
    if (save.Temp[0]) unlink(save.Temp);
    if (save.Backup) PutBack(save.Fd, save.Backup, save.BackupSize);
  }
  // Then the signal has the effect it would have had without us: it is
  // blocked while this runs and arrives again once it returns.
  for (int s = 0; s < 2; ++s)
    if (caughtSignals[s] == signal) sigaction(signal, &previousActions[s], nullptr);
  raise(signal);
  errno = savedErrno;
}

// The slot of the new pending save, or -1 when all are taken (then a signal
// leaves it as it is).
int AddPendingSave(const std::string& temp, int fd, const std::string* backup) {
  int slot = 0;
  while (slot < MaxPending && pendingUsed[slot]) ++slot;
  if (slot == MaxPending || temp.size() >= PATH_MAX) return -1;
  TPendingSave& save = pendingSaves[slot];
  std::memcpy(save.Temp, temp.c_str(), temp.size() + 1);
  save.Fd = fd;
  save.Backup = backup ? backup->data() : nullptr;
  save.BackupSize = backup ? backup->size() : 0;
  pendingUsed[slot] = 1;
  if (pendingCount++ == 0) {
    for (int s = 0; s < 2; ++s) {
      sigaction(caughtSignals[s], nullptr, &previousActions[s]);
      // A signal the process ignores stays ignored.
      caught[s] = previousActions[s].sa_handler != SIG_IGN;
      if (!caught[s]) continue;
      struct sigaction action {};
      action.sa_handler = UndoPendingSaves;
      sigemptyset(&action.sa_mask);
      for (int blocked : caughtSignals) sigaddset(&action.sa_mask, blocked);
      sigaction(caughtSignals[s], &action, nullptr);
    }
  }
  return slot;
}

void RemovePendingSave(int slot) {
  pendingUsed[slot] = 0;
  if (--pendingCount == 0)
    for (int s = 0; s < 2; ++s)
      if (caught[s]) sigaction(caughtSignals[s], &previousActions[s], nullptr);
}

}  // namespace

TSafeFile::TSafeFile(const std::string& fileName) : shownName_(fileName), target_(fileName) {
  struct stat info;
  if (stat(fileName.c_str(), &info) != 0) {
    if (errno != ENOENT) Fail("Cannot create file", errno);
    // A new file, or the target of a dangling link: made with the usual permissions.
    target_ = FollowLinks(fileName);
    const mode_t mask = umask(0);
    umask(mask);
    newMode_ = 0666 & ~mask;
    if (!TryCreateTemporary(FolderOf(target_))) Fail("Cannot create file", errno);
    return;
  }
  if (S_ISDIR(info.st_mode)) Fail("Cannot create file", EISDIR);
  if (!S_ISREG(info.st_mode)) {
    OpenInPlace(TMode::Stream);
    return;
  }
  // Renaming over a read-only file would get round its protection.
  if (access(fileName.c_str(), W_OK) != 0) Fail("Cannot create file", errno);
  char resolved[PATH_MAX];
  if (realpath(fileName.c_str(), resolved)) target_ = resolved;
  newMode_ = info.st_mode & 07777;
  const std::string folder = FolderOf(target_);
  bool replace = info.st_nlink == 1 && CanReplaceIn(folder, info) && TryCreateTemporary(folder);
  // Only the superuser may give the replacement to the old file's owner.
  if (replace && (info.st_uid != geteuid() || info.st_gid != getegid()) &&
      fchown(fd_, info.st_uid, info.st_gid) != 0) {
    Abandon();
    replace = false;
  }
  if (!replace) OpenInPlace(TMode::InPlace);
}

TSafeFile::~TSafeFile() {
  Abandon();
}

bool TSafeFile::TryCreateTemporary(const std::string& folder) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  const std::string stem = folder + "/." + NameOf(target_) + ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_ = stem + std::to_string(random() % 1000000000) + ".tmp";
    fd_ = open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd_ >= 0) {
      mode_ = TMode::Replace;
      pending_ = AddPendingSave(temp_, -1, nullptr);
      return true;
    }
    if (errno != EEXIST) break;
  }
  temp_.clear();  // not ours: nothing to remove
  return false;
}

void TSafeFile::OpenInPlace(TMode mode) {
  // Opened under the caller's name, so that links such as /dev/stdout lead
  // where the system takes them.
  fd_ =
      open(shownName_.c_str(), (mode == TMode::InPlace ? O_RDWR : O_WRONLY) | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) Fail("Cannot create file", errno);
  if (mode == TMode::Stream) {
    mode_ = mode;
    return;
  }
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = pread(fd_, buffer, sizeof buffer, static_cast<off_t>(backup_.size()));
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      Fail("Cannot read file", errno);
    }
    backup_.append(buffer, static_cast<size_t>(got));
  }
  mode_ = TMode::InPlace;  // from here on, a failure puts the old content back
  pending_ = AddPendingSave("", fd_, &backup_);
  if (ftruncate(fd_, 0) != 0) Fail("Cannot write file", errno);
}

void TSafeFile::Write(std::string_view data) {
  Put(data, -1);
}

void TSafeFile::WriteAt(int64_t offset, std::string_view data) {
  Put(data, offset);
}

void TSafeFile::Put(std::string_view data, int64_t offset) {
  while (!data.empty()) {
    const ssize_t written = offset < 0 ? write(fd_, data.data(), data.size())
                                       : pwrite(fd_, data.data(), data.size(), offset);
    if (written < 0) {
      if (errno == EINTR) continue;
      Fail("Cannot write file", errno);
    }
    data.remove_prefix(static_cast<size_t>(written));
    if (offset >= 0) offset += written;
  }
}

void TSafeFile::Commit() {
  if (mode_ == TMode::Replace && fchmod(fd_, newMode_) != 0) Fail("Cannot write file", errno);
  // FIFOs and devices have nothing to flush to a disk.
  if (fsync(fd_) != 0 && mode_ != TMode::Stream) Fail("Cannot write file", errno);
  if (mode_ == TMode::Replace) {
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) Fail("Cannot write file", errno);
    if (rename(temp_.c_str(), target_.c_str()) != 0) Fail("Cannot write file", errno);
    temp_.clear();
    SyncFolder(FolderOf(target_));
  }
  committed_ = true;
  Abandon();
}

void TSafeFile::Abandon() {
  if (pending_ >= 0) RemovePendingSave(pending_);
  pending_ = -1;
  if (fd_ >= 0 && mode_ == TMode::InPlace && !committed_) {
    PutBack(fd_, backup_.data(), backup_.size());
    fsync(fd_);
  }
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temp_.empty()) unlink(temp_.c_str());
  temp_.clear();
}

void TSafeFile::Fail(const char* what, int error) {
  Abandon();
  ThrowFileError(what, shownName_, error);
}

void WriteFileSafely(const std::string& fileName, std::string_view data) {
  TSafeFile file(fileName);
  file.Write(data);
  file.Commit();
}

}  // namespace core
