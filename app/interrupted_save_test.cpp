// kill -9 during in-place saves of workbooks (a target with a second link is
// written in place): each time the target opens, or the old content lies
// whole in the backup under the backup's name. The moments are met by
// watching the files, not by waiting.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include <gtest/gtest.h>

#include "app/file_io.h"
#include "core/error.h"
#include "core/safe_file.h"
#include "core/testing/grid_cells.h"
#include "core/testing/temp_dir.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// A grid of rows x 4 texts that compress poorly, so that the workbook is
// large enough to be caught half written.
core::Grid NoisyGrid(int rows, uint32_t seed) {
  std::mt19937 random(seed);
  core::testing::TCells cells(static_cast<size_t>(rows));
  for (auto& row : cells)
    for (int c = 0; c < 4; ++c) {
      std::u16string text;
      for (int k = 0; k < 12; ++k) text += static_cast<char16_t>(u'A' + random() % 52);
      row.push_back(text);
    }
  core::Grid grid(5, rows + 1);
  core::testing::Fill(grid, cells);
  return grid;
}

off_t SizeOf(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

// Whether the folder holds a backup copy under way (a temporary file).
bool BackupUnderWay(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename();
    if (name.find(".varnel-backup.") != std::string::npos && name.ends_with(".tmp")) return true;
  }
  return false;
}

TEST(InterruptedSave, KilledInPlaceWorkbookSaveLeavesAFileThatOpensOrAWholeBackup) {
  for (const char* name : {"book.xlsx", "book.xls"}) {
    SCOPED_TRACE(name);
    core::testing::TTempDir dir;
    const std::string target = dir.Path(name);
    // Files of a megabyte or two: long enough a save to be met on its way.
    const core::Grid before = NoisyGrid(30000, 1);
    const core::Grid after = NoisyGrid(20000, 2);
    WriteGridFile(before, target, true);
    const std::string oldBytes = dir.Read(name);
    // The moments: a backup copy under way, the file cut, and the new
    // content a quarter, half and three quarters of the old size written.
    int caught = 0;
    for (const double moment : {-1.0, 0.0, 0.25, 0.5, 0.75}) {
      SCOPED_TRACE(moment);
      for (const auto& entry : fs::directory_iterator(dir.Root())) fs::remove(entry.path());
      dir.Write(name, oldBytes);
      fs::create_hard_link(target, dir.Path("link"));
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        try {
          WriteGridFile(after, target, true);
        } catch (...) {
          _exit(3);
        }
        _exit(0);
      }
      bool ended = false;
      for (;;) {
        const off_t size = SizeOf(target);
        const bool cut = size >= 0 && size < static_cast<off_t>(oldBytes.size());
        const bool reached = moment < 0    ? BackupUnderWay(dir.Root())
                             : moment == 0 ? cut
                                           : cut && size >= moment * oldBytes.size();
        if (reached) break;
        if ((ended = waitpid(child, nullptr, WNOHANG) == child)) break;
        sched_yield();
      }
      if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        ++caught;
      }
      bool opens = true;
      try {
        core::Grid reopened;
        ReadGridFile(reopened, target);
      } catch (const core::EVarnelError&) {
        opens = false;
      }
      const std::optional<core::TBackup> backup = core::FindBackup(target);
      EXPECT_TRUE(opens || (backup && dir.Read(fs::path(backup->Path).filename()) == oldBytes));
      // A backup under its name is always whole.
      if (backup) {
        EXPECT_EQ(dir.Read(fs::path(backup->Path).filename()), oldBytes);
      }
      // A damaged workbook is not saved into: the user restores it first.
      if (!opens && backup) core::RestoreBackup(target, backup->Path);
      // The next save removes what the killed one left under way.
      WriteGridFile(after, target, true);
      for (const auto& entry : fs::directory_iterator(dir.Root()))
        EXPECT_FALSE(entry.path().filename().string().ends_with(".tmp")) << entry.path();
      core::Grid reopened;
      ReadGridFile(reopened, target);
      EXPECT_EQ(reopened.Cell(1, 1), after.Cell(1, 1));
    }
    // Most moments are met before the save ends, or the test shows nothing.
    EXPECT_GE(caught, 3);
  }
}

}  // namespace
}  // namespace app
