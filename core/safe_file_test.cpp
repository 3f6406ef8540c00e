#include "core/safe_file.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/error.h"

namespace core {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class SafeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "varnel-safe-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
  }
  static void Put(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }
  // Names in the folder: a temporary file left behind shows up here.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  static mode_t Mode(const std::string& path) {
    struct stat info;
    stat(path.c_str(), &info);
    return info.st_mode & 07777;
  }

  fs::path dir_;
};

TEST_F(SafeFileTest, CreatesNewFileWithUsualPermissions) {
  const mode_t mask = umask(022);
  umask(mask);
  WriteFileSafely(Path("new.csv"), "a,b\r\n");
  EXPECT_EQ(Read(Path("new.csv")), "a,b\r\n");
  EXPECT_EQ(Mode(Path("new.csv")), 0666 & ~mask);
  EXPECT_EQ(Entries(), std::vector<std::string>{"new.csv"});
}

TEST_F(SafeFileTest, ReplacesExistingFileKeepingItsPermissions) {
  Put(Path("old.csv"), "old content that is longer than the new one");
  chmod(Path("old.csv").c_str(), 0640);
  WriteFileSafely(Path("old.csv"), "new");
  EXPECT_EQ(Read(Path("old.csv")), "new");
  EXPECT_EQ(Mode(Path("old.csv")), 0640);
  EXPECT_EQ(Entries(), std::vector<std::string>{"old.csv"});
}

TEST_F(SafeFileTest, WritingThroughLinkReplacesTheLinkedFile) {
  Put(Path("real.csv"), "old");
  fs::create_symlink(Path("real.csv"), Path("link.csv"));
  WriteFileSafely(Path("link.csv"), "new");
  EXPECT_TRUE(fs::is_symlink(Path("link.csv")));
  EXPECT_EQ(Read(Path("real.csv")), "new");
}

TEST_F(SafeFileTest, FileThatCannotBeCreatedNamesFileAndReason) {
  Put(Path("plain"), "x");
  fs::create_directory(Path("folder"));
  const struct {
    std::string target, reason;
  } cases[] = {
      {Path("missing/x.csv"), "No such file or directory"},
      {Path("plain/x.csv"), "Not a directory"},
      {Path("folder"), "Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    try {
      WriteFileSafely(c.target, "data");
      ADD_FAILURE() << "no error";
    } catch (const EVarnelError& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + c.target + "\". " + c.reason);
    }
  }
  EXPECT_EQ(Entries(), (std::vector<std::string>{"folder", "plain"}));
}

TEST_F(SafeFileTest, UnwritableFolderKeepsOldFile) {
  Put(Path("old.csv"), "old");
  chmod(dir_.c_str(), 0555);
  // The superuser ignores folder permissions; it tries as "nobody" instead.
  const bool root = geteuid() == 0;
  if (root && seteuid(65534) != 0) GTEST_SKIP() << "cannot take another user's identity";
  std::string error;
  try {
    WriteFileSafely(Path("old.csv"), "new");
  } catch (const EVarnelError& e) {
    error = e.what();
  }
  if (root) {
    ASSERT_EQ(seteuid(0), 0);
  }
  EXPECT_EQ(error, "Cannot create file \"" + Path("old.csv") + "\". Permission denied");
  EXPECT_EQ(Read(Path("old.csv")), "old");
  EXPECT_EQ(Entries(), std::vector<std::string>{"old.csv"});
}

TEST_F(SafeFileTest, FailedWriteKeepsOldFileAndLeavesNoTemporary) {
  Put(Path("old.csv"), "old");
  // A file size limit makes write() fail part-way with EFBIG, as a full disk would.
  signal(SIGXFSZ, SIG_IGN);
  struct rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  struct rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string error;
  try {
    WriteFileSafely(Path("old.csv"), std::string(100000, 'x'));
  } catch (const EVarnelError& e) {
    error = e.what();
  }
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(error, "Cannot write file \"" + Path("old.csv") + "\". File too large");
  EXPECT_EQ(Read(Path("old.csv")), "old");
  EXPECT_EQ(Entries(), std::vector<std::string>{"old.csv"});
}

TEST_F(SafeFileTest, AbandonedWriteLeavesOldFile) {
  Put(Path("old.csv"), "old");
  {
    TSafeFile file(Path("old.csv"));
    file.Write("half of the new");
  }
  EXPECT_EQ(Read(Path("old.csv")), "old");
  EXPECT_EQ(Entries(), std::vector<std::string>{"old.csv"});
}

}  // namespace
}  // namespace core
