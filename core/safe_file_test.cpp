#include "core/safe_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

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
  static mode_t Mode(const std::string& path) { return Stat(path).st_mode & 07777; }
  static struct stat Stat(const std::string& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return info;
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

// Runs fn as the unprivileged user "nobody" when the tests run as root;
// false when that identity cannot be taken.
bool AsNobody(const std::function<void()>& fn) {
  if (geteuid() != 0) return false;
  if (setegid(65534) != 0 || seteuid(65534) != 0) return false;
  fn();
  return seteuid(0) == 0 && setegid(0) == 0;
}

TEST_F(SafeFileTest, RootKeepsAnotherUsersOwnerAndMode) {
  if (geteuid() != 0) GTEST_SKIP() << "needs the superuser";
  Put(Path("secret.csv"), "old");
  ASSERT_EQ(chown(Path("secret.csv").c_str(), 65534, 65534), 0);
  chmod(Path("secret.csv").c_str(), 0600);
  WriteFileSafely(Path("secret.csv"), "new");
  const struct stat info = Stat(Path("secret.csv"));
  EXPECT_EQ(info.st_uid, 65534u);
  EXPECT_EQ(info.st_gid, 65534u);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(Read(Path("secret.csv")), "new");
}

TEST_F(SafeFileTest, HardLinksStayLinked) {
  Put(Path("a.csv"), "old content, longer than the new");
  fs::create_hard_link(Path("a.csv"), Path("b.csv"));
  WriteFileSafely(Path("a.csv"), "new");
  EXPECT_EQ(Read(Path("b.csv")), "new");
  EXPECT_EQ(Stat(Path("a.csv")).st_nlink, 2u);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"a.csv", "b.csv"}));
}

// A file the user may write, where replacing it is not possible: a read-only
// folder, a sticky folder holding someone else's file, or an owner that only
// the superuser could give the replacement. It is written in place.
TEST_F(SafeFileTest, FilesThatCannotBeReplacedAreWrittenInPlace) {
  const struct {
    const char* name;
    mode_t folderMode;
  } cases[] = {{"read-only folder", 0555}, {"sticky folder", 01777}, {"other owner", 0777}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(Path("shared.csv"));
    Put(Path("shared.csv"), "old content");
    chmod(Path("shared.csv").c_str(), 0666);  // the superuser's file, writable by all
    chmod(dir_.c_str(), c.folderMode);
    std::string error;
    if (!AsNobody([&] {
          try {
            WriteFileSafely(Path("shared.csv"), "new");
          } catch (const EVarnelError& e) {
            error = e.what();
          }
        }))
      GTEST_SKIP() << "needs the superuser, to act as another user";
    chmod(dir_.c_str(), 0700);
    EXPECT_EQ(error, "");
    EXPECT_EQ(Read(Path("shared.csv")), "new");
    EXPECT_EQ(Stat(Path("shared.csv")).st_uid, 0u);
    EXPECT_EQ(Entries(), std::vector<std::string>{"shared.csv"});
  }
}

TEST_F(SafeFileTest, FailedWriteInPlacePutsOldContentBack) {
  Put(Path("a.csv"), "old");
  fs::create_hard_link(Path("a.csv"), Path("b.csv"));
  signal(SIGXFSZ, SIG_IGN);
  struct rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  struct rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string error;
  try {
    WriteFileSafely(Path("a.csv"), std::string(100000, 'x'));
  } catch (const EVarnelError& e) {
    error = e.what();
  }
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(error, "Cannot write file \"" + Path("a.csv") + "\". File too large");
  EXPECT_EQ(Read(Path("b.csv")), "old");
  EXPECT_EQ(Stat(Path("a.csv")).st_nlink, 2u);
}

// FIFOs, devices and links to them, such as /dev/stdout, receive the data
// and stay what they are.
TEST_F(SafeFileTest, WhatIsNotARegularFileIsWrittenInPlace) {
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = Read(Path("fifo")); });
  WriteFileSafely(Path("fifo"), "through the fifo");
  reader.join();
  EXPECT_EQ(received, "through the fifo");
  EXPECT_TRUE(fs::is_fifo(Path("fifo")));

  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  fs::create_symlink("/proc/self/fd/" + std::to_string(pipeFds[1]), Path("stdout"));
  WriteFileSafely(Path("stdout"), "through the pipe");
  close(pipeFds[1]);
  char buffer[64] = {};
  EXPECT_EQ(read(pipeFds[0], buffer, sizeof buffer), 16);
  close(pipeFds[0]);
  EXPECT_EQ(std::string(buffer), "through the pipe");
  EXPECT_TRUE(fs::is_symlink(Path("stdout")));

  if (mknod(Path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {  // like /dev/null
    WriteFileSafely(Path("null"), "gone");
    EXPECT_TRUE(fs::is_character_file(Path("null")));
  }
  EXPECT_EQ(Entries().size(), fs::exists(Path("null")) ? 3u : 2u);
}

TEST_F(SafeFileTest, DanglingLinkCreatesItsTarget) {
  fs::create_directory(Path("sub"));
  fs::create_symlink("sub/target.csv", Path("link.csv"));
  WriteFileSafely(Path("link.csv"), "new");
  EXPECT_TRUE(fs::is_symlink(Path("link.csv")));
  EXPECT_EQ(Read(Path("sub/target.csv")), "new");
}

TEST_F(SafeFileTest, TemporaryFileIsTheOwnersOnly) {
  Put(Path("secret.csv"), "old");
  chmod(Path("secret.csv").c_str(), 0600);
  TSafeFile file(Path("secret.csv"));
  file.Write("new");
  const std::vector<std::string> names = Entries();
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(Mode(Path(names[0])), 0600u) << names[0];
}

// A save cut short by SIGINT, SIGTERM or SIGHUP leaves the old file and nothing else.
TEST_F(SafeFileTest, InterruptedSaveLeavesOldFile) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    for (const bool linked : {false, true}) {
      SCOPED_TRACE(std::to_string(signal) + (linked ? " hard-linked" : ""));
      fs::remove(Path("b.csv"));
      Put(Path("a.csv"), "old");
      if (linked) fs::create_hard_link(Path("a.csv"), Path("b.csv"));
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        TSafeFile file(Path("a.csv"));
        file.Write("half of the new");
        kill(getpid(), signal);
        _exit(0);  // not reached
      }
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
      EXPECT_EQ(Read(Path("a.csv")), "old");
      EXPECT_EQ(Entries().size(), linked ? 2u : 1u);
    }
  }
}

TEST_F(SafeFileTest, NameThatIsNotUtf8IsShownWithReplacementCharacters) {
  try {
    WriteFileSafely(Path("missing/a\x80.csv"), "x");
    ADD_FAILURE() << "no error";
  } catch (const EVarnelError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + Path("missing/a\xEF\xBF\xBD.csv") +
                                         "\". No such file or directory");
  }
}

// A descriptor named as a file (a shell redirect's /dev/stdout) is written
// through from where it stands: what its owner wrote before and after stays,
// and the file behind it is neither replaced nor cut.
TEST_F(SafeFileTest, DescriptorTargetsAreWrittenThrough) {
  fs::create_symlink("/dev/stdout", Path("to-stdout"));
  for (const bool append : {false, true}) {
    for (const std::string form : {"/proc/self/fd/", "/dev/fd/", "link"}) {
      SCOPED_TRACE(form + (append ? " >>" : " >"));
      Put(Path("report.csv"), append ? "earlier\n" : "");
      const int fd = open(Path("report.csv").c_str(),
                          O_WRONLY | (append ? O_APPEND : O_TRUNC) | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(write(fd, "header\n", 7), 7);
      const ino_t inode = Stat(Path("report.csv")).st_ino;
      std::string name = form + std::to_string(fd);
      if (form == "link") {
        fs::remove(Path("to-fd"));
        fs::create_symlink("/proc/self/fd/" + std::to_string(fd), Path("to-fd"));
        name = Path("to-fd");
      }
      WriteFileSafely(name, "rows\n");
      ASSERT_EQ(write(fd, "footer\n", 7), 7);
      close(fd);
      EXPECT_EQ(Read(Path("report.csv")),
                std::string(append ? "earlier\n" : "") + "header\nrows\nfooter\n");
      EXPECT_EQ(Stat(Path("report.csv")).st_ino, inode);
    }
  }
  EXPECT_EQ(Entries(), (std::vector<std::string>{"report.csv", "to-fd", "to-stdout"}));
}

// A file written in place has its old content in a backup file beside it
// until the new content is on disk; where its folder is read-only, in the
// temporary folder.
TEST_F(SafeFileTest, InPlaceSaveKeepsBackupUntilDone) {
  fs::create_directory(Path("tmp"));
  setenv("TMPDIR", Path("tmp").c_str(), 1);
  fs::create_directory(Path("ro"));
  // Open to another user, who has no other way to write the file.
  chmod(dir_.c_str(), 0755);
  chmod(Path("tmp").c_str(), 0777);
  const struct {
    const char* name;
    std::string target, backup;
  } cases[] = {
      {"hard link", Path("a.csv"), Path("a.csv.varnel-backup")},
      {"read-only folder", Path("ro/a.csv"), Path("tmp/varnel-backup-of-a.csv")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Put(c.target, "old content");
    const bool readOnly = c.target == Path("ro/a.csv");
    if (readOnly) {
      chmod(Path("ro").c_str(), 0555);
      chmod(c.target.c_str(), 0666);
    } else {
      fs::create_hard_link(c.target, Path("b.csv"));
    }
    std::string during, after = "not run";
    auto save = [&] {
      try {
        TSafeFile file(c.target);
        file.Write("new");
        during = Read(c.backup);
        file.Commit();
        after = fs::exists(c.backup) ? "backup left" : "";
      } catch (const EVarnelError& e) {
        after = e.what();
      }
    };
    if (readOnly) {
      if (!AsNobody(save)) GTEST_SKIP() << "needs the superuser, to act as another user";
      chmod(Path("ro").c_str(), 0755);
    } else {
      save();
    }
    EXPECT_EQ(during, "old content");
    EXPECT_EQ(after, "");
    EXPECT_EQ(Read(c.target), "new");
  }
  unsetenv("TMPDIR");
  EXPECT_TRUE(fs::is_empty(Path("tmp")));
}

// A write past the file size limit is an error, even where SIGXFSZ keeps its
// usual effect of ending the program, and the old content stays.
TEST_F(SafeFileTest, WritePastSizeLimitFailsAndKeepsOldContent) {
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "in place" : "replaced");
    fs::remove(Path("b.csv"));
    Put(Path("a.csv"), "old");
    if (linked) fs::create_hard_link(Path("a.csv"), Path("b.csv"));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      signal(SIGXFSZ, SIG_DFL);
      struct rlimit small {4096, 4096};
      setrlimit(RLIMIT_FSIZE, &small);
      try {
        WriteFileSafely(Path("a.csv"), std::string(100000, 'x'));
      } catch (const EVarnelError& e) {
        _exit(std::string(e.what()) == "Cannot write file \"" + Path("a.csv") + "\". File too large"
                  ? 0
                  : 3);
      }
      _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(Read(Path("a.csv")), "old");
    EXPECT_EQ(Entries().size(), linked ? 2u : 1u);
  }
}

// Temporary files of our naming that no save holds (a killed save's) are
// removed by the next save to the same target; a live save's and others stay.
TEST_F(SafeFileTest, NextSaveRemovesStaleTemporaries) {
  Put(Path("a.csv"), "old");
  const std::vector<std::string> kept = {".a.csv.12.tmp", ".a.csv.x1.tmp", ".b.csv.34.tmp",
                                         "a.csv.56.tmp", ".a.csv.1234567890.tmp"};
  for (const std::string& name : kept) Put(Path(name), "other");
  Put(Path(".a.csv.987654321.tmp"), "stale");
  Put(Path(".a.csv.7.tmp"), "stale");
  const int live = open(Path(".a.csv.12.tmp").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(live, LOCK_EX), 0);  // a save under way in another process
  WriteFileSafely(Path("a.csv"), "new");
  close(live);
  std::vector<std::string> expected = kept;
  expected.push_back("a.csv");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Entries(), expected);
  EXPECT_EQ(Read(Path("a.csv")), "new");
}

// Names of 241-255 bytes leave no room for ".N.tmp" or ".varnel-backup":
// those files get a shorter name, and the save is made as for any name.
TEST_F(SafeFileTest, NamesNearTheLimitSaveThroughShorterNames) {
  std::string kanji;
  for (int k = 0; k < 80; ++k) kanji += "\xE6\xBC\xA2";  // 漢
  for (const std::string& name : {kanji + ".csv", std::string(255, 'n')}) {
    SCOPED_TRACE(name.size());
    for (const std::string& entry : Entries()) fs::remove(Path(entry));
    WriteFileSafely(Path(name), "new");
    WriteFileSafely(Path(name), "replaced");
    EXPECT_EQ(Read(Path(name)), "replaced");
    EXPECT_EQ(Entries(), std::vector<std::string>{name});
    fs::create_hard_link(Path(name), Path("link"));
    {
      TSafeFile file(Path(name));
      file.Write("in place");
      // The backup beside it, under a name the folder can hold.
      const std::optional<TBackup> backup = FindBackup(Path(name));
      ASSERT_TRUE(backup);
      EXPECT_LE(fs::path(backup->Path).filename().string().size(), 255u);
      EXPECT_EQ(Read(backup->Path), "replaced");
      file.Commit();
    }
    EXPECT_EQ(Read(Path("link")), "in place");
    EXPECT_EQ(Entries().size(), 2u);
  }
}

// An in-place save copies the old content under a temporary name and gives
// the copy the backup's name only when it is whole; a partial copy that a
// killed save left is removed by the next save, a complete backup is kept
// and found, the newest first.
TEST_F(SafeFileTest, BackupsTakeTheirNameWhenWholeAndPartialOnesAreRemoved) {
  Put(Path("a.csv"), "old");
  fs::create_hard_link(Path("a.csv"), Path("b.csv"));
  Put(Path(".a.csv.varnel-backup.123.tmp"), "ol");  // a killed copy
  Put(Path("a.csv.varnel-backup"), "older");        // a killed save's whole backup
  fs::last_write_time(Path("a.csv.varnel-backup"),
                      fs::last_write_time(Path("a.csv")) - std::chrono::hours(1));
  EXPECT_EQ(FindBackup(Path("a.csv"))->Path, Path("a.csv.varnel-backup"));
  {
    TSafeFile file(Path("a.csv"));
    EXPECT_FALSE(fs::exists(Path(".a.csv.varnel-backup.123.tmp")));
    EXPECT_EQ(Read(Path("a.csv.varnel-backup-2")), "old");
    EXPECT_EQ(Read(Path("a.csv.varnel-backup")), "older");
    const std::optional<TBackup> newest = FindBackup(Path("a.csv"));
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->Path, Path("a.csv.varnel-backup-2"));
    file.Write("new");
    file.Commit();
  }
  EXPECT_EQ(Entries(), (std::vector<std::string>{"a.csv", "a.csv.varnel-backup", "b.csv"}));
  RestoreBackup(Path("a.csv"), Path("a.csv.varnel-backup"));
  EXPECT_EQ(Read(Path("b.csv")), "older");
  EXPECT_FALSE(FindBackup(Path("a.csv")));
}

// kill -9 at spread moments of an in-place save of a few MB: each time the
// file holds the old content, the new content, or the old content lies whole
// in the backup beside it.
TEST_F(SafeFileTest, KilledInPlaceSaveLeavesOldNewOrBackup) {
  // The old content is the longer, so that a shorter file shows the new one under way.
  const std::string oldContent(3 << 20, 'o'), newContent(2 << 20, 'n');
  const std::string target = Path("a.csv"), backup = Path("a.csv.varnel-backup");
  // The moments: the save's first trace on disk (a backup begun or the file
  // cut), then the new content a quarter, half and three quarters written.
  for (const double moment : {0.0, 0.25, 0.5, 0.75}) {
    SCOPED_TRACE(moment);
    for (const std::string& name : Entries()) fs::remove(Path(name));
    Put(target, oldContent);
    fs::create_hard_link(target, Path("b.csv"));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      TSafeFile file(target);
      for (size_t at = 0; at < newContent.size(); at += 1 << 16) {
        file.Write(std::string_view(newContent).substr(at, 1 << 16));
        usleep(500);  // spreads the write, so that the moments can be met
      }
      file.Commit();
      _exit(0);
    }
    bool ended = false;
    while (!ended) {
      const off_t size = Stat(target).st_size;
      const bool cut = size < static_cast<off_t>(oldContent.size());
      const bool reached = moment == 0.0 ? cut || fs::exists(backup)
                                         : cut && size >= moment * newContent.size();
      if (reached) break;
      ended = waitpid(child, nullptr, WNOHANG) == child;
    }
    if (!ended) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
    const std::string content = Read(target);
    EXPECT_TRUE(content == oldContent || content == newContent || Read(backup) == oldContent)
        << content.size() << " bytes left";
    EXPECT_EQ(Read(Path("b.csv")), content);
  }
}

}  // namespace
}  // namespace core
