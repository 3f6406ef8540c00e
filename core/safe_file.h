// Replacing a file without ever losing the old one: the new content goes to a
// temporary file in the same folder, is flushed to disk, and is then renamed
// over the target in one step. If anything fails on the way, the target stays
// as it was and the temporary file is removed. Every writer of the program
// saves through this. Failures raise core::EVarnelError naming the file and
// the system's reason.
#pragma once

#include <string>
#include <string_view>

namespace core {

class TSafeFile {
 public:
  // Creates the temporary file beside fileName. If fileName is a symbolic
  // link, the file it points to is the one replaced.
  explicit TSafeFile(const std::string& fileName);
  TSafeFile(const TSafeFile&) = delete;
  TSafeFile& operator=(const TSafeFile&) = delete;
  // Discards the temporary file unless Commit succeeded.
  ~TSafeFile();

  void Write(std::string_view data);
  // Flushes the data to disk, gives the file the old file's permission bits
  // (or the usual ones for a new file) and renames it over the target.
  void Commit();

 private:
  void Discard();
  [[noreturn]] void Fail(const char* what, int error);

  std::string shownName_;  // the name as the caller gave it, for messages
  std::string target_;     // the file replaced: shownName_ with a link resolved
  std::string temp_;
  int fd_ = -1;
};

// The whole of data as the file's new content.
void WriteFileSafely(const std::string& fileName, std::string_view data);

}  // namespace core
