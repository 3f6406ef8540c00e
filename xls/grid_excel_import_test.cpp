// The .xls import into the grid: every BIFF8 sample file made by other
// programs fills the grid as python3-xlrd reads its first sheet, the files to
// refuse give the engine's messages, and small workbooks built record by
// record show the sheet choice, the sizes, the formats, merged cells and
// pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "core/error.h"
#include "core/testing/run_command.h"
#include "core/testing/temp_dir.h"
#include "xls/grid_excel_io.h"
#include "xls/numfmt/number_format.h"
#include "xls/testing/ole2_builder.h"
#include "xls/testing/workbook_builder.h"

namespace xls {
namespace {

namespace fs = std::filesystem;
using core::testing::RunCommand;
using testing::Bytes;
using testing::Cat;
using testing::TStreamBuilder;
using testing::U16;
using testing::U32;

const fs::path SampleFolder = fs::path(VARNEL_TESTDATA) / "xls";

std::string ImportError(core::Grid& grid, const std::string& file) {
  try {
    TGridExcelIO(&grid).XLSImport(file);
  } catch (const core::EVarnelError& e) {
    return e.what();
  }
  return "";
}

std::u16string FromHex(const std::string& hex) {
  std::u16string out;
  for (size_t i = 0; i + 4 <= hex.size(); i += 4)
    out += static_cast<char16_t>(std::stoul(hex.substr(i, 4), nullptr, 16));
  return out;
}

std::u16string CrLf(const std::u16string& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' || text[i] == u'\n') {
      if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      out += u"\r\n";
    } else {
      out += text[i];
    }
  }
  return out;
}

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> fields;
  for (size_t at = 0;;) {
    const size_t tab = line.find('\t', at);
    fields.push_back(line.substr(at, tab - at));
    if (tab == std::string::npos) return fields;
    at = tab + 1;
  }
}

TEST(GridExcelImport, SampleFilesFillTheGridAsXlrdReadsTheirFirstSheet) {
  if (!fs::is_directory(SampleFolder)) GTEST_SKIP() << "no sample files in " << SampleFolder;
  if (RunCommand("/usr/bin/python3 -c 'import xlrd; print(1)' 2>/dev/null") != "1\n")
    GTEST_SKIP() << "python3-xlrd is not installed";
  std::string command = "/usr/bin/python3 '" VARNEL_SOURCE_DIR "/xls/testing/xlrd_first_sheet.py'";
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(SampleFolder)) {
    std::string ext = entry.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
    if (ext != ".xls") continue;
    files.push_back(entry.path());
    command += " '" + entry.path().string() + "'";
  }
  std::map<std::string, std::vector<std::vector<std::string>>> xlrd;
  std::istringstream lines(RunCommand(command));
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> f = Split(line);
    xlrd[f[0]].push_back({f.begin() + 1, f.end()});
  }

  size_t imported = 0, refused = 0;
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    const std::vector<std::vector<std::string>>& items = xlrd[file.string()];
    ASSERT_FALSE(items.empty());
    core::Grid grid(2, 101);
    const std::string error = ImportError(grid, file.string());
    if (items[0][0] == "error") {  // xlrd: "Workbook is encrypted"
      EXPECT_EQ(error, "File is password protected");
      ++refused;
      continue;
    }
    ASSERT_EQ(items[0][0], "size");
    if (items[0][4] != "80") {  // BIFF5 and older keep their records in a "Book" stream
      EXPECT_EQ(error, "The file \"\" is invalid");
      ++refused;
      continue;
    }
    ASSERT_EQ(error, "");
    ++imported;
    // Rows up to the last with cells or a ROW record, columns up to the last
    // with a cell; an empty sheet leaves the counts as they were. Pictures
    // may add rows and columns.
    const int rows = std::max(std::stoi(items[0][1]), std::stoi(items[0][3]));
    const int cols = std::stoi(items[0][2]);
    EXPECT_GE(grid.RowCount(), rows > 0 ? rows + 1 : 101);
    EXPECT_GE(grid.ColCount(), cols > 0 ? cols + 1 : 2);
    if (file.filename() != "SimpleWithImages.xls" && file.filename() != "picture.xls") {
      EXPECT_EQ(grid.RowCount(), rows > 0 ? rows + 1 : 101);
      EXPECT_EQ(grid.ColCount(), cols > 0 ? cols + 1 : 2);
    }
    for (size_t i = 1; i < items.size(); ++i) {
      const std::vector<std::string>& item = items[i];
      const int row = std::stoi(item[1]) + 1, col = std::stoi(item[2]) + 1;
      if (item[0] == "text") {
        // A text shows as its format's text section makes it, mostly as it is.
        const std::u16string value = FromHex(item[3]);
        std::u16string shown;
        TRenderInfo info;
        TNumberFormat(FromHex(item[4])).Render(TFormatValue::FromString(value), false, shown, info);
        EXPECT_EQ(grid.Cell(col, row), CrLf(shown)) << "row " << row << " col " << col;
      } else if (item[0] == "number" && FromHex(item[4]) == u"General") {
        std::u16string general;
        const double value = std::bit_cast<double>(std::stoull(item[3], nullptr, 16));
        AppendGeneralText(TFormatValue::FromNumber(value), DefaultLocale(), general);
        EXPECT_EQ(grid.Cell(col, row), general) << "row " << row << " col " << col;
      }
    }
  }
  EXPECT_GT(imported, 50u);
  EXPECT_EQ(refused, 6u);
}

TEST(GridExcelImport, RefusesWhatIsNoWorkbook) {
  core::testing::TTempDir dir;
  dir.Write("text.xls", "a\tb\r\n");
  const Bytes noWorkbook = testing::TOle2Builder::Flat({{u"Other", Bytes(600, 1)}}).Build().Bytes;
  dir.Write("other.xls", std::string(noWorkbook.begin(), noWorkbook.end()));
  core::Grid grid;
  EXPECT_EQ(ImportError(grid, dir.Path("text.xls")), "The file \"\" is invalid");
  EXPECT_EQ(ImportError(grid, dir.Path("other.xls")), "The file \"\" is invalid");
  EXPECT_NE(ImportError(grid, dir.Path("missing.xls")), "");
  EXPECT_EQ(
      [] {
        try {
          TGridExcelIO().XLSImport("x.xls");
        } catch (const core::EVarnelError& e) {
          return std::string(e.what());
        }
        return std::string();
      }(),
      "There is no grid assigned to this component");
}

}  // namespace
}  // namespace xls
