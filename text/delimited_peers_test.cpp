// Delimited text as other programs write and read it: one table of awkward
// cells written by Python's csv module (both dialects) and by LibreOffice
// (from a workbook openpyxl made), each read by us; and written by us, read by
// Python's csv module, pandas and LibreOffice. Every side must see the same
// cells (a line break inside a cell is one, whichever of CR LF, LF or CR).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "core/testing/run_command.h"
#include "core/testing/temp_dir.h"
#include "core/utf8.h"
#include "text/delimited_reader.h"
#include "text/delimited_writer.h"
#include "text/test_support.h"

namespace text {
namespace {

using core::testing::HavePythonModules;
using core::testing::RunCommand;
using testing::DataCells;
using testing::FillGrid;
using testing::FreshGrid;
using testing::TCells;

const std::string Peers = "/usr/bin/python3 '" VARNEL_SOURCE_DIR "/text/testing/csv_peers.py'";

// Line breaks of each kind, quotes alone and with line breaks, spaces at
// either end, both delimiters, a vertical tab, empty cells and rows, an emoji
// and half-width kana.
TCells Table(bool withVerticalTab) {
  return {
      {u"名前", u"説明", u"備考"},
      {u"改行を\r\n含む", u"LFだけ\nの改行", u"CRだけ\rの改行"},
      {u"say \"hi\"", u"\"引用\"", u"\"引用\r\n改行\""},
      {u"  先頭の空白", u"末尾の空白  ", u" 両端 "},
      {u"a,b", u"a\tb", u",\t,"},
      {withVerticalTab ? u"縦\vタブ" : u"縦タブなし", u"", u"x"},
      {u"", u"", u""},
      {u"😀絵文字", u"ｶﾀｶﾅ ﾊﾝｶｸ", u"ｰｧ"},
      {u"\"", u"\"\"", u"a\"\"b"},
      {u"最後", u"", u""},
  };
}

// The cells as the grid holds them: every line break CR LF.
TCells AsGridHolds(TCells rows) {
  for (auto& row : rows)
    for (auto& cell : row) {
      std::u16string out;
      for (size_t k = 0; k < cell.size(); ++k) {
        if (cell[k] == u'\r' || cell[k] == u'\n') {
          out += u"\r\n";
          if (cell[k] == u'\r' && k + 1 < cell.size() && cell[k + 1] == u'\n') ++k;
        } else {
          out += cell[k];
        }
      }
      cell = out;
    }
  return rows;
}

std::string Json(const TCells& rows) {
  std::string out = "[";
  for (const auto& row : rows) {
    out += out.size() > 1 ? ",[" : "[";
    for (size_t c = 0; c < row.size(); ++c) {
      if (c > 0) out += ',';
      out += '"';
      for (const char16_t ch : row[c]) {
        char code[8];
        snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(ch));
        out += code;
      }
      out += '"';
    }
    out += ']';
  }
  return out + "]";
}

class DelimitedPeersTest : public ::testing::Test {
 protected:
  // Runs a mode of csv_peers.py with the cells on its standard input.
  std::string Peer(const std::string& arguments, const TCells& cells) {
    const std::string input = dir_.Path("cells.json");
    std::ofstream(input, std::ios::binary) << Json(cells);
    return RunCommand(Peers + " " + arguments + " < '" + input + "' 2>&1");
  }

  core::Grid Read(const std::string& path, char16_t delimiter) {
    core::Grid grid = FreshGrid(delimiter);
    LoadFromCSV(grid, path);
    return grid;
  }

  void Save(const TCells& cells, char16_t delimiter, const std::string& path) {
    core::Grid grid(static_cast<int>(cells[0].size()) + 1, 1);
    grid.Delimiter = delimiter;
    FillGrid(grid, cells);
    SaveToCSV(grid, path, true);
  }

  core::testing::TTempDir dir_;
};

TEST_F(DelimitedPeersTest, PythonCsvAndPandasReadWhatWeWriteAndWeReadWhatPythonWrites) {
  if (!HavePythonModules("csv, pandas")) GTEST_SKIP() << "python3 with pandas is not installed";
  const TCells table = Table(true);
  for (const char16_t delimiter : {u',', u'\t'}) {
    const std::string dialect = delimiter == u',' ? "excel" : "excel-tab";
    SCOPED_TRACE(dialect);
    const std::string theirs = dir_.Path("python.csv");
    ASSERT_EQ(Peer("write " + dialect + " '" + theirs + "'", table), "");
    EXPECT_EQ(DataCells(Read(theirs, delimiter)), AsGridHolds(table));

    const std::string ours = dir_.Path("ours.csv");
    Save(table, delimiter, ours);
    EXPECT_EQ(Peer("read " + dialect + " '" + ours + "'", table), "same\n");
    EXPECT_EQ(Peer("pandas " + dialect + " '" + ours + "'", table), "same\n");
  }
}

// LibreOffice cannot hold a vertical tab in a workbook cell; the table goes
// without one. One LibreOffice run converts a workbook to text, another our
// text to a workbook that openpyxl reads.
TEST_F(DelimitedPeersTest, LibreOfficeReadsWhatWeWriteAndWeReadWhatItWrites) {
  if (RunCommand("command -v soffice").empty() || !HavePythonModules("openpyxl"))
    GTEST_SKIP() << "LibreOffice or python3-openpyxl is not installed";
  const TCells table = Table(false);
  const std::string profile = "-env:UserInstallation=file://" + dir_.Path("profile");
  const std::filesystem::path out = dir_.Root() / "out";
  std::filesystem::create_directory(out);

  const std::string book = dir_.Path("theirs.xlsx");
  ASSERT_EQ(Peer("xlsx '" + book + "'", table), "");
  RunCommand("soffice " + profile +
             " --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1' --outdir '" +
             out.string() + "' '" + book + "' >/dev/null 2>&1");
  ASSERT_TRUE(std::filesystem::exists(out / "theirs.csv"));
  EXPECT_EQ(DataCells(Read((out / "theirs.csv").string(), u',')), AsGridHolds(table));

  const std::string ours = dir_.Path("ours.csv");
  Save(table, u',', ours);
  RunCommand("soffice " + profile +
             " --headless --infilter='Text - txt - csv (StarCalc):44,34,76,1,,0,true,false'"
             " --convert-to xlsx --outdir '" +
             out.string() + "' '" + ours + "' >/dev/null 2>&1");
  ASSERT_TRUE(std::filesystem::exists(out / "ours.xlsx"));
  EXPECT_EQ(Peer("readxlsx '" + (out / "ours.xlsx").string() + "'", table), "same\n");
}

}  // namespace
}  // namespace text
