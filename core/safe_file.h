// Saving a file without ever losing what the user has.
//
// A regular file is replaced in one step: the new content goes to a
// temporary file in the same folder (readable by its owner only until the
// rename), is flushed to disk and renamed over the target, which then gets
// the old file's mode and owner. Temporary files of that naming that no save
// holds any more (left by a killed save) are removed by the next save to the
// same target. Where replacing would break a hard link, change the owner
// (only the superuser may give a file to someone else) or cannot be done in
// the folder (read-only, or sticky and not ours), the file is written in
// place instead: its old content is first copied to a backup file beside it
// ("name.varnel-backup"; in the temporary folder as "varnel-backup-of-name"
// when its own folder is not writable; "-N" added when the name is taken),
// made under a temporary name and given its own only once it is whole and
// flushed to disk, written back if the save fails and removed once the new
// content is on disk. A SIGKILL at any moment thus leaves the old file, the
// new one, or the old content whole in the backup under its name; a partial
// copy under its temporary name is removed by the next save. Names too long
// to take a temporary file's or a backup's additions (a name of 241-255
// bytes) give those files a shorter name made from their first bytes and a
// hash of the whole. A FIFO, a device or anything else that is
// not a regular file is written in place and never replaced; so is an open
// descriptor named as /dev/stdout, /dev/stderr, /dev/fd/N or /proc/self/fd/N,
// which is written through, from where it stands, whatever it leads to.
// A symbolic link is followed; a dangling one gets its target created.
// SIGINT, SIGTERM and SIGHUP during a save remove the temporary file, or put
// back the old content of a file written in place, before the signal takes
// its usual effect; a write past the file size limit fails as an error
// instead of ending the program.
//
// Every writer of the program saves through this. Failures raise
// core::EVarnelError in the form of core/file_access.h.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace core {

class TSafeFile {
 public:
  explicit TSafeFile(const std::string& fileName);
  TSafeFile(const TSafeFile&) = delete;
  TSafeFile& operator=(const TSafeFile&) = delete;
  // Unless Commit succeeded: removes the temporary file, or gives a file
  // written in place its old content back.
  ~TSafeFile();

  void Write(std::string_view data);
  // Whether WriteAt can be used: not for a FIFO, a device or a descriptor,
  // which take their data in one pass.
  bool Seekable() const { return mode_ != TMode::Stream; }
  // Writes data at offset of the new content, leaving the file position as
  // it was; beyond the end, the gap reads as zeros. Seekable files only.
  void WriteAt(int64_t offset, std::string_view data);
  // Flushes the data to disk and, for a replacement, renames it over the target.
  void Commit();

 private:
  enum class TMode { Replace, InPlace, Stream };

  bool TryCreateTemporary(const std::string& folder);
  void OpenInPlace(TMode mode);
  void OpenDescriptor(int descriptor);
  // Copies the target's old content to a new backup file and flushes it.
  void MakeBackup();
  // Writes all of data at offset, or at the file position when offset < 0.
  void Put(std::string_view data, int64_t offset);
  void Abandon();
  [[noreturn]] void Fail(const char* what, int error);

  std::string shownName_;  // the name as the caller gave it
  std::string target_;     // the file replaced: shownName_ with its links followed
  std::string temp_;       // Replace: the temporary file while it exists
  std::string backup_;     // InPlace: the backup file holding the old content
  int backupFd_ = -1;
  TMode mode_ = TMode::Replace;
  mode_t newMode_ = 0;  // Replace: the permissions the file ends with
  int fd_ = -1;
  int pending_ = -1;  // the slot the signal handlers know this save by
  bool committed_ = false;
};

// The open descriptor a name stands for, or -1: /dev/stdin, /dev/stdout,
// /dev/stderr, /dev/fd/N or /proc/self/fd/N (also as /proc/PID/fd/N for this
// process), or a symbolic link that leads through one of them. Opening such a
// name afresh would reach the file behind the descriptor from its start, and
// replacing it would replace that file, losing what the descriptor's owner
// (the shell of a redirect) put there before.
int DescriptorNamed(std::string path);

// The newest complete backup that an interrupted in-place save left of the
// file (beside it or in the temporary folder), with its modification time in
// nanoseconds since the epoch.
struct TBackup {
  std::string Path;
  int64_t ModifiedNs = 0;
};
std::optional<TBackup> FindBackup(const std::string& fileName);
// Gives the file the backup's content (saved as any file is) and removes the
// backup.
void RestoreBackup(const std::string& fileName, const std::string& backup);

// The whole of data as the file's new content.
void WriteFileSafely(const std::string& fileName, std::string_view data);

}  // namespace core
