// Every BIFF8 sample file made by other programs loads, and its workbook
// saved again without change reads the same in two independent readers:
// python3-xlrd (sheets, names, visibility, every cell value) and LibreOffice
// (the first sheet converted to CSV).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "core/error.h"
#include "core/testing/run_command.h"
#include "core/testing/temp_dir.h"
#include "xls/testing/workbook_io.h"

namespace xls {
namespace {

namespace fs = std::filesystem;
using core::testing::HavePythonModules;
using core::testing::RunCommand;
using Bytes = std::vector<uint8_t>;

const fs::path SampleFolder = fs::path(VARNEL_TESTDATA) / "xls";

std::vector<fs::path> SampleFiles() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(SampleFolder)) {
    std::string ext = entry.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
    if (ext == ".xls") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::string LoadError(const Bytes& file, std::u16string_view stream) {
  try {
    TMemoryStream input(file);
    TOle2File ole(input);
    ole.SelectStream(stream);
    TWorkbook workbook;
    workbook.LoadFromStream(ole);
  } catch (const core::EVarnelError& e) {
    return e.what();
  }
  return "";
}

// file name → the lines an independent reader prints for it, without the name.
std::map<std::string, std::string> Digest(const std::vector<fs::path>& files) {
  std::string command = "/usr/bin/python3 '" VARNEL_SOURCE_DIR "/xls/testing/xls_digest.py'";
  for (const fs::path& file : files) command += " '" + file.string() + "'";
  std::map<std::string, std::string> digest;
  std::istringstream lines(RunCommand(command));
  for (std::string line; std::getline(lines, line);) {
    size_t tab = line.find('\t');
    digest[fs::path(line.substr(0, tab)).filename().string()] += line.substr(tab + 1) + "\n";
  }
  return digest;
}

// Converts the first sheet of every file to CSV in outdir with LibreOffice.
void ConvertToCsv(const std::vector<fs::path>& files, const fs::path& outdir,
                  const fs::path& profile) {
  std::string command = "soffice -env:UserInstallation=file://" + profile.string() +
                        " --headless --convert-to csv --outdir '" + outdir.string() + "'";
  for (const fs::path& file : files) command += " '" + file.string() + "'";
  RunCommand(command + " >/dev/null 2>&1");
}

// Loads and saves the sample files once for the suite's tests.
class WorkbookRoundTrip : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    temp_ = new core::testing::TTempDir;
    if (!fs::is_directory(SampleFolder)) return;
    for (const fs::path& path : SampleFiles()) {
      SCOPED_TRACE(path.filename().string());
      Bytes file = ReadFile(path);
      std::string error = LoadError(file, u"Workbook");
      if (error == "The file \"\" is invalid") {
        // Excel 5.0/95 files hold a "Book" stream of BIFF5 records.
        EXPECT_EQ(LoadError(file, u"Book"), "Template file is saved with an invalid Excel version");
        continue;
      }
      if (path.filename().string().starts_with("password")) {
        EXPECT_EQ(error, "File is password protected");
        continue;
      }
      EXPECT_EQ(error, "");
      if (!error.empty()) continue;
      TWorkbook workbook;
      testing::LoadWorkbook(file, workbook);
      Bytes saved = testing::SaveWorkbook(file, workbook);
      const fs::path out = temp_->Root() / "saved" / path.filename();
      fs::create_directories(out.parent_path());
      std::ofstream(out, std::ios::binary)
          .write(reinterpret_cast<const char*>(saved.data()),
                 static_cast<std::streamsize>(saved.size()));
      originals_.push_back(path);
      saved_.push_back(out);
    }
  }

  static void TearDownTestSuite() { delete temp_; }

  void SetUp() override {
    if (!fs::is_directory(SampleFolder)) GTEST_SKIP() << "no sample files in " << SampleFolder;
  }

  static inline core::testing::TTempDir* temp_;
  static inline std::vector<fs::path> originals_, saved_;
};

TEST_F(WorkbookRoundTrip, XlrdReadsTheSavedFilesAsTheOriginals) {
  ASSERT_GT(originals_.size(), 40u);
  if (!HavePythonModules("xlrd")) GTEST_SKIP() << "python3-xlrd is not installed";
  std::map<std::string, std::string> before = Digest(originals_), after = Digest(saved_);
  for (const fs::path& file : originals_) {
    const std::string name = file.filename().string();
    EXPECT_FALSE(before[name].starts_with("ERROR\t")) << name << ": " << before[name];
    EXPECT_EQ(after[name], before[name]) << name;
  }
}

TEST_F(WorkbookRoundTrip, LibreOfficeConvertsTheSavedFilesToTheSameCsv) {
  if (RunCommand("command -v soffice").empty()) GTEST_SKIP() << "LibreOffice is not installed";
  const fs::path before = temp_->Root() / "csv-before", after = temp_->Root() / "csv-after";
  fs::create_directories(before);
  fs::create_directories(after);
  ConvertToCsv(originals_, before, temp_->Root() / "profile");
  ConvertToCsv(saved_, after, temp_->Root() / "profile");
  size_t compared = 0;
  for (const fs::path& file : originals_) {
    const std::string csv = file.stem().string() + ".csv";
    if (!fs::exists(before / csv)) continue;  // LibreOffice could not convert the original
    ++compared;
    EXPECT_EQ(ReadFile(after / csv), ReadFile(before / csv)) << csv;
  }
  EXPECT_GT(compared, 40u);
}

}  // namespace
}  // namespace xls
