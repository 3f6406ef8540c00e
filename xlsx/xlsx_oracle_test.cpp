// The .xlsx import and save against independent programs: workbooks Gnumeric
// (ssconvert) writes from sample .xls files read as python3-openpyxl reads
// them and as our reading of the .xls says; our saved workbooks, new and
// written into an existing package, calculated by LibreOffice. Each program
// is started once for all its files; a missing one skips its test.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/testing/run_command.h"
#include "core/testing/temp_dir.h"
#include "core/utf8.h"
#include "xls/grid_excel_io.h"
#include "xlsx/grid_xlsx_export.h"
#include "xlsx/grid_xlsx_import.h"

namespace xlsx {
namespace {

namespace fs = std::filesystem;
using core::testing::HavePythonModules;
using core::testing::RunCommand;
using core::testing::TTempDir;

bool Has(const std::string& command) {
  return !RunCommand("command -v " + command + " 2>/dev/null").empty();
}

// The grid's data area as a JSON array of rows of texts.
std::string GridJson(const core::Grid& grid) {
  std::string out = "[";
  for (int r = 1; r < grid.RowCount(); ++r) {
    out += r > 1 ? ",[" : "[";
    for (int c = 1; c < grid.ColCount(); ++c) {
      out += c > 1 ? ",\"" : "\"";
      for (const char ch : core::ToUtf8(grid.Cell(c, r))) {
        if (ch == '"' || ch == '\\') {
          out += '\\';
          out += ch;
        } else if (static_cast<unsigned char>(ch) < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", ch);
          out += escape;
        } else {
          out += ch;
        }
      }
      out += '"';
    }
    out += ']';
  }
  return out + "]";
}

// Compares our texts of each workbook's first sheet (in name.json beside
// name.xlsx) with openpyxl's values: a text is the same text (line breaks as
// CR LF in the grid), a Boolean TRUE or FALSE, a number in the General format
// the same number, any other number or date a text; an empty cell stays
// empty. Prints one line per difference.
constexpr char OpenpyxlCompare[] = R"(
import sys, json, datetime, openpyxl
for path in sys.argv[1:]:
    ours = json.load(open(path[:-5] + ".json", encoding="utf-8"))
    ws = openpyxl.load_workbook(path, data_only=True).worksheets[0]
    for row in ws.iter_rows():
        for c in row:
            v = c.value
            r, k = c.row - 1, c.column - 1
            text = ours[r][k] if r < len(ours) and k < len(ours[r]) else ""
            if v is None or v == "":
                ok = text == ""
            elif isinstance(v, bool):
                ok = text == ("TRUE" if v else "FALSE")
            elif isinstance(v, str):
                ok = text == v.replace("\r\n", "\n").replace("\n", "\r\n") or (v.startswith("#") and text == v)
            elif isinstance(v, (int, float)) and c.number_format == "General":
                try:
                    ok = abs(float(text) - v) <= 1e-9 * max(1.0, abs(v))
                except ValueError:
                    ok = False
            else:
                ok = text != ""
            if not ok:
                print(path.split("/")[-1], c.coordinate, repr(v), c.number_format, "ours:", repr(text))
)";

// Gnumeric writes sample .xls files as .xlsx: each reads as openpyxl reads
// it (formulas by their stored results) and fills the grid as the .xls does.
// (Gnumeric writes the Japanese era date formats of Test2000J.xls as General,
// so that file is left out.)
TEST(XlsxOracles, WorkbooksWrittenByGnumericReadAsOpenpyxlAndTheirXls) {
  const fs::path samples = fs::path(VARNEL_TESTDATA) / "xls";
  if (!fs::is_directory(samples)) GTEST_SKIP() << "no sample files in " << samples;
  if (!Has("ssconvert")) GTEST_SKIP() << "Gnumeric's ssconvert is not installed";
  TTempDir dir;
  const std::vector<std::string> names = {"RkNumber", "TestEncoding", "merge_cells", "ErrorTypes",
                                          "1904"};
  std::string files;
  for (const std::string& name : names) {
    const std::string xlsx = dir.Path(name + ".xlsx");
    RunCommand("HOME='" + dir.Root().string() + "' ssconvert '" +
               (samples / (name + ".xls")).string() + "' '" + xlsx + "' >/dev/null 2>&1");
    ASSERT_TRUE(fs::exists(xlsx)) << name;
    core::Grid fromXls, fromXlsx;
    xls::TGridExcelIO(&fromXls).XLSImport((samples / (name + ".xls")).string());
    XlsxImport(fromXlsx, xlsx);
    dir.Write(name + ".json", GridJson(fromXlsx));
    files += " '" + xlsx + "'";
    EXPECT_EQ(fromXlsx.RowCount(), fromXls.RowCount()) << name;
    EXPECT_EQ(fromXlsx.ColCount(), fromXls.ColCount()) << name;
    for (int r = 1; r < std::min(fromXls.RowCount(), fromXlsx.RowCount()); ++r)
      for (int c = 1; c < std::min(fromXls.ColCount(), fromXlsx.ColCount()); ++c)
        EXPECT_EQ(core::ToUtf8(fromXlsx.Cell(c, r)), core::ToUtf8(fromXls.Cell(c, r)))
            << name << " row " << r << " column " << c;
  }
  if (!HavePythonModules("openpyxl")) GTEST_SKIP() << "python3-openpyxl is not installed";
  EXPECT_EQ(RunCommand("/usr/bin/python3 - " + files + " <<'EOF'" + OpenpyxlCompare + "EOF"), "");
}

// A grid of typed texts and formulas, saved as a new workbook and into a
// workbook Gnumeric made: LibreOffice calculates the formulas and shows the
// values; openpyxl sees the types.
TEST(XlsxOracles, SavedWorkbooksAreCalculatedByLibreOffice) {
  if (!Has("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
  TTempDir dir;
  core::Grid grid;
  grid.SetColCount(3);
  grid.SetRowCount(6);
  const std::vector<std::pair<std::u16string, std::u16string>> rows = {
      {u"東京タワー", u"=1+2*3"}, {u"12", u"=A2*2+B1"}, {u"2.5", u"=SUM(A2:A3)"},
      {u"TRUE", u"=IF(A4,\"はい\",\"いいえ\")"}, {u"語", u"=LEN(A5)&\"文字\""}};
  for (size_t i = 0; i < rows.size(); ++i) {
    grid.SetCell(1, static_cast<int>(i) + 1, rows[i].first);
    grid.SetCell(2, static_cast<int>(i) + 1, rows[i].second);
  }
  const std::string fresh = dir.Path("fresh.xlsx"), into = dir.Path("into.xlsx");
  XlsxExport(grid, fresh);
  // The existing workbook: two sheets with a formula each, from openpyxl.
  if (!HavePythonModules("openpyxl")) GTEST_SKIP() << "python3-openpyxl is not installed";
  RunCommand("/usr/bin/python3 - '" + into + R"(' <<'EOF'
import sys, openpyxl
wb = openpyxl.Workbook()
wb.active["A1"] = "old"
wb.active["C9"] = "=40+2"
wb.create_sheet("Second")["A1"] = "=6*7"
wb.save(sys.argv[1])
EOF)");
  XlsxExport(grid, into);
  RunCommand("cd '" + dir.Root().string() + "' && HOME='" + dir.Root().string() +
             "' soffice --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' "
             "--outdir . fresh.xlsx into.xlsx >/dev/null 2>&1");
  const std::string expected =
      "東京タワー,7\n12,31\n2.5,14.5\nTRUE,はい\n語,1文字\n";
  for (const std::string name : {"fresh", "into"}) {
    std::string csv = dir.Read(name + ".csv");
    std::erase(csv, '\r');
    EXPECT_EQ(csv, expected) << name;
  }
  // openpyxl: the formulas stay formulas, the second sheet is as it was.
  EXPECT_EQ(RunCommand("/usr/bin/python3 - '" + into + R"(' <<'EOF'
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
print(wb.sheetnames, wb["Second"]["A1"].value, wb.worksheets[0]["B2"].value, repr(wb.worksheets[0]["A3"].value), wb.worksheets[0]["C9"].value)
EOF)"),
            "['Sheet', 'Second'] =6*7 =A2*2+B1 2.5 None\n");
}

}  // namespace
}  // namespace xlsx
