// The .xlsx export: a grid of typed texts saved as .xlsx reads back in
// python3-openpyxl with the values, types and number formats the texts
// stand for, and our own import shows the texts again.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "core/error.h"
#include "core/testing/run_command.h"
#include "core/testing/temp_dir.h"
#include "core/utf8.h"
#include "xls/grid_excel_io.h"
#include "xlsx/grid_xlsx_export.h"
#include "xlsx/grid_xlsx_import.h"

namespace xlsx {
namespace {

using core::testing::HavePythonModules;
using core::testing::RunCommand;
using core::testing::TTempDir;

struct TCase {
  std::u16string Text;
  std::string Openpyxl;  // value repr, then whether the number format has the marker
  std::string FormatMarker;
};

const std::vector<TCase> Cases = {
    {u"123", "123", ""},
    {u"-2.5", "-2.5", ""},
    {u"1,234.5", "1234.5", "#,##"},
    {u"12.5%", "0.125", "%"},
    {u"¥1,000", "1000", "¥"},
    {u"2024/1/31", "datetime.datetime(2024, 1, 31, 0, 0)", "d"},
    {u"12:30", "datetime.time(12, 30)", "h"},
    {u"TRUE", "True", ""},
    {u"=1+2", "'=1+2'", ""},
    {u"東京タワー", "'東京タワー'", ""},
    {u"two\r\nlines", "'two\\nlines'", ""},
};

core::Grid MakeGrid() {
  core::Grid grid;
  grid.SetColCount(3);
  grid.SetRowCount(static_cast<int>(Cases.size()) + 1);
  for (size_t i = 0; i < Cases.size(); ++i) grid.SetCell(1, static_cast<int>(i) + 1, Cases[i].Text);
  grid.SetCell(2, 1, u"merged");
  grid.MergeCells(2, 1, 2, 2);
  grid.SetColWidth(2, 150);
  return grid;
}

TEST(GridXlsxExport, OpenpyxlReadsTheTypedValuesAndFormats) {
  if (!HavePythonModules("openpyxl")) GTEST_SKIP() << "python3-openpyxl is not installed";
  TTempDir dir;
  const std::string path = dir.Path("saved.xlsx");
  XlsxExport(MakeGrid(), path);
  const std::string out = RunCommand("/usr/bin/python3 - '" + path + R"(' <<'EOF'
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
for row in ws.iter_rows(min_col=1, max_col=1):
    c = row[0]
    print(repr(c.value) + "\t" + c.number_format)
print(ws.merged_cells.ranges[0].coord if ws.merged_cells.ranges else "no merge")
print(ws["B1"].value, ws.column_dimensions["B"].width > ws.column_dimensions["A"].width or ws.column_dimensions["A"].width is None)
EOF)");
  std::vector<std::string> lines;
  for (size_t at = 0; at < out.size();) {
    const size_t end = out.find('\n', at);
    lines.push_back(out.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(lines.size(), Cases.size() + 2) << out;
  for (size_t i = 0; i < Cases.size(); ++i) {
    const std::string value = lines[i].substr(0, lines[i].find('\t'));
    const std::string format = lines[i].substr(lines[i].find('\t') + 1);
    EXPECT_EQ(value, Cases[i].Openpyxl) << core::ToUtf8(Cases[i].Text);
    if (!Cases[i].FormatMarker.empty()) {
      EXPECT_NE(format.find(Cases[i].FormatMarker), std::string::npos)
          << core::ToUtf8(Cases[i].Text) << ": " << format;
    }
  }
  EXPECT_EQ(lines[Cases.size()], "B1:B2");
  EXPECT_EQ(lines[Cases.size() + 1], "merged True");
}

TEST(GridXlsxExport, OurImportShowsTheSavedTextsAgain) {
  TTempDir dir;
  const std::string path = dir.Path("again.xlsx");
  const core::Grid saved = MakeGrid();
  XlsxExport(saved, path);
  core::Grid read;
  XlsxImport(read, path);
  for (size_t i = 0; i < Cases.size(); ++i) {
    const int r = static_cast<int>(i) + 1;
    EXPECT_EQ(core::ToUtf8(read.Cell(1, r)), core::ToUtf8(saved.Cell(1, r)));
  }
  EXPECT_EQ(read.MergedArea(2, 1).Bottom, 2);
}

// A workbook this export made gets the next grid in its first sheet.
TEST(GridXlsxExport, AnExistingWorkbookGetsTheGridInItsFirstSheet) {
  TTempDir dir;
  const std::string path = dir.Path("kept.xlsx");
  XlsxExport(MakeGrid(), path);
  core::Grid other;
  other.SetColCount(3);
  other.SetRowCount(3);
  other.SetCell(1, 1, u"other");
  other.SetCell(2, 2, u"3.25");
  XlsxExport(other, path);
  core::Grid read;
  XlsxImport(read, path);
  EXPECT_EQ(read.RowCount(), 3);
  EXPECT_EQ(read.ColCount(), 3);
  EXPECT_EQ(core::ToUtf8(read.Cell(1, 1)), "other");
  EXPECT_EQ(core::ToUtf8(read.Cell(2, 2)), "3.25");
  EXPECT_EQ(read.MergedArea(2, 1).Bottom, 1);
}

// The pictures of the grid, by format.
std::map<std::string, int> PictureFormats(const core::Grid& grid) {
  std::map<std::string, int> formats;
  for (int r = 1; r < grid.RowCount(); ++r)
    for (int c = 1; c < grid.ColCount(); ++c)
      if (const auto object = grid.CellObject(c, r); object && !object->PictureData.empty())
        ++formats[object->PictureFormat];
  return formats;
}

// Workbooks with JPEG, PNG, EMF, WMF and Macintosh PICT pictures, opened and
// saved as a new .xlsx: every picture is in the package with its bytes (as
// python's zipfile and the .xls picture store's independent reader see
// them), and opening the .xlsx shows the same pictures again.
TEST(GridXlsxExport, EveryPictureKeepsItsBytesInANewWorkbook) {
  const std::filesystem::path samples = std::filesystem::path(VARNEL_TESTDATA) / "xls";
  if (!HavePythonModules("olefile")) GTEST_SKIP() << "python3-olefile is not installed";
  TTempDir dir;
  for (const std::string name : {"SimpleWithImages.xls", "SimpleWithImages-mac.xls"}) {
    SCOPED_TRACE(name);
    const std::filesystem::path sample = samples / name;
    if (!std::filesystem::exists(sample)) GTEST_SKIP() << "no sample file " << sample;
    core::Grid grid;
    xls::TGridExcelIO(&grid).XLSImport(sample.string());
    const std::string saved = dir.Path(name + "x");
    XlsxExport(grid, saved);
    const std::string inStore = RunCommand(
        "/usr/bin/python3 '" VARNEL_SOURCE_DIR "/xls/testing/xls_blips.py' '" + sample.string() +
        "' | cut -d' ' -f2 | sort");
    const std::string inPackage = RunCommand("/usr/bin/python3 - '" + saved + R"(' <<'EOF'
import hashlib, sys, zipfile
package = zipfile.ZipFile(sys.argv[1])
print("\n".join(sorted(hashlib.sha1(package.read(n)).hexdigest()
                        for n in package.namelist() if n.startswith("xl/media/"))))
EOF)");
    EXPECT_EQ(inPackage, inStore);
    core::Grid reopened;
    XlsxImport(reopened, saved);
    EXPECT_EQ(PictureFormats(reopened), PictureFormats(grid));
  }
}

}  // namespace
}  // namespace xlsx
