// Saves to one file, from this process or any other, one at a time: a save
// that reads the old file before writing the new one (adding a sheet to a
// workbook) must not work from a state that another save is replacing.
//
// The lock is an advisory lock (flock) on the file, or on its folder while
// the file does not exist yet. A replacement puts a new file under the name,
// so a lock taken on the file the name used to lead to is let go and taken
// again on the new one. FIFOs, devices and the like are not locked.
#pragma once

#include <string>

namespace core {

class TSaveLock {
 public:
  // Waits up to waitSeconds for a save under way to end, then refuses with
  // core::EVarnelError: Cannot write file "name". Another save to it is under way
  explicit TSaveLock(const std::string& fileName, double waitSeconds = 30);
  TSaveLock(const TSaveLock&) = delete;
  TSaveLock& operator=(const TSaveLock&) = delete;
  ~TSaveLock();

 private:
  int fd_ = -1;
};

}  // namespace core
