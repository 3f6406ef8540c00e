// The .xls export checked by independent readers: python3-xlrd reads each
// cell's type, value and format, LibreOffice recalculates and shows the sheet
// as CSV; saving into sample files made by other programs keeps their sheets;
// a failed save leaves the target as it was.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <thread>

#include "cells/typed_text/typed_text.h"
#include "core/error.h"
#include "core/testing/grid_cells.h"
#include "core/testing/run_command.h"
#include "core/testing/temp_dir.h"
#include "core/utf8.h"
#include "xls/grid_excel_io.h"

namespace xls {
namespace {

namespace fs = std::filesystem;
using core::testing::HavePythonModules;
using core::testing::RunCommand;
using core::testing::TCells;

const fs::path SampleFolder = fs::path(VARNEL_TESTDATA) / "xls";

bool HaveLibreOffice() {
  return !RunCommand("command -v soffice").empty();
}

// A grid of exactly the rows given (counts include the header row and column).
core::Grid MakeGrid(const TCells& rows) {
  size_t cols = 0;
  for (const auto& row : rows) cols = std::max(cols, row.size());
  core::Grid grid(static_cast<int>(cols) + 1, static_cast<int>(rows.size()) + 1);
  core::testing::Fill(grid, rows);
  return grid;
}

std::string Xlrd(const std::string& file, const std::string& sheet = "") {
  return RunCommand("/usr/bin/python3 '" VARNEL_SOURCE_DIR "/xls/testing/xlrd_cells.py' '" + file +
                    "' " + (sheet.empty() ? "" : "'" + sheet + "'") + " 2>&1");
}

// The lines of text that start with prefix.
std::string Lines(const std::string& text, const std::string& prefix) {
  std::istringstream in(text);
  std::string out;
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(prefix)) out += line + "\n";
  return out;
}

class GridExcelExport : public ::testing::Test {
 protected:
  std::string Save(const core::Grid& grid, const std::string& file) {
    TGridExcelIO(const_cast<core::Grid*>(&grid)).XLSExport(temp_.Path(file));
    return temp_.Path(file);
  }
  std::string SaveError(const core::Grid& grid, const std::string& file) {
    try {
      Save(grid, file);
    } catch (const core::EVarnelError& e) {
      return e.what();
    }
    return "";
  }
  core::testing::TTempDir temp_;
};

// Typed texts of every kind, the locale's short date and time among them
// (ja-JP: yyyy/MM/dd and H:mm), line breaks, a merged area and a formula.
const TCells TypedTexts = {
    {u"12", u"1,234", u"50%", u"¥1,000", u"1.5E+3", u"TRUE", u"日本語の文字列", u"12,34"},
    {u"-3.5", u"2026/12/12", u"13:45", u"2026/12/12 13:45", u"1234,567", u"a\r\nb", u"c\rd",
     u" x "},
    {u"2", u"merged", u"", u"", u"false", u"12.5%", u"%50", u"1,200¥"},
    {u"=SUM(A1:A3)", u"", u"", u"", u"=B1*2", u"=\"a\"&\"b\"", u"yes", u""},
};

core::Grid TypedGrid() {
  core::Grid grid = MakeGrid(TypedTexts);
  grid.MergeCells(2, 3, 3, 2);  // B3:D4
  grid.SetRowHeight(2, 40);
  grid.SetColWidth(1, 100);
  return grid;
}

TEST_F(GridExcelExport, XlrdReadsTypesValuesAndFormats) {
  if (!HavePythonModules("xlrd")) GTEST_SKIP() << "python3-xlrd is not installed";
  const std::string out = Xlrd(Save(TypedGrid(), "typed.xls"));
  // Every cell: Tahoma 8.25 pt, left, centred vertically like the grid, no fill.
  auto cell = [](const std::string& rc, const std::string& value, const std::string& format,
                 int wrap = 0) {
    return rc + " " + value + " '" + format + "' Tahoma 165 1 1 " + std::to_string(wrap) + " 0\n";
  };
  const std::string general = "General", yen = "\"¥\"#,##0;\"¥\"\\\\-#,##0",
                    yenAfter = "#,##0\"¥\";\\\\-#,##0\"¥\"";
  EXPECT_EQ(Lines(out, "sheet"), "sheet Sheet1 selected=1 rows=4 cols=8\n");
  EXPECT_EQ(Lines(out, "merged"), "merged 2 4 1 4\n");
  // Heights and widths: pixels less the cell margin of 2, 15 twips or 256/7
  // width units per pixel.
  EXPECT_EQ(Lines(out, "height"), "height 0 300\nheight 1 570\nheight 2 300\nheight 3 300\n");
  EXPECT_EQ(Lines(out, "width 0"), "width 0 3584\n");
  EXPECT_EQ(Lines(out, "width 1"), "width 1 2267\n");
  const std::string expected =
      cell("0 0 number", "12.0", general) + cell("0 1 number", "1234.0", "#,##0") +
      cell("0 2 number", "0.5", "0%") + cell("0 3 number", "1000.0", yen) +
      cell("0 4 number", "1500.0", "0.00E+00") + cell("0 5 bool", "1", general) +
      cell("0 6 text", "'日本語の文字列'", general) + cell("0 7 text", "'12,34'", general) +
      cell("1 0 number", "-3.5", general) + cell("1 1 xldate", "46368.0", "yyyy/mm/dd") +
      cell("1 2 xldate", "0.5729166666666666", "hh:mm") +
      cell("1 3 xldate", "46368.572916666664", "yyyy/mm/dd hh:mm") +
      cell("1 4 text", "'1234,567'", general) + cell("1 5 text", "'a\\nb'", general, 1) +
      cell("1 6 text", "'c\\nd'", general, 1) + cell("1 7 text", "' x '", general) +
      cell("2 0 number", "2.0", general) + cell("2 1 text", "'merged'", general) +
      cell("2 2 blank", "''", general) + cell("2 3 blank", "''", general) +
      cell("2 4 bool", "0", general) + cell("2 5 number", "0.125", "0.0%") +
      cell("2 6 number", "0.5", "%0") + cell("2 7 number", "1200.0", yenAfter) +
      // Formulas have no stored result until a spreadsheet program calculates them.
      cell("3 0 error", "0", general) + cell("3 1 blank", "''", general) +
      cell("3 2 blank", "''", general) + cell("3 3 blank", "''", general) +
      cell("3 4 error", "0", general) + cell("3 5 error", "0", general) +
      cell("3 6 text", "'yes'", general) +
      // An empty cell without a look of its own has no record: xlrd gives it
      // the sheet's default format.
      "3 7 empty '' 'General' Arial 200 0 2 0 0\n";
  std::string cells;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) cells += line + "\n";
  EXPECT_EQ(cells, expected);
}

TEST_F(GridExcelExport, LibreOfficeCalculatesTheFormulasAndShowsTheCells) {
  if (!HaveLibreOffice()) GTEST_SKIP() << "LibreOffice is not installed";
  Save(TypedGrid(), "typed.xls");
  RunCommand("cd '" + temp_.Root().string() + "' && soffice -env:UserInstallation=file://" +
             temp_.Path("profile") +
             " --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' typed.xls "
             ">/dev/null 2>&1");
  // LibreOffice shows Booleans under the General format as 1 and 0, as it
  // does for the Booleans python3-xlwt writes.
  EXPECT_EQ(temp_.Read("typed.csv"),
            "12,\"1,234\",50%,\"¥1,000\",1.50E+03,1,日本語の文字列,\"12,34\"\n"
            "-3.5,2026/12/12,13:45,2026/12/12 13:45,\"1234,567\",\"a\nb\",\"c\nd\", x \n"
            "2,merged,,,0,12.5%,%50,\"1,200¥\"\n"
            "10.5,,,,2468,ab,yes,\n");
}

// Formulas typed into the grid survive two saves: the first stores them
// uncalculated, opening shows their text again, the second writes the same
// formulas, and LibreOffice calculates them.
TEST_F(GridExcelExport, FormulasSurviveTwoSaves) {
  const TCells typed = {{u"5", u"=1+2*3", u"=SUM(A1:B1)", u"=\"a\"&\"b\"", u"=Sheet1!A1*2",
                         u"=IF(A1>1,\"yes\",#N/A)", u"=-(2^2)"}};
  Save(MakeGrid(typed), "twice.xls");
  for (int save = 1; save <= 2; ++save) {
    SCOPED_TRACE(save);
    core::Grid reopened;
    TGridExcelIO(&reopened).XLSImport(temp_.Path("twice.xls"));
    for (size_t c = 1; c < typed[0].size(); ++c)
      EXPECT_EQ(core::ToUtf8(reopened.Cell(static_cast<int>(c) + 1, 1)), core::ToUtf8(typed[0][c]));
    if (save == 1) Save(reopened, "twice.xls");
  }
  if (!HaveLibreOffice()) return;
  RunCommand("cd '" + temp_.Root().string() + "' && soffice -env:UserInstallation=file://" +
             temp_.Path("profile") +
             " --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' twice.xls "
             ">/dev/null 2>&1");
  EXPECT_EQ(temp_.Read("twice.csv"), "5,7,12,ab,10,yes,-4\n");
}

TEST_F(GridExcelExport, CellLooksGiveFontsFillsAndPictures) {
  if (!HavePythonModules("xlrd")) GTEST_SKIP() << "python3-xlrd is not installed";
  // A 4 x 3 PNG made by Python's zlib, and a 2 x 2 .bmp file.
  RunCommand(
      "/usr/bin/python3 -c \"import struct, zlib, sys\n"
      "def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', "
      "zlib.crc32(t + d))\n"
      "raw = b''.join(b'\\\\0' + bytes([200, 30, 30] * 4) for _ in range(3))\n"
      "sys.stdout.buffer.write(b'\\\\x89PNG\\\\r\\\\n\\\\x1a\\\\n' + chunk(b'IHDR', "
      "struct.pack('>IIBBBBB', 4, 3, 8, 2, 0, 0, 0)) + chunk(b'IDAT', zlib.compress(raw)) + "
      "chunk(b'IEND', b''))\" > '" +
      temp_.Path("red.png") + "'");
  const std::string pngText = temp_.Read("red.png");
  ASSERT_TRUE(pngText.starts_with("\x89PNG"));
  std::vector<uint8_t> bmp(54 + 16);
  bmp[0] = 'B', bmp[1] = 'M', bmp[2] = 70, bmp[10] = 54, bmp[14] = 40, bmp[18] = 2, bmp[22] = 2;
  bmp[26] = 1, bmp[28] = 24, bmp[34] = 16;

  core::Grid grid = MakeGrid({{u"plain", u"", u"bold"}, {u"", u"grey"}});
  auto picture = std::make_shared<core::TCellObject>();
  picture->PictureFormat = "png";
  picture->PictureData.assign(pngText.begin(), pngText.end());
  grid.SetCellObject(2, 1, picture);
  auto bitmap = std::make_shared<core::TCellObject>();
  bitmap->PictureFormat = "bmp";
  bitmap->PictureData = bmp;
  grid.SetCellObject(1, 2, bitmap);
  auto bold = std::make_shared<core::TCellObject>();
  bold->FontName = u"MS Gothic";
  bold->FontSize = 12;
  bold->Bold = true;
  grid.SetCellObject(3, 1, bold);
  auto grey = std::make_shared<core::TCellObject>();
  grey->BrushColor = 0xD0D0D0;  // nearest palette colour: entry 15, 0xC0C0C0
  grid.SetCellObject(2, 2, grey);
  grid.VAlignment = core::TVAlignment::Bottom;
  const std::string file = Save(grid, "looks.xls");

  const std::string out = Xlrd(file);
  EXPECT_NE(out.find("0 0 text 'plain' 'General' Tahoma 165 1 2 0 0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("0 2 text 'bold' 'General' MS Gothic 240 1 2 0 0\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("1 1 text 'grey' 'General' Tahoma 165 1 2 0 1\n"), std::string::npos) << out;
  const std::string colour =
      RunCommand("/usr/bin/python3 -c \"import xlrd; b = xlrd.open_workbook('" + file +
                 "', formatting_info=True); c = b.sheet_by_index(0).cell(1, 1); "
                 "print(b.xf_list[c.xf_index].background.pattern_colour_index)\"");
  EXPECT_EQ(colour, "22\n");  // engine colour 15 + 7

  if (!HaveLibreOffice()) return;
  RunCommand("cd '" + temp_.Root().string() + "' && soffice -env:UserInstallation=file://" +
             temp_.Path("profile") + " --headless --convert-to fods looks.xls >/dev/null 2>&1");
  const std::string objects =
      RunCommand("/usr/bin/python3 '" VARNEL_SOURCE_DIR "/xls/testing/lo_pictures.py' '" +
                 temp_.Path("looks.fods") + "' | cut -f1-4 | sort");
  EXPECT_EQ(objects, "Sheet1\t0\t1\timage\nSheet1\t1\t0\timage\n");
  const std::string sha1 = RunCommand("sha1sum '" + temp_.Path("red.png") + "' | cut -c1-40");
  EXPECT_NE(RunCommand("/usr/bin/python3 '" VARNEL_SOURCE_DIR "/xls/testing/lo_pictures.py' '" +
                       temp_.Path("looks.fods") + "'")
                .find(sha1.substr(0, 40)),
            std::string::npos);
}

TEST_F(GridExcelExport, SavingAgainReplacesTheFirstSheetAndKeepsTheOthers) {
  if (!HavePythonModules("xlrd")) GTEST_SKIP() << "python3-xlrd is not installed";
  Save(MakeGrid({{u"first", u"wide"}, {u"x"}}), "book.xls");
  // A second sheet, as another program would add it, named by a sheet name.
  core::Grid second = MakeGrid({{u"second", u"=Sheet1!A1"}});
  TGridExcelIO(&second).XLSExport(temp_.Path("book.xls"), u"Other");
  const std::string file = Save(MakeGrid({{u"third"}}), "book.xls");
  const std::string out = Xlrd(file);
  EXPECT_EQ(Lines(out, "sheet"),
            "sheet Sheet1 selected=1 rows=1 cols=1\n"
            "sheet Other selected=0 rows=1 cols=2\n");
  EXPECT_EQ(out.find("'first'"), std::string::npos) << out;
  EXPECT_NE(out.find("0 0 text 'third'"), std::string::npos);
  core::Grid reopened;
  TGridExcelIO(&reopened).XLSImport(file);
  EXPECT_EQ(reopened.RowCount(), 2);
  EXPECT_EQ(reopened.ColCount(), 2);
  EXPECT_EQ(reopened.Cell(1, 1), u"third");
  if (!HaveLibreOffice()) return;
  // The other sheet's reference to the first now reads the saved grid.
  RunCommand("cd '" + temp_.Root().string() + "' && soffice -env:UserInstallation=file://" +
             temp_.Path("profile") +
             " --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,"
             "false,false,false,2' book.xls >/dev/null 2>&1");
  EXPECT_EQ(temp_.Read("book-Other.csv"), "second,third\n");
}

TEST_F(GridExcelExport, LimitsAreRefusedBeforeAnythingIsWritten) {
  temp_.Write("wide.xls", "old");
  core::Grid wide(258, 2);
  EXPECT_EQ(SaveError(wide, "wide.xls"),
            "The grid has 257 columns; an Excel 97-2003 sheet holds at most 256 columns");
  core::Grid tall(2, 65538);
  EXPECT_EQ(SaveError(tall, "tall.xls"),
            "The grid has 65537 rows; an Excel 97-2003 sheet holds at most 65536 rows");
  EXPECT_EQ(temp_.Read("wide.xls"), "old");
  EXPECT_FALSE(fs::exists(temp_.Path("tall.xls")));

  // The widest and the longest grid a sheet holds are written.
  if (!HavePythonModules("xlrd")) return;
  core::Grid widest(257, 2), longest(2, 65537);
  widest.SetCell(256, 1, u"last");
  longest.SetCell(1, 65536, u"last");
  std::string out = Xlrd(Save(widest, "widest.xls"));
  EXPECT_EQ(Lines(out, "sheet"), "sheet Sheet1 selected=1 rows=1 cols=256\n");
  EXPECT_NE(out.find("0 255 text 'last'"), std::string::npos);
  out = Xlrd(Save(longest, "longest.xls"));
  EXPECT_EQ(Lines(out, "sheet"), "sheet Sheet1 selected=1 rows=65536 cols=1\n");
  EXPECT_NE(out.find("65535 0 text 'last'"), std::string::npos);
}

TEST_F(GridExcelExport, AFailedSaveLeavesTheTargetAsItWas) {
  const std::string target = Save(MakeGrid({{u"kept"}}), "book.xls");
  const std::string before = temp_.Read("book.xls");

  // A formula the parser refuses: the message names the cell.
  const std::string error = SaveError(MakeGrid({{u"a", u"b"}, {u"c", u"== total =="}}), "book.xls");
  EXPECT_TRUE(error.starts_with("The formula in cell B2 (row 2, column 2) cannot be saved: "))
      << error;
  EXPECT_GT(error.size(),
            std::string("The formula in cell B2 (row 2, column 2) cannot be saved: ").size());
  EXPECT_EQ(temp_.Read("book.xls"), before);

  // A target that is not a workbook is refused as it is read.
  temp_.Write("text.xls", "a\tb\n");
  EXPECT_EQ(SaveError(MakeGrid({{u"x"}}), "text.xls"), "The file \"\" is invalid");
  EXPECT_EQ(temp_.Read("text.xls"), "a\tb\n");

  // The disk fills up while the new workbook is written: a child process may
  // write no more than a few bytes into any file.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    try {
      TGridExcelIO io;
      core::Grid grid = MakeGrid({{u"new"}});
      io.TargetGrid = &grid;
      io.XLSExport(target);
    } catch (const core::EVarnelError&) {
      _exit(3);
    }
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
  EXPECT_EQ(temp_.Read("book.xls"), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(temp_.Root()), fs::directory_iterator()), 2)
      << "no temporary file is left behind";
}

// The save command's trim and the export on two samples: a sheet of four
// corner cells in a 65,536 x 256 range stays about as small as the sample,
// and merged areas over empty columns survive the trim; xlrd counts both in
// the sample and in the saved file.
TEST_F(GridExcelExport, SparseAndMergedSamplesKeepTheirShape) {
  if (!fs::is_directory(SampleFolder)) GTEST_SKIP() << "no sample files in " << SampleFolder;
  if (!HavePythonModules("xlrd")) GTEST_SKIP() << "python3-xlrd is not installed";
  auto shape = [](const std::string& file) {
    return RunCommand(
        "/usr/bin/python3 -c \"import sys, xlrd\n"
        "s = xlrd.open_workbook(sys.argv[1], formatting_info=True).sheet_by_index(0)\n"
        "cells = [(r, c, v) for r in range(s.nrows) for c, v in "
        "enumerate(s.row_values(r)) if v != '']\n"
        "print(len(s.merged_cells), cells[:4], len(cells))\" '" +
        file + "'");
  };
  for (const std::string name : {"51535.xls", "issue_271.xls"}) {
    SCOPED_TRACE(name);
    const std::string sample = (SampleFolder / name).string();
    core::Grid grid;
    TGridExcelIO(&grid).XLSImport(sample);
    grid.TrimRows();
    grid.TrimCols();
    const std::string saved = Save(grid, "saved-" + name);
    EXPECT_EQ(shape(saved), shape(sample));
    EXPECT_LT(fs::file_size(saved), 2 * fs::file_size(sample));
  }
}

// The pictures of the samples with JPEG, PNG, WMF and EMF pictures, and with
// JPEG, PNG and Macintosh PICT pictures, on their first sheets go through the
// grid into a new file and over the sample itself with their bytes unchanged,
// as an independent reader of the picture store sees them. (Over the sample,
// the store keeps the cleared sheet's entries beside the ones written again.)
TEST_F(GridExcelExport, MetafilePicturesKeepTheirBytes) {
  if (!HavePythonModules("olefile")) GTEST_SKIP() << "python3-olefile is not installed";
  auto pictures = [](const std::string& file) {
    return RunCommand("/usr/bin/python3 '" VARNEL_SOURCE_DIR "/xls/testing/xls_blips.py' '" + file +
                      "' 2>&1 | uniq");
  };
  for (const auto& [name, kinds] :
       {std::pair<std::string, std::string>{"SimpleWithImages.xls", "emf jpeg png wmf"},
        {"SimpleWithImages-mac.xls", "jpeg pict pict pict png"}}) {
    SCOPED_TRACE(name);
    const fs::path sample = SampleFolder / name;
    if (!fs::exists(sample)) GTEST_SKIP() << "no sample file " << sample;
    const std::string before = pictures(sample.string());
    std::string kindsBefore;
    for (size_t line = 0; line < before.size(); line = before.find('\n', line) + 1)
      kindsBefore +=
          (kindsBefore.empty() ? "" : " ") + before.substr(line, before.find(' ', line) - line);
    ASSERT_EQ(kindsBefore, kinds) << before;
    fs::copy_file(sample, temp_.Path("over-" + name));
    for (const std::string& saved : {"new-" + name, "over-" + name}) {
      SCOPED_TRACE(saved);
      core::Grid grid;
      TGridExcelIO(&grid).XLSImport(sample.string());
      grid.TrimRows();
      grid.TrimCols();
      EXPECT_EQ(pictures(Save(grid, saved)), before);
    }
  }
}

// A saved grid opened again: a text the typed conversion keeps as a string
// comes back as it was; texts it turns into numbers, dates and times are
// shown again by the number format the conversion gives them (counted in
// differences, with the reason).
void ExpectSameTexts(const core::Grid& saved, const core::Grid& reopened, const std::string& name,
                     std::map<std::string, int>& differences) {
  EXPECT_EQ(reopened.MergedAreas(), saved.MergedAreas());
  for (int r = 1; r < saved.RowCount(); ++r) {
    for (int c = 1; c < saved.ColCount(); ++c) {
      const std::u16string_view before = saved.Cell(c, r), after = reopened.Cell(c, r);
      if (before == after) continue;
      // A cell a merged area covers is not shown and not saved.
      const core::TGridRect area = saved.MergedArea(c, r);
      if (area.Left != c || area.Top != r) continue;
      const cells::TTypedText typed = cells::ConvertTypedText(before);
      if (typed.Kind == cells::TTypedText::TKind::String) {
        ADD_FAILURE() << name << " row " << r << " column " << c << ": " << core::ToUtf8(before)
                      << " -> " << core::ToUtf8(after);
        continue;
      }
      ++differences[typed.Kind == cells::TTypedText::TKind::DateTime
                        ? "a date or time shown again in the locale's short format"
                        : "a number shown again in the format its text gives it (General "
                          "without its separators, padding and leading zeros, 0%, "
                          "0.00E+00, currency) instead of the format it had"];
    }
  }
}

// Each sample opened, its rows put in another order (as a sort does) and
// saved over itself: xlrd sees the same sheets and names, every sheet but
// the first with the same cells, and opening the file again shows the grid
// that was saved. Files the engine does not read stay as they were.
TEST_F(GridExcelExport, SampleFilesSavedOverThemselvesKeepTheirOtherSheets) {
  if (!fs::is_directory(SampleFolder)) GTEST_SKIP() << "no sample files in " << SampleFolder;
  if (!HavePythonModules("xlrd")) GTEST_SKIP() << "python3-xlrd is not installed";
  const std::string digest = "/usr/bin/python3 '" VARNEL_SOURCE_DIR "/xls/testing/xls_digest.py' ";
  int saved = 0;
  std::map<std::string, int> differences;
  for (const auto& entry : fs::directory_iterator(SampleFolder)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".xls") continue;
    SCOPED_TRACE(name);
    const std::string copy = temp_.Path(name);
    fs::copy_file(entry.path(), copy, fs::copy_options::overwrite_existing);
    const std::string before = temp_.Read(name);
    core::Grid grid;
    try {
      TGridExcelIO(&grid).XLSImport(copy);
    } catch (const core::EVarnelError&) {
      // Excel 5.0/95 and encrypted files: a save is refused as well.
      EXPECT_NE(SaveError(MakeGrid({{u"added", u"1"}}), name), "");
      EXPECT_EQ(temp_.Read(name), before);
      continue;
    }
    if (grid.UsedRowCount() == 0) continue;
    for (int top = 1, bottom = grid.RowCount() - 1; top < bottom; ++top, --bottom)
      grid.SwapRows(top, bottom);
    // The save command trims the grid first.
    grid.TrimRows();
    grid.TrimCols();
    const std::string linesBefore = RunCommand(digest + "'" + copy + "'");
    ASSERT_EQ(SaveError(grid, name), "");
    ++saved;
    const std::string linesAfter = RunCommand(digest + "'" + copy + "'");
    EXPECT_EQ(Lines(linesAfter, copy + "\tbook"), Lines(linesBefore, copy + "\tbook"));
    EXPECT_EQ(Lines(linesAfter, copy + "\tname"), Lines(linesBefore, copy + "\tname"));
    // The first sheet keeps its name; the others keep everything.
    const std::string sheetsBefore = Lines(linesBefore, copy + "\tsheet");
    const std::string sheetsAfter = Lines(linesAfter, copy + "\tsheet");
    const size_t firstBefore = sheetsBefore.find('\n'), firstAfter = sheetsAfter.find('\n');
    EXPECT_EQ(sheetsAfter.substr(firstAfter), sheetsBefore.substr(firstBefore));
    EXPECT_EQ(sheetsAfter.substr(0, sheetsAfter.find("\tvisibility")),
              sheetsBefore.substr(0, sheetsBefore.find("\tvisibility")));
    core::Grid reopened;
    TGridExcelIO(&reopened).XLSImport(copy);
    reopened.TrimRows();
    reopened.TrimCols();
    EXPECT_EQ(reopened.RowCount(), grid.RowCount());
    EXPECT_EQ(reopened.ColCount(), grid.ColCount());
    ExpectSameTexts(grid, reopened, name, differences);
  }
  EXPECT_GT(saved, 40);
  for (const auto& [reason, count] : differences)
    std::cout << count << " cells: " << reason << "\n";
}

// Open each sample file, save its grid as a new .xls, open that again: the
// grid shows the same texts, apart from the texts the typed conversion turns
// into numbers, dates and times, which are shown again by the number format
// the conversion gives them (counted below, with the reason).
TEST_F(GridExcelExport, SampleFilesRoundTripThroughTheGrid) {
  if (!fs::is_directory(SampleFolder)) GTEST_SKIP() << "no sample files in " << SampleFolder;
  int files = 0;
  std::map<std::string, int> differences;
  for (const auto& entry : fs::directory_iterator(SampleFolder)) {
    if (entry.path().extension() != ".xls") continue;
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    core::Grid first;
    first.Clear();
    first.SetColCount(2);
    try {
      TGridExcelIO(&first).XLSImport(entry.path().string());
    } catch (const core::EVarnelError&) {
      continue;  // Excel 5.0/95 and encrypted files are not opened
    }
    // The save command trims the grid first.
    first.TrimRows();
    first.TrimCols();
    if (first.UsedRowCount() == 0) continue;
    if (first.RowCount() - 1 > 65536 || first.ColCount() - 1 > 256) continue;
    ++files;
    const std::string saved = temp_.Path("again-" + name);
    TGridExcelIO(&first).XLSExport(saved);
    core::Grid second;
    second.Clear();
    second.SetColCount(2);
    TGridExcelIO(&second).XLSImport(saved);
    ExpectSameTexts(first, second, name, differences);
  }
  EXPECT_GT(files, 40);
  for (const auto& [reason, count] : differences)
    std::cout << count << " cells: " << reason << "\n";
}

// A FIFO target is never read first (which would wait for a writer that
// never comes): it receives a new workbook, which xlrd reads.
TEST_F(GridExcelExport, FifoTargetReceivesANewWorkbook) {
  if (!HavePythonModules("xlrd")) GTEST_SKIP() << "python3-xlrd is not installed";
  ASSERT_EQ(mkfifo(temp_.Path("pipe.xls").c_str(), 0600), 0);
  std::thread reader([&] { temp_.Write("received.xls", temp_.Read("pipe.xls")); });
  Save(MakeGrid({{u"through", u"the fifo"}}), "pipe.xls");
  reader.join();
  const std::string out = Xlrd(temp_.Path("received.xls"));
  EXPECT_EQ(Lines(out, "sheet"), "sheet Sheet1 selected=1 rows=1 cols=2\n");
  EXPECT_NE(out.find("0 1 text 'the fifo'"), std::string::npos) << out;
  EXPECT_TRUE(fs::is_fifo(temp_.Path("pipe.xls")));
}

}  // namespace
}  // namespace xls
