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
#include "core/utf8.h"
#include "xls/biff/record_ids.h"
#include "xls/grid_excel_io.h"
#include "xls/ole2/ole2_builder.h"
#include "xls/testing/workbook_builder.h"

namespace xls {
namespace {

namespace fs = std::filesystem;
using core::testing::HavePythonModules;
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

// What the text formats of the sample files put around a text: literal text
// before it, and a space for each "_" padding (the width of the character
// after it). Every other format there shows a text as it is.
struct TTextAround {
  std::u16string_view Before, After;
};
const std::map<std::u16string_view, TTextAround> TextSections = {
    {u"\\C\\O\\B\\ \\o\\n\\ @", {u"COB on ", u""}},
    {u"\\C\\R\\O\\N\\T\\A\\B\\ \\o\\n\\ @", {u"CRONTAB on ", u""}},
    {u"\\R\\e\\s\\u\\l\\t\\ \\o\\n\\ @", {u"Result on ", u""}},
    {u"\\S\\Q\\L\\ \\:\\ @", {u"SQL : ", u""}},
    {u"\\S\\Q\\L\\ \\R\\e\\q\\u\\e\\s\\t\\ \\f\\o\\r\\ @", {u"SQL Request for ", u""}},
    {u"_-* #,##0_-;\\-* #,##0_-;_-* \"-\"??_-;_-@_-", {u" ", u" "}},
    {u"_ * #,##0_ ;_ * \\-#,##0_ ;_ * \"-\"_ ;_ @_ ", {u" ", u" "}},
    {u"_ * #,##0.00_ ;_ * \\-#,##0.00_ ;_ * \"-\"??_ ;_ @_ ", {u" ", u" "}},
    {u"_ \"\\\"* #,##0_ ;_ \"\\\"* \\-#,##0_ ;_ \"\\\"* \"-\"_ ;_ @_ ", {u" ", u" "}},
    {u"_ \"\\\"* #,##0.00_ ;_ \"\\\"* \\-#,##0.00_ ;_ \"\\\"* \"-\"??_ ;_ @_ ", {u" ", u" "}},
    {u"_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"??_);_(@_)", {u" ", u" "}},
};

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
  if (!HavePythonModules("xlrd")) GTEST_SKIP() << "python3-xlrd is not installed";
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
    // (and the previews of embedded objects) may add rows and columns.
    const int rows = std::max(std::stoi(items[0][1]), std::stoi(items[0][3]));
    const int cols = std::stoi(items[0][2]);
    const bool drawings = file.filename() == "SimpleWithImages.xls" ||
                          file.filename() == "SimpleWithImages-mac.xls" ||
                          file.filename() == "picture.xls" ||
                          file.filename() == "WithEmbeddedObjects.xls";
    EXPECT_GE(grid.RowCount(), rows > 0 ? rows + 1 : 101);
    EXPECT_GE(grid.ColCount(), cols > 0 ? cols + 1 : 2);
    if (!drawings) {
      EXPECT_EQ(grid.RowCount(), rows > 0 ? rows + 1 : 101);
      EXPECT_EQ(grid.ColCount(), cols > 0 ? cols + 1 : 2);
    }
    int pictures = 0;
    for (int r = 1; r < grid.RowCount(); ++r)
      for (int c = 1; c < grid.ColCount(); ++c)
        if (auto object = grid.CellObject(c, r); object && !object->PictureData.empty()) ++pictures;
    const std::map<std::string, int> picturesOfFirstSheets = {{"SimpleWithImages.xls", 4},
                                                              {"SimpleWithImages-mac.xls", 5},
                                                              {"WithEmbeddedObjects.xls", 2},
                                                              {"picture.xls", 1},
                                                              {"57231_MixedGasReport.xls", 1}};
    const auto known = picturesOfFirstSheets.find(file.filename().string());
    EXPECT_EQ(pictures, known == picturesOfFirstSheets.end() ? 0 : known->second);
    for (size_t i = 1; i < items.size(); ++i) {
      const std::vector<std::string>& item = items[i];
      const int row = std::stoi(item[1]) + 1, col = std::stoi(item[2]) + 1;
      if (item[0] == "text") {
        // A text shows as it is, inside what its format puts around it.
        const auto around = TextSections.find(FromHex(item[4]));
        const std::u16string expected =
            around == TextSections.end()
                ? FromHex(item[3])
                : std::u16string(around->second.Before) + FromHex(item[3]) +
                      std::u16string(around->second.After);
        EXPECT_EQ(grid.Cell(col, row), expected)
            << "row " << row << " col " << col << " format " << core::ToUtf8(FromHex(item[4]));
      } else if (item[0] == "number" && FromHex(item[4]) == u"General") {
        EXPECT_EQ(grid.Cell(col, row), FromHex(item[5])) << "row " << row << " col " << col;
      }
    }
  }
  EXPECT_GT(imported, 50u);
  EXPECT_EQ(refused, 6u);
}

// Japanese dates and times under built-in ids without a FORMAT record (57, 58,
// 31, 56, 33, 32), as LibreOffice with the Japanese locale shows them.
TEST(GridExcelImport, JapaneseBuiltinFormatsShowEras) {
  const fs::path file = SampleFolder / "Test2000J.xls";
  if (!fs::exists(file)) GTEST_SKIP() << "no sample file " << file;
  core::Grid grid(2, 101);
  TGridExcelIO(&grid).XLSImport(file.string());
  const struct {
    int Col, Row;
    std::u16string_view Text;
  } cells[] = {
      {2, 2, u"明治33年11月21日"}, {3, 2, u"M33.12.21"},       {2, 3, u"大正9年11月22日"},
      {3, 3, u"T3.12.22"},         {2, 4, u"昭和5年11月23日"}, {3, 4, u"S5.12.23"},
      {2, 5, u"平成12年11月24日"}, {3, 5, u"H12.12.24"},       {2, 6, u"2009年7月1日"},
      {3, 6, u"7月1日"},           {2, 7, u"12時23分45秒"},    {3, 7, u"12時23分"},
  };
  for (const auto& c : cells)
    EXPECT_EQ(grid.Cell(c.Col, c.Row), c.Text) << "row " << c.Row << " col " << c.Col;
}

// DateFormats.xls B1 holds 39304 (10 August 2007) under built-in id 15, which
// ECMA-376 Part 1 (18.8.30) gives as d-mmm-yy: an English month name.
TEST(GridExcelImport, BuiltinDateFormatShowsEnglishMonth) {
  const fs::path file = SampleFolder / "DateFormats.xls";
  if (!fs::exists(file)) GTEST_SKIP() << "no sample file " << file;
  core::Grid grid;
  TGridExcelIO(&grid).XLSImport(file.string());
  EXPECT_EQ(grid.Cell(2, 1), u"10-Aug-07");
}

// Furigana stored with a sample's shared strings become the cells' stored
// readings (the file's bytes: a guide "カンジ" without runs for "漢字", and
// one run over the first two characters of "漢字withColor").
TEST(GridExcelImport, FuriganaBecomeStoredReadings) {
  const fs::path file = SampleFolder / "phonetic_text.xls";
  if (!fs::exists(file)) GTEST_SKIP() << "no sample file " << file;
  core::Grid grid;
  TGridExcelIO io;
  io.TargetGrid = &grid;
  io.XLSImport(file.string());
  EXPECT_EQ(grid.Cell(1, 1), u"漢字");
  EXPECT_EQ(grid.StoredReading(1, 1), u"カンジ");
  EXPECT_EQ(grid.Cell(1, 2), u"漢字withColor");
  EXPECT_EQ(grid.StoredReading(1, 2), u"カンジwithColor");
  EXPECT_EQ(grid.StoredReading(2, 1), u"");
}

TEST(GridExcelImport, RefusesWhatIsNoWorkbook) {
  core::testing::TTempDir dir;
  dir.Write("text.xls", "a\tb\r\n");
  const Bytes noWorkbook = TOle2Builder::Flat({{u"Other", Bytes(600, 1)}}).Build().Bytes;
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

// Small workbooks built record by record.
Bytes F64(double value) {
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  return Cat({U32(uint32_t(bits)), U32(uint32_t(bits >> 32))});
}
Bytes Cell(uint16_t row, uint16_t col, uint16_t xf) {
  return Cat({U16(row), U16(col), U16(xf)});
}
testing::TRecord Number(uint16_t row, uint16_t col, double value, uint16_t xf = 15) {
  return {rid::Number, Cat({Cell(row, col, xf), F64(value)})};
}
testing::TRecord Label(uint16_t row, uint16_t col, const std::string& text, uint16_t xf = 15) {
  return {rid::Label, Cat({Cell(row, col, xf), testing::Narrow(text)})};
}
testing::TRecord BoolErr(uint16_t row, uint16_t col, uint8_t value, bool error, uint16_t xf = 15) {
  return {rid::BoolErr, Cat({Cell(row, col, xf), Bytes{value, uint8_t(error)}})};
}
// A formula "=1" whose stored result is `result`.
testing::TRecord Formula(uint16_t row, uint16_t col, double result) {
  return {rid::Formula,
          Cat({Cell(row, col, 15), F64(result), U16(0), U32(0), U16(3), Bytes{0x1E, 1, 0}})};
}
// A formula with its 8 stored result bytes and its tokens.
testing::TRecord Formula(uint16_t row, uint16_t col, const Bytes& result, const Bytes& tokens) {
  return {rid::Formula, Cat({Cell(row, col, 15), result, U16(0), U32(0),
                             U16(uint16_t(tokens.size())), tokens})};
}
testing::TRecord Merged(uint16_t top, uint16_t bottom, uint16_t left, uint16_t right) {
  return {rid::MergedCells, Cat({U16(1), U16(top), U16(bottom), U16(left), U16(right)})};
}
testing::TRecord Row(uint16_t row, uint16_t twips) {
  return {rid::Row, Cat({U16(row), U16(0), U16(0), U16(twips), U32(0), U16(0x0140), U16(15)})};
}
testing::TRecord ColInfo(uint16_t col, uint16_t width) {
  return {rid::ColInfo, Cat({U16(col), U16(col), U16(width), U16(15), U16(0), U16(0)})};
}
testing::TRecord Zoom(uint16_t num, uint16_t den) {
  return {rid::Scl, Cat({U16(num), U16(den)})};
}
testing::TRecord DefaultRowHeight(uint16_t twips) {
  return {rid::DefaultRowHeight, Cat({U16(0), U16(twips)})};
}

// XF 16 has the format "0%" (built-in 9), XF 17 "yyyy-mm-dd", XF 18 "0.00" (built-in 2).
constexpr uint16_t XfPercent = 16, XfDate = 17, XfFixed = 18;

struct TSheetFixture {
  std::string Name;
  std::vector<testing::TRecord> Records;
};

Bytes Book(const std::vector<TSheetFixture>& sheets, uint16_t activeSheet = 0,
           const std::vector<testing::TRecord>& moreGlobals = {}) {
  TStreamBuilder b;
  b.Bof(0x0005);
  b.Add(rid::Window1, Cat({U16(0), U16(0), U16(1000), U16(800), U16(0x38), U16(activeSheet), U16(0),
                           U16(1), U16(600)}));
  const Bytes font =
      Cat({U16(200), U16(0), U16(0x7FFF), U16(400), U16(0), Bytes(4), testing::Narrow("Arial", 1)});
  for (int i = 0; i < 4; ++i) b.Add(rid::Font, font);
  b.Add(rid::Format, Cat({U16(164), testing::Narrow("yyyy-mm-dd")}));
  auto xf = [&](uint16_t format, bool style) {
    b.Add(rid::XF, Cat({U16(0), U16(format), U16(style ? 0xFFF5 : 0x0001), Bytes{0x20, 0, 0, 0},
                        Bytes(10)}));
  };
  for (int i = 0; i < 15; ++i) xf(0, true);
  xf(0, false);
  xf(9, false);
  xf(164, false);
  xf(2, false);
  for (const TSheetFixture& sheet : sheets) b.BoundSheet(sheet.Name);
  for (const testing::TRecord& r : moreGlobals) b.Add(r.Id, r.Data);
  b.Eof();
  for (size_t i = 0; i < sheets.size(); ++i) b.Sheet(i == activeSheet, sheets[i].Records);
  return TOle2Builder::Flat({{u"Workbook", Bytes(b)}}).Build().Bytes;
}

class GridExcelImportFixture : public ::testing::Test {
 protected:
  // Imports the workbook into a grid left as the open command leaves it:
  // cleared, two columns.
  void Import(const Bytes& book) {
    dir.Write("book.xls", std::string(book.begin(), book.end()));
    grid.SetColCount(2);
    io.XLSImport(dir.Path("book.xls"));
  }
  core::testing::TTempDir dir;
  core::Grid grid;
  TGridExcelIO io{&grid};
};

TEST_F(GridExcelImportFixture, ImportsSheetOneWhicheverSheetIsActive) {
  Import(Book({{"Eins", {Label(0, 0, "one")}},
               {"Zwei", {Label(0, 0, "two")}},
               {"Drei", {Label(0, 0, "three")}}},
              2));
  EXPECT_EQ(grid.Cell(1, 1), u"one");
  EXPECT_EQ(io.SheetNames, (std::vector<std::u16string>{u"Eins", u"Zwei", u"Drei"}));
  EXPECT_EQ(io.WorkSheet, 1);
  EXPECT_EQ(io.WorkSheetNum, 1);
}

TEST_F(GridExcelImportFixture, AWorkbookWithoutSheetsIsRefused) {
  try {
    Import(Book({}));
    ADD_FAILURE();
  } catch (const core::EVarnelError& e) {
    EXPECT_STREQ(e.what(),
                 "The index \"1\" of the property \"ActiveSheet\" is not in the range 1-0");
  }
  EXPECT_TRUE(io.SheetNames.empty());
}

TEST_F(GridExcelImportFixture, TheGridTakesTheSheetsExtentAndNothingElse) {
  grid.SetCell(5, 7, u"old");
  Import(Book({{"S", {Label(2, 1, "b3")}}}));
  EXPECT_EQ(grid.RowCount(), 4);
  EXPECT_EQ(grid.ColCount(), 3);
  for (int r = 1; r < 4; ++r)
    for (int c = 1; c < 3; ++c) EXPECT_EQ(grid.Cell(c, r), r == 3 && c == 2 ? u"b3" : u"");

  // An empty sheet leaves the counts the open command set and writes nothing.
  core::Grid empty;
  empty.SetColCount(2);
  dir.Write("empty.xls", [] {
    Bytes b = Book({{"S", {}}});
    return std::string(b.begin(), b.end());
  }());
  TGridExcelIO(&empty).XLSImport(dir.Path("empty.xls"));
  EXPECT_EQ(empty.RowCount(), 101);
  EXPECT_EQ(empty.ColCount(), 2);
  EXPECT_EQ(empty.UsedRowCount(), 0);
}

TEST_F(GridExcelImportFixture, ValuesShowAsTheirFormatsRenderThem) {
  struct Case {
    testing::TRecord Record;
    std::u16string Shown;
  };
  const Case cases[] = {
      {Number(0, 0, 0.5, XfPercent), u"50%"},
      {Number(1, 0, 45366, XfDate), u"2024-03-15"},
      {Number(2, 0, 1234.5), u"1234.5"},
      {BoolErr(3, 0, 1, false), u"TRUE"},
      {BoolErr(4, 0, 0, false, XfFixed), u"FALSE"},
      {BoolErr(5, 0, 0x07, true), u"#DIV/0!"},
      {Formula(6, 0, 42), u"42"},
      {Label(7, 0, "a\nb\rc\r\nd"), u"a\r\nb\r\nc\r\nd"},
      {Number(8, 0, 1.0 / 3, XfFixed), u"0.33"},
      // A formula without a result to show (reset for recalculation, as a
      // save leaves it, or of no known kind) shows its text; a Boolean, error
      // or empty text result is shown; tokens that have no text leave the
      // result.
      {Formula(9, 0, {2, 0, 0, 0, 0, 0, 0xFF, 0xFF}, {0x1E, 1, 0, 0x1E, 2, 0, 0x1E, 3, 0, 0x05, 0x03}),
       u"=1+2*3"},
      {Formula(10, 0, {9, 0, 0, 0, 0, 0, 0xFF, 0xFF}, {0x17, 2, 0, 'a', '"'}), u"=\"a\"\"\""},
      {Formula(11, 0, {1, 0, 1, 0, 0, 0, 0xFF, 0xFF}, {0x1D, 1}), u"TRUE"},
      {Formula(12, 0, {2, 0, 0x07, 0, 0, 0, 0xFF, 0xFF}, {0x1E, 1, 0, 0x1E, 0, 0, 0x06}),
       u"#DIV/0!"},
      {Formula(13, 0, {2, 0, 0, 0, 0, 0, 0xFF, 0xFF}, {0x23, 1, 0, 0, 0}), u"#NULL!"},
      {Formula(14, 0, {3, 0, 0, 0, 0, 0, 0xFF, 0xFF}, {0x17, 0, 0}), u""},  // the empty text
  };
  std::vector<testing::TRecord> records;
  for (const Case& c : cases) records.push_back(c.Record);
  Import(Book({{"S", records}}));
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(grid.Cell(1, int(i) + 1), cases[i].Shown) << "row " << i + 1;
}

TEST_F(GridExcelImportFixture, SizesFollowTheSheetAndItsZoom) {
  struct Case {
    uint16_t ZoomNum, ZoomDen, DefaultTwips, RowTwips, ColWidth;
    int DefaultHeight, RowHeight, DefaultWidth, ColWidthPx;
  } cases[] = {
      // 255 twips: 17 pixels; DEFCOLWIDTH 8 with no STANDARDWIDTH: 2344 units, 64 pixels.
      {1, 1, 255, 450, 3656, 19, 32, 2 + 64, 2 + 100},
      // Zoom 200.
      {2, 1, 300, 450, 3656, 42, 62, 2 + 128, 2 + 200},
      // Zoom 150: 25 twips are 2.5 pixels, 35 twips 3.5; halves go to even.
      {3, 2, 25, 35, 256, 4, 6, 2 + 96, 2 + 10},
  };
  // Row 1 has no row entry and takes the default height; row 2 has its own.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ZoomNum * 100 / c.ZoomDen);
    Import(Book({{"S",
                  {{rid::DefColWidth, U16(8)},
                   DefaultRowHeight(c.DefaultTwips),
                   Row(1, c.RowTwips),
                   Number(1, 1, 1),
                   ColInfo(1, c.ColWidth),
                   Zoom(c.ZoomNum, c.ZoomDen)}}}));
    ASSERT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.RowHeight(0), c.DefaultHeight);
    EXPECT_EQ(grid.RowHeight(1), c.DefaultHeight);
    EXPECT_EQ(grid.RowHeight(2), c.RowHeight);
    EXPECT_EQ(grid.ColWidth(0), c.DefaultWidth);
    EXPECT_EQ(grid.ColWidth(1), c.DefaultWidth);
    EXPECT_EQ(grid.ColWidth(2), c.ColWidthPx);
  }
}

TEST_F(GridExcelImportFixture, MergedRangesBecomeOneGridAreaWrittenFromTheirTopLeftCell) {
  // C2 holds a value Excel would hide under the merge: it is not written.
  Import(Book(
      {{"S", {Label(1, 1, "x"), Label(1, 2, "hidden"), Label(3, 3, "d4"), Merged(1, 2, 1, 2)}}}));
  EXPECT_EQ(grid.MergedArea(2, 2), (core::TGridRect{2, 2, 3, 3}));
  EXPECT_EQ(grid.MergedArea(3, 3), (core::TGridRect{2, 2, 3, 3}));
  EXPECT_EQ(grid.MergedAreas().size(), 1u);
  EXPECT_EQ(grid.Cell(2, 2), u"x");
  EXPECT_EQ(grid.Cell(3, 2), u"");
  EXPECT_EQ(grid.Cell(4, 4), u"d4");
  EXPECT_EQ(grid.VAlignment, core::TVAlignment::Bottom);
}

TEST_F(GridExcelImportFixture, PrintOrientationComesFromThePageSetupWithPrinterSettings) {
  auto setup = [](uint16_t options) {
    return testing::TRecord{rid::Setup, Cat({Bytes(10), U16(options), Bytes(22)})};
  };
  struct Case {
    std::vector<testing::TRecord> Records;
    core::TPrintOrientation Before, After;
  } cases[] = {
      {{setup(2)}, core::TPrintOrientation::Landscape, core::TPrintOrientation::Portrait},
      {{setup(0)}, core::TPrintOrientation::Portrait, core::TPrintOrientation::Landscape},
      {{setup(4)}, core::TPrintOrientation::Landscape, core::TPrintOrientation::Landscape},
      {{setup(4 | 2)}, core::TPrintOrientation::Landscape, core::TPrintOrientation::Landscape},
      {{}, core::TPrintOrientation::Landscape, core::TPrintOrientation::Landscape},
  };
  for (const Case& c : cases) {
    grid.PrintOrientation = c.Before;
    Import(Book({{"S", c.Records}}));
    EXPECT_EQ(grid.PrintOrientation, c.After);
  }
}

// Drawing records: the globals' picture store with one PNG, JPEG or EMF blip,
// and a sheet drawing with one picture frame anchored as given.
Bytes Escher(uint16_t verInst, uint16_t type, const Bytes& body) {
  return Cat({U16(verInst), U16(type), U32(uint32_t(body.size())), body});
}
Bytes Png(uint32_t width, uint32_t height) {
  const auto be32 = [](uint32_t v) {
    return Bytes{uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
  };
  return Cat({Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, be32(13),
              Bytes{'I', 'H', 'D', 'R'}, be32(width), be32(height), Bytes{8, 6, 0, 0, 0}});
}
Bytes Jpeg(uint16_t width, uint16_t height) {
  return Cat({Bytes{0xFF, 0xD8, 0xFF, 0xE0}, U16(0x0400), Bytes{0, 0, 0xFF, 0xC0, 0, 11, 8},
              Bytes{uint8_t(height >> 8), uint8_t(height), uint8_t(width >> 8), uint8_t(width)},
              Bytes{1, 1, 0x11, 0, 0xFF, 0xD9}});
}
enum class TKind { Png, Jpeg, Emf };
std::vector<testing::TRecord> PictureRecords(TKind kind, const Bytes& data,
                                             const std::vector<uint16_t>& anchor) {
  const uint16_t blipType = kind == TKind::Png ? 0xF01E : kind == TKind::Jpeg ? 0xF01D : 0xF01A;
  const uint16_t inst = kind == TKind::Png ? 0x6E0 : kind == TKind::Jpeg ? 0x46A : 0x3D4;
  // A metafile blip: UID, 34-byte header (uncompressed size, bounds, size,
  // saved size, compression 0xFE = none, filter).
  const Bytes blipBody = kind == TKind::Emf
                             ? Cat({Bytes(16, 0xAB), U32(uint32_t(data.size())), Bytes(24),
                                    U32(uint32_t(data.size())), Bytes{0xFE, 0xFE}, data})
                             : Cat({Bytes(16, 0xAB), Bytes{0xFF}, data});
  const uint8_t storeType = kind == TKind::Png ? 6 : kind == TKind::Jpeg ? 5 : 2;
  const Bytes bse = Escher(uint16_t(2 | storeType << 4), 0xF007,
                           Cat({Bytes{storeType, storeType}, Bytes(34),
                                Escher(uint16_t(inst << 4), blipType, blipBody)}));
  const Bytes group =
      Escher(0xF, 0xF000, Cat({Escher(0, 0xF006, Bytes(16)), Escher(0x1F, 0xF001, bse)}));
  Bytes anchorBody;
  for (uint16_t v : anchor) anchorBody = Cat({anchorBody, U16(v)});
  const Bytes shape = Escher(0xF, 0xF004,
                             Cat({Escher(0x4B2, 0xF00A, Cat({U32(1025), U32(0x0A00)})),
                                  Escher(0x13, 0xF00B, Cat({U16(0x4104), U32(1)})),
                                  Escher(0, 0xF010, anchorBody), Escher(0, 0xF011, {})}));
  const Bytes groupShape =
      Escher(0xF, 0xF004, Cat({Escher(1, 0xF009, Bytes(16)), Escher(2, 0xF00A, Bytes(8))}));
  const Bytes sheet =
      Escher(0xF, 0xF002,
             Cat({Escher(0x10, 0xF008, Bytes(8)), Escher(0xF, 0xF003, Cat({groupShape, shape}))}));
  return {{rid::MsoDrawingGroup, group}, {rid::MsoDrawing, sheet}};
}

Bytes PictureBook(TKind kind, const Bytes& data, const std::vector<uint16_t>& anchor) {
  const std::vector<testing::TRecord> records = PictureRecords(kind, data, anchor);
  return Book({{"S", {Label(0, 0, "a1"), records[1]}}}, 0, {records[0]});
}

TEST_F(GridExcelImportFixture, PicturesStartInTheCellTheirAnchorMostlyCovers) {
  // Anchor B3 to D6 (0-based columns 1-3, rows 2-5); the offsets choose the start.
  struct Case {
    uint16_t Dx1, Dy1;
    int Col, Row, Width, Height;
  } cases[] = {
      // Columns of 2930 units are 80.117 pixels, rows of 255 twips 17 pixels:
      // width 2 x 80.117 - 80.117 x Dx1 / 1024, height 3 x 17 - 17 x Dy1 / 255.
      {512, 127, 2, 3, 120, 43},
      {513, 127, 3, 3, 120, 43},
      {512, 128, 2, 4, 120, 42},
      {0, 0, 2, 3, 160, 51},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Dx1) + " " + std::to_string(c.Dy1));
    const Bytes png = Png(40, 30);
    Import(PictureBook(TKind::Png, png, {0, 1, c.Dx1, 2, c.Dy1, 3, 0, 5, 0}));
    EXPECT_EQ(grid.Cell(1, 1), u"a1");
    EXPECT_GE(grid.ColCount(), 6);
    EXPECT_GE(grid.RowCount(), 8);
    const std::shared_ptr<core::TCellObject> object = grid.CellObject(c.Col, c.Row);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->PictureFormat, "png");
    EXPECT_EQ(object->PictureData, png);
    EXPECT_EQ(object->PictureWidth, c.Width);
    EXPECT_EQ(object->PictureHeight, c.Height);
    EXPECT_EQ(grid.MergedArea(c.Col, c.Row), (core::TGridRect{c.Col, c.Row, 4, 6}));
  }
}

// Overlapping merged ranges: a cell belongs to the first range holding it in
// file order, and only that range's top-left cell is written. However many
// ranges overlap, the file opens (a sweep that revisited every active range
// per row made 20,000 of them take hours).
TEST_F(GridExcelImportFixture, OverlappingMergedRangesFollowFileOrderAtAnyCount) {
  struct TRange {
    uint16_t Top, Bottom, Left, Right;
  };
  // The cells the oracle writes: those in no range, and each range's top-left
  // cell when that range is the first holding it.
  auto written = [](const std::vector<TRange>& ranges, int row, int col) {
    for (const TRange& r : ranges)
      if (row >= r.Top && row <= r.Bottom && col >= r.Left && col <= r.Right)
        return row == r.Top && col == r.Left;
    return true;
  };
  auto merged = [](const std::vector<TRange>& ranges) {
    std::vector<testing::TRecord> records;
    for (size_t from = 0; from < ranges.size(); from += 1000) {
      const size_t count = std::min<size_t>(1000, ranges.size() - from);
      Bytes data = U16(static_cast<uint16_t>(count));
      for (size_t i = from; i < from + count; ++i)
        data = Cat({data, U16(ranges[i].Top), U16(ranges[i].Bottom), U16(ranges[i].Left),
                    U16(ranges[i].Right)});
      records.push_back({rid::MergedCells, data});
    }
    return records;
  };

  const std::vector<TRange> small = {{1, 3, 1, 3}, {0, 2, 0, 2}, {2, 4, 2, 5}, {1, 1, 4, 6}, {5, 5, 0, 6}};
  std::vector<testing::TRecord> records;
  for (uint16_t r = 0; r <= 6; ++r)
    for (uint16_t c = 0; c <= 7; ++c)
      records.push_back(Label(r, c, std::to_string(r) + "," + std::to_string(c)));
  for (const testing::TRecord& record : merged(small)) records.push_back(record);
  Import(Book({{"S", records}}));
  for (int r = 0; r <= 6; ++r)
    for (int c = 0; c <= 7; ++c) {
      SCOPED_TRACE(std::to_string(r) + "," + std::to_string(c));
      const std::string text = std::to_string(r) + "," + std::to_string(c);
      EXPECT_EQ(grid.Cell(c + 1, r + 1),
                written(small, r, c) ? std::u16string(text.begin(), text.end()) : u"");
    }

  // 20,000 ranges, each from its own row to the last and over 16 columns:
  // all of them hold the rows below, and the first covers everything.
  constexpr uint16_t Count = 20000;
  std::vector<TRange> many;
  for (uint16_t i = 0; i < Count; ++i) many.push_back({i, Count, 0, 15});
  records.clear();
  for (const int r : {0, 1, 777, int{Count}})
    records.push_back(Label(static_cast<uint16_t>(r), static_cast<uint16_t>(r % 16), "x"));
  for (const testing::TRecord& record : merged(many)) records.push_back(record);
  Import(Book({{"S", records}}));
  EXPECT_EQ(grid.Cell(1, 1), u"x");
  EXPECT_EQ(grid.Cell(2, 2), u"");
  EXPECT_EQ(grid.Cell(777 % 16 + 1, 778), u"");
  // The grid reaches over the whole area, past the last column with a cell.
  EXPECT_EQ(grid.MergedArea(1, 1), (core::TGridRect{1, 1, 16, Count + 1}));
  EXPECT_EQ(grid.MergedArea(10, 777), grid.MergedArea(1, 1));
}

TEST_F(GridExcelImportFixture, PicturesBeyondReasonAreLeftOut) {
  struct Case {
    const char* Name;
    TKind Kind;
    Bytes Data;
    std::vector<uint16_t> Anchor;
    bool Merged, Picture;
  } cases[] = {
      {"a JPEG", TKind::Jpeg, Jpeg(64, 48), {0, 1, 0, 1, 0, 2, 0, 2, 0}, true, true},
      {"a PNG wider than a decoder should take",
       TKind::Png,
       Png(100000, 10),
       {0, 1, 0, 1, 0, 2, 0, 2, 0},
       true,
       false},
      {"a JPEG taller than that",
       TKind::Jpeg,
       Jpeg(10, 60000),
       {0, 1, 0, 1, 0, 2, 0, 2, 0},
       true,
       false},
      {"a PNG of no size", TKind::Png, Png(0, 0), {0, 1, 0, 1, 0, 2, 0, 2, 0}, true, false},
      {"a PNG cut short",
       TKind::Png,
       Bytes{0x89, 'P', 'N', 'G'},
       {0, 1, 0, 1, 0, 2, 0, 2, 0},
       true,
       false},
      {"a metafile, kept as it is for the view to draw",
       TKind::Emf,
       Bytes(64, 1),
       {0, 1, 0, 1, 0, 2, 0, 2, 0},
       true,
       true},
      {"an anchor beyond the last column",
       TKind::Png,
       Png(4, 4),
       {0, 1, 0, 1, 0, 300, 0, 2, 0},
       false,
       false},
      {"an anchor beyond the last row",
       TKind::Png,
       Png(4, 4),
       {0, 1, 0, 1, 0, 2, 0, 65535, 0},
       false,
       false},
      {"an anchor ending before it starts",
       TKind::Png,
       Png(4, 4),
       {0, 5, 0, 1, 0, 2, 0, 2, 0},
       false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    grid.Clear();  // pictures and merges of the case before go
    grid.SetRowCount(101);
    Import(PictureBook(c.Kind, c.Data, c.Anchor));
    EXPECT_EQ(grid.Cell(1, 1), u"a1");
    const std::shared_ptr<core::TCellObject> object = grid.CellObject(2, 2);
    EXPECT_EQ(object && !object->PictureData.empty(), c.Picture);
    const core::TGridRect area{2, 2, c.Merged ? 3 : 2, c.Merged ? 3 : 2};
    EXPECT_EQ(grid.MergedArea(2, 2), area);
    if (!c.Merged) {
      EXPECT_EQ(grid.ColCount(), 2);
    }
  }
}

}  // namespace
}  // namespace xls
