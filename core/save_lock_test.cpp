#include "core/save_lock.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "core/error.h"
#include "core/safe_file.h"
#include "core/testing/temp_dir.h"

namespace core {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// Another process that takes the lock on name, tells so through a pipe, and
// holds it until told to go on (then saves `content`, replacing the file).
class THolder {
 public:
  THolder(const std::string& name, const std::string& content) {
    if (pipe(ready_) != 0 || pipe(go_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      TSaveLock lock(name);
      char byte = 1;
      if (write(ready_[1], &byte, 1) != 1 || read(go_[0], &byte, 1) != 1) _exit(1);
      WriteFileSafely(name, content);
      _exit(0);
    }
    char byte;
    if (read(ready_[0], &byte, 1) != 1) pid_ = -1;
  }
  // Lets the holder save and end; true when it did so.
  bool Finish() {
    char byte = 1;
    if (write(go_[1], &byte, 1) != 1) return false;
    int status = 0;
    return waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  bool Started() const { return pid_ > 0; }

 private:
  int ready_[2] = {-1, -1}, go_[2] = {-1, -1};
  pid_t pid_ = -1;
};

// A second save waits for the first and then works from what the first
// saved, whether the file existed before or not; one that may not wait long
// enough refuses, naming the file.
TEST(SaveLockTest, SecondSaveWaitsOrRefuses) {
  core::testing::TTempDir temp;
  for (const bool existing : {true, false}) {
    SCOPED_TRACE(existing ? "existing file" : "new file");
    const std::string name = (temp.Root() / "book.xls").string();
    fs::remove(name);
    if (existing) WriteFileSafely(name, "old");

    THolder first(name, "first");
    ASSERT_TRUE(first.Started());
    try {
      TSaveLock lock(name, 0.05);
      ADD_FAILURE() << "no refusal";
    } catch (const EVarnelError& e) {
      EXPECT_EQ(std::string(e.what()),
                "Cannot write file \"" + name + "\". Another save to it is under way");
    }
    std::string seen;
    std::thread second([&] {
      TSaveLock lock(name);
      seen = Read(name);
    });
    EXPECT_TRUE(first.Finish());
    second.join();
    EXPECT_EQ(seen, "first");
  }
}

}  // namespace
}  // namespace core
