// Saving a file without ever losing what the user has.
//
// A regular file is replaced in one step: the new content goes to a
// temporary file in the same folder (readable by its owner only), is flushed
// to disk and renamed over the target, which then has the old file's mode and
// owner. Where that would break a hard link, change the owner (only the
// superuser may give a file to someone else) or cannot be done in the folder
// (read-only, or sticky and not ours), the file is written in place instead,
// its old content kept in memory and written back if the save fails. A FIFO,
// a device or anything else that is not a regular file is written in place and
// never replaced. A symbolic link is followed; a dangling one gets its target
// created. SIGINT and SIGTERM during a save remove the temporary file, or put
// back the old content of a file written in place, before the signal takes
// its usual effect.
//
// Every writer of the program saves through this. Failures raise
// core::EVarnelError in the form of core/file_access.h.
#pragma once

#include <sys/types.h>

#include <cstdint>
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
  // Whether WriteAt can be used: not for a FIFO or a device, which take
  // their data in one pass.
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
  // Writes all of data at offset, or at the file position when offset < 0.
  void Put(std::string_view data, int64_t offset);
  void Abandon();
  [[noreturn]] void Fail(const char* what, int error);

  std::string shownName_;  // the name as the caller gave it
  std::string target_;     // the file replaced: shownName_ with its links followed
  std::string temp_;       // Replace: the temporary file while it exists
  std::string backup_;     // InPlace: the old content
  TMode mode_ = TMode::Replace;
  mode_t newMode_ = 0;  // Replace: the permissions the file ends with
  int fd_ = -1;
  int pending_ = -1;  // the slot the signal handlers know this save by
  bool committed_ = false;
};

// The whole of data as the file's new content.
void WriteFileSafely(const std::string& fileName, std::string_view data);

}  // namespace core
