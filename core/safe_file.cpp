#include "core/safe_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "core/file_access.h"

namespace core {
namespace {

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

// Writes all of size bytes at offset; false on failure. Safe in a signal handler.
bool PutAt(int fd, const char* data, size_t size, off_t offset) {
  for (size_t done = 0; done < size;) {
    const ssize_t written = pwrite(fd, data + done, size - done, offset + static_cast<off_t>(done));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<size_t>(written);
  }
  return true;
}

// Gives a file written in place its old content back from the backup file,
// the old bytes written over the new ones before the file is cut to their
// size, and flushes it. Safe in a signal handler.
bool PutBack(int fd, int backupFd) {
  char buffer[8192];
  off_t done = 0;
  for (;;) {
    const ssize_t got = pread(backupFd, buffer, sizeof buffer, done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    if (!PutAt(fd, buffer, static_cast<size_t>(got), done)) return false;
    done += got;
  }
  return ftruncate(fd, done) == 0 && fsync(fd) == 0;
}

// The longest name a folder entry may have (ext4, XFS, Btrfs, tmpfs).
constexpr size_t MaxEntryName = 255;
// What the names made beside a file add to it at most: ".", ".N.tmp" with
// nine digits, and a backup's ".varnel-backup" or "varnel-backup-of-" with
// "-NNN".
constexpr size_t MaxAddedToName = 1 + 15 + 17 + 4;

// The name the save's own files beside a file are made from: the file's
// name, or for a name too long to take our additions, its first bytes (cut
// between UTF-8 characters) with a hash of the whole name.
std::string ShortName(const std::string& name) {
  if (name.size() + MaxAddedToName <= MaxEntryName) return name;
  size_t keep = MaxEntryName - MaxAddedToName - 17;
  while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  uint64_t hash = 1469598103934665603u;  // FNV-1a
  for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return name.substr(0, keep) + "~" + hex;
}

// A backup's name, "name.varnel-backup" beside the file or
// "varnel-backup-of-name" in the temporary folder, with "-N" after it when
// that is taken.
constexpr char BackupSuffix[] = ".varnel-backup", BackupPrefix[] = "varnel-backup-of-";

std::string TemporaryFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

// Whether entry is stem or stem-N.
bool IsBackupName(std::string_view entry, std::string_view stem) {
  if (!entry.starts_with(stem)) return false;
  const std::string_view rest = entry.substr(stem.size());
  return rest.empty() || (rest.size() >= 2 && rest.size() <= 4 && rest[0] == '-' &&
                          rest.find_first_not_of("0123456789", 1) == std::string_view::npos);
}

// The temporary files of a save: ".name.N.tmp", N up to nine digits, beside
// the file they become (the target, or its backup).
std::string TemporaryStem(const std::string& folder, const std::string& name) {
  return folder + "/." + name + ".";
}
bool IsTemporaryName(std::string_view entry, std::string_view name) {
  if (entry.size() < name.size() + 7 || entry[0] != '.' || entry.substr(1, name.size()) != name ||
      entry[name.size() + 1] != '.' || !entry.ends_with(".tmp"))
    return false;
  const std::string_view number = entry.substr(name.size() + 2, entry.size() - name.size() - 6);
  return !number.empty() && number.size() <= 9 &&
         number.find_first_not_of("0123456789") == std::string_view::npos;
}

// Removes the temporary files of earlier saves to folder/name that no save
// holds any more: a save holds a lock on its temporary file while it lives,
// so one that can be locked was left behind by a save that was killed.
void RemoveStaleTemporaries(const std::string& folder, const std::string& name) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  const uid_t me = geteuid();
  while (const dirent* entry = readdir(dir)) {
    if (!IsTemporaryName(entry->d_name, name)) continue;
    const std::string path = folder + "/" + entry->d_name;
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && (info.st_uid == me || me == 0) &&
        flock(fd, LOCK_EX | LOCK_NB) == 0)
      unlink(path.c_str());
    close(fd);
  }
  closedir(dir);
}

// Makes a new temporary file ".name.N.tmp" in folder, readable by its owner
// only, after removing the stale ones of that name; returns its descriptor
// (-1 with errno on failure) and sets path. The file is locked while its
// descriptor lives, which tells later saves that it is not stale.
int CreateTemporary(const std::string& folder, const std::string& name, std::string& path) {
  RemoveStaleTemporaries(folder, name);
  std::random_device seed;
  std::mt19937_64 random(seed());
  const std::string stem = TemporaryStem(folder, name);
  for (int attempt = 0; attempt < 100; ++attempt) {
    path = stem + std::to_string(random() % 1000000000) + ".tmp";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      flock(fd, LOCK_EX | LOCK_NB);
      return fd;
    }
    if (errno != EEXIST) break;
  }
  const int error = errno;
  path.clear();  // not ours: nothing to remove
  errno = error;
  return -1;
}

// Renames from to the first free name of stem, stem-2, … stem-100, never
// over an existing file; the name taken, or "" (errno set).
std::string RenameToFreeName(const std::string& from, const std::string& stem) {
  for (int attempt = 1; attempt <= 100; ++attempt) {
    const std::string path = attempt == 1 ? stem : stem + "-" + std::to_string(attempt);
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0)
      return path;
    if (errno == EINVAL || errno == ENOSYS) {
      // A file system without that kind of rename: a second link, then the
      // first removed.
      if (link(from.c_str(), path.c_str()) == 0) {
        unlink(from.c_str());
        return path;
      }
    }
    if (errno != EEXIST) return {};
  }
  errno = EEXIST;
  return {};
}

// ---- What SIGINT, SIGTERM and SIGHUP undo --------------------------------
// Saves under way, each with a temporary file to remove or a file to give
// back its old content. Fixed storage, so that the handler needs no memory
// of its own; the program saves one file at a time.

struct TPendingSave {
  // Replace: the temporary file, removed. InPlace: the backup file, removed
  // once its content is back in the target. "" when there is none.
  char Temp[PATH_MAX];
  int Fd;                             // InPlace: the target
  volatile sig_atomic_t BackupFd;     // InPlace: the complete backup, else -1
};
constexpr int MaxPending = 4;
TPendingSave pendingSaves[MaxPending];
volatile sig_atomic_t pendingUsed[MaxPending];
int pendingCount = 0;
constexpr int CaughtCount = 3;
const int caughtSignals[CaughtCount] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previousActions[CaughtCount];
bool caught[CaughtCount];
// A write past the file size limit would end the program by SIGXFSZ with
// the file half-written; ignored during a save, the write fails with EFBIG
// instead and the save is undone like any other failed one.
struct sigaction previousSizeAction;

void UndoPendingSaves(int signal) {
  const int savedErrno = errno;
  for (int k = 0; k < MaxPending; ++k) {
    if (!pendingUsed[k]) continue;
    const TPendingSave& save = pendingSaves[k];
    if (save.BackupFd >= 0 && !PutBack(save.Fd, save.BackupFd)) continue;  // the backup stays
    if (save.Temp[0]) unlink(save.Temp);
  }
  // Then the signal has the effect it would have had without us: it is
  // blocked while this runs and arrives again once it returns.
  for (int s = 0; s < CaughtCount; ++s)
    if (caughtSignals[s] == signal) sigaction(signal, &previousActions[s], nullptr);
  raise(signal);
  errno = savedErrno;
}

// The slot of the new pending save, or -1 when all are taken (then a signal
// leaves it as it is).
int AddPendingSave(const std::string& temp, int fd) {
  int slot = 0;
  while (slot < MaxPending && pendingUsed[slot]) ++slot;
  if (slot == MaxPending || temp.size() >= PATH_MAX) return -1;
  TPendingSave& save = pendingSaves[slot];
  std::memcpy(save.Temp, temp.c_str(), temp.size() + 1);
  save.Fd = fd;
  save.BackupFd = -1;
  pendingUsed[slot] = 1;
  if (pendingCount++ == 0) {
    for (int s = 0; s < CaughtCount; ++s) {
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
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &previousSizeAction);
  }
  return slot;
}

void RemovePendingSave(int slot) {
  pendingUsed[slot] = 0;
  if (--pendingCount == 0) {
    for (int s = 0; s < CaughtCount; ++s)
      if (caught[s]) sigaction(caughtSignals[s], &previousActions[s], nullptr);
    sigaction(SIGXFSZ, &previousSizeAction, nullptr);
  }
}

}  // namespace

int DescriptorNamed(std::string path) {
  const std::string prefixes[] = {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/",
                                  "/proc/" + std::to_string(getpid()) + "/fd/"};
  for (int hops = 0; hops < 40; ++hops) {
    if (path == "/dev/stdin") return 0;
    if (path == "/dev/stdout") return 1;
    if (path == "/dev/stderr") return 2;
    for (const std::string& prefix : prefixes) {
      if (path.compare(0, prefix.size(), prefix) != 0) continue;
      const std::string number = path.substr(prefix.size());
      if (number.empty() || number.size() > 9 ||
          number.find_first_not_of("0123456789") != std::string::npos)
        continue;
      const int fd = std::atoi(number.c_str());
      return fcntl(fd, F_GETFD) >= 0 ? fd : -1;
    }
    char target[PATH_MAX];
    const ssize_t length = readlink(path.c_str(), target, sizeof target);
    if (length <= 0 || length == sizeof target) break;
    const std::string next(target, static_cast<size_t>(length));
    path = next[0] == '/' ? next : FolderOf(path) + "/" + next;
  }
  return -1;
}

TSafeFile::TSafeFile(const std::string& fileName) : shownName_(fileName), target_(fileName) {
  if (const int descriptor = DescriptorNamed(fileName); descriptor >= 0) {
    OpenDescriptor(descriptor);
    return;
  }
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
  const int fd = CreateTemporary(folder, ShortName(NameOf(target_)), temp_);
  if (fd < 0) return false;
  fd_ = fd;
  mode_ = TMode::Replace;
  pending_ = AddPendingSave(temp_, -1);
  return true;
}

void TSafeFile::OpenInPlace(TMode mode) {
  // Opened under the caller's name, so that links lead where the system
  // takes them.
  fd_ =
      open(shownName_.c_str(), (mode == TMode::InPlace ? O_RDWR : O_WRONLY) | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) Fail("Cannot create file", errno);
  if (mode == TMode::Stream) {
    mode_ = mode;
    return;
  }
  MakeBackup();
  mode_ = TMode::InPlace;  // from here on, a failure puts the old content back
  if (pending_ >= 0) pendingSaves[pending_].BackupFd = backupFd_;
  if (ftruncate(fd_, 0) != 0) Fail("Cannot write file", errno);
}

void TSafeFile::OpenDescriptor(int descriptor) {
  fd_ = fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
  if (fd_ < 0) Fail("Cannot create file", errno);
  mode_ = TMode::Stream;
}

void TSafeFile::MakeBackup() {
  const std::string name = ShortName(NameOf(target_));
  // Beside the file, or in the temporary folder when its own is not writable.
  const std::pair<std::string, std::string> places[] = {
      {FolderOf(target_), name + BackupSuffix}, {TemporaryFolder(), BackupPrefix + name}};
  std::string partial;
  int error = 0;
  const std::pair<std::string, std::string>* place = nullptr;
  for (const auto& candidate : places) {
    backupFd_ = CreateTemporary(candidate.first, candidate.second, partial);
    error = errno;
    if (backupFd_ >= 0) {
      place = &candidate;
      break;
    }
  }
  if (backupFd_ < 0) Fail("Cannot create a backup copy of file", error);
  // The copy is made under a temporary name and takes the backup's name only
  // once it is whole: a backup under its name is always complete. A signal
  // before then removes the partial copy; a kill leaves it to the next save,
  // which removes it.
  backup_ = partial;
  pending_ = AddPendingSave(backup_, fd_);
  char buffer[1 << 16];
  for (off_t done = 0;;) {
    const ssize_t got = pread(fd_, buffer, sizeof buffer, done);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      Fail("Cannot read file", errno);
    }
    if (!PutAt(backupFd_, buffer, static_cast<size_t>(got), done))
      Fail("Cannot create a backup copy of file", errno);
    done += got;
  }
  if (fsync(backupFd_) != 0) Fail("Cannot create a backup copy of file", errno);
  // An earlier backup is never overwritten: it may hold the only copy of what
  // a killed save was replacing. The signals wait while the name changes, so
  // that their handler removes the file under the name it has.
  sigset_t block, previous;
  sigemptyset(&block);
  for (int signal : caughtSignals) sigaddset(&block, signal);
  sigprocmask(SIG_BLOCK, &block, &previous);
  const std::string complete = RenameToFreeName(partial, place->first + "/" + place->second);
  error = errno;
  if (!complete.empty()) {
    backup_ = complete;
    if (pending_ >= 0 && complete.size() < PATH_MAX)
      std::memcpy(pendingSaves[pending_].Temp, complete.c_str(), complete.size() + 1);
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  if (complete.empty()) Fail("Cannot create a backup copy of file", error);
  SyncFolder(place->first);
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
  // FIFOs, devices and pipes have nothing to flush to a disk.
  if (fsync(fd_) != 0 && mode_ != TMode::Stream) Fail("Cannot write file", errno);
  int modeError = 0;
  if (mode_ == TMode::Replace) {
    if (rename(temp_.c_str(), target_.c_str()) != 0) Fail("Cannot write file", errno);
    temp_.clear();
    // The final mode only now: until the rename the file is its owner's
    // only, even if the save is killed on the way.
    if (fchmod(fd_, newMode_) != 0) modeError = errno;
    SyncFolder(FolderOf(target_));
  }
  committed_ = true;
  Abandon();
  if (modeError != 0) ThrowFileError("Cannot set the permissions of file", shownName_, modeError);
}

void TSafeFile::Abandon() {
  if (pending_ >= 0) RemovePendingSave(pending_);
  pending_ = -1;
  // The backup goes once the target holds a whole content again: the new
  // one, or the old one put back.
  bool backupDone = backupFd_ < 0 || mode_ != TMode::InPlace || committed_;
  if (fd_ >= 0 && backupFd_ >= 0 && mode_ == TMode::InPlace && !committed_)
    backupDone = PutBack(fd_, backupFd_);
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (backupFd_ >= 0) close(backupFd_);
  backupFd_ = -1;
  if (!backup_.empty() && backupDone) unlink(backup_.c_str());
  backup_.clear();
  if (!temp_.empty()) unlink(temp_.c_str());
  temp_.clear();
}

void TSafeFile::Fail(const char* what, int error) {
  Abandon();
  ThrowFileError(what, shownName_, error);
}

std::optional<TBackup> FindBackup(const std::string& fileName) {
  struct stat file;
  if (stat(fileName.c_str(), &file) != 0) return std::nullopt;
  std::string target = fileName;
  char resolved[PATH_MAX];
  if (realpath(fileName.c_str(), resolved)) target = resolved;
  const std::string name = ShortName(NameOf(target));
  const std::pair<std::string, std::string> places[] = {
      {FolderOf(target), name + BackupSuffix}, {TemporaryFolder(), BackupPrefix + name}};
  std::optional<TBackup> newest;
  for (const auto& [folder, stem] : places) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) continue;
    while (const dirent* entry = readdir(dir)) {
      if (!IsBackupName(entry->d_name, stem)) continue;
      const std::string path = folder + "/" + entry->d_name;
      struct stat info;
      if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
      const int64_t time = int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec;
      if (!newest || time > newest->ModifiedNs) newest = TBackup{path, time};
    }
    closedir(dir);
  }
  return newest;
}

void RestoreBackup(const std::string& fileName, const std::string& backup) {
  const int fd = open(backup.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) ThrowFileError("Cannot open file", backup, errno);
  std::string content;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      close(fd);
      ThrowFileError("Cannot read file", backup, error);
    }
    if (got == 0) break;
    content.append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  WriteFileSafely(fileName, content);
  unlink(backup.c_str());
}

void WriteFileSafely(const std::string& fileName, std::string_view data) {
  TSafeFile file(fileName);
  file.Write(data);
  file.Commit();
}

}  // namespace core
