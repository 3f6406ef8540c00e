// The .xlsx import: packages built part by part show the cell kinds, number
// formats, sizes and merged areas against literal expectations, and every
// kind of bad package is refused with its message, leaving the grid as it
// was; workbooks written by python3-openpyxl and by LibreOffice are read as
// those programs (and our reading of the source .xls) say.
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <map>

#include "core/error.h"
#include "core/testing/run_command.h"
#include "core/testing/temp_dir.h"
#include "core/utf8.h"
#include "xls/grid_excel_io.h"
#include "xls/ole2/ole2_builder.h"
#include "xlsx/grid_xlsx_import.h"
#include "xlsx/testing/zip_parts.h"
#include "xlsx/xlsx_sheet_source.h"

namespace xlsx {
namespace {

namespace fs = std::filesystem;
using core::testing::HavePythonModules;
using core::testing::RunCommand;
using core::testing::TTempDir;
using testing::Anchor;
using testing::Package;
using testing::PackageWithDrawing;
using testing::Sheet;
using testing::TParts;
using testing::WorkbookRels;
using testing::WorkbookXml;
using testing::WriteZip;

std::string Import(core::Grid& grid, const std::string& path) {
  try {
    XlsxImport(grid, path);
  } catch (const core::EVarnelError& e) {
    return e.what();
  }
  return "";
}

// The grid's data area as rows of UTF-8 texts.
std::vector<std::vector<std::string>> Cells(const core::Grid& grid) {
  std::vector<std::vector<std::string>> rows;
  for (int r = 1; r < grid.RowCount(); ++r) {
    std::vector<std::string> row;
    for (int c = 1; c < grid.ColCount(); ++c) row.push_back(core::ToUtf8(grid.Cell(c, r)));
    rows.push_back(row);
  }
  return rows;
}

const std::string Styles =
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><numFmts count="2"><numFmt numFmtId="164" formatCode="yyyy/m/d"/><numFmt numFmtId="165" formatCode="&quot;¥&quot;#,##0"/></numFmts><cellStyleXfs count="1"><xf numFmtId="10"/></cellStyleXfs><cellXfs count="6"><xf numFmtId="0"/><xf numFmtId="164"/><xf numFmtId="165"/><xf numFmtId="10"/><xf numFmtId="4"/><xf numFmtId="20"/></cellXfs></styleSheet>)";
const std::string SharedStrings =
    R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="3" uniqueCount="3"><si><t>東京</t><rPh sb="0" eb="2"><t>トウキョウ</t></rPh><phoneticPr fontId="1"/></si><si><r><rPr><b/></rPr><t>太字</t></r><r><t xml:space="preserve"> と普通</t></r></si><si><t>line_x000D_
two</t></si></sst>)";

TEST(GridXlsxImport, CellsShowAsTheirKindsAndFormatsRenderThem) {
  TTempDir dir;
  const std::string path = dir.Path("cells.xlsx");
  WriteZip(path, Package(Sheet(R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c></row>)"
                               R"(<row r="2"><c r="A2" s="1"><v>45322</v></c><c r="B2" s="2"><v>1234567</v></c><c r="C2" s="3"><v>0.125</v></c><c r="D2" s="4"><v>-1234.5</v></c><c r="E2" s="5"><v>0.75</v></c></row>)"
                               R"(<row r="3"><c r="A3" t="b"><v>1</v></c><c r="B3" t="e"><v>#DIV/0!</v></c><c r="C3" t="inlineStr"><is><t>インライン</t></is></c><c r="D3"><f>SUM(B2:C2)</f><v>1234567.125</v></c><c r="E3"><f>A1&amp;"x"</f></c></row>)"
                               R"(<row r="5"><c r="B5" t="str"><f>"a"&amp;"b"</f><v>ab</v></c><c r="C5"><v>1E+20</v></c><c r="D5" s="99"><v>3</v></c></row>)"),
                         {{"xl/sharedStrings.xml", SharedStrings}, {"xl/styles.xml", Styles}}));
  core::Grid grid;
  ASSERT_EQ(Import(grid, path), "");
  const std::vector<std::vector<std::string>> expected = {
      {"東京", "太字 と普通", "line\r\ntwo", "", ""},
      {"2024/1/31", "¥1,234,567", "12.50%", "-1,234.50", "18:00"},
      {"TRUE", "#DIV/0!", "インライン", "1234567.125", "=A1&\"x\""},
      {"", "", "", "", ""},
      {"", "ab", "1E+20", "3", ""},
  };
  EXPECT_EQ(Cells(grid), expected);
}

// Cells of type "d" hold ISO 8601 texts (ECMA-376 Part 1, 18.18.11): each
// shows as the date or time it names, through the cell's format; in a 1904
// workbook too. A text that names no date shows as written.
TEST(GridXlsxImport, IsoDateCellsShowThroughTheirFormat) {
  const std::string row =
      R"(<row r="1"><c r="A1" s="1" t="d"><v>2024-01-02T00:00:00.000Z</v></c>)"
      R"(<c r="B1" s="5" t="d"><v>2024-01-02T13:45:30+09:00</v></c>)"
      R"(<c r="C1" s="1" t="d"><v>1900-02-28</v></c><c r="D1" s="5" t="d"><v>18:00:00</v></c>)"
      R"(<c r="E1" s="1" t="d"><v>2024-02-30</v></c></row>)";
  const std::vector<std::vector<std::string>> expected = {
      {"2024/1/2", "13:45", "1900/2/28", "18:00", "2024-02-30"}};
  for (const bool is1904 : {false, true}) {
    TTempDir dir;
    const std::string path = dir.Path("dates.xlsx");
    std::string workbook = WorkbookXml;
    if (is1904) workbook.replace(workbook.find("<sheets>"), 0, R"(<workbookPr date1904="1"/>)");
    WriteZip(path, Package(Sheet(row), {{"xl/styles.xml", Styles}, {"xl/workbook.xml", workbook}}));
    core::Grid grid;
    ASSERT_EQ(Import(grid, path), "");
    EXPECT_EQ(Cells(grid), expected) << (is1904 ? "1904" : "1900");
  }
}

TEST(GridXlsxImport, SizesAndMergedAreasFollowTheSheet) {
  TTempDir dir;
  const std::string path = dir.Path("sizes.xlsx");
  WriteZip(path, Package(Sheet(R"(<row r="1" ht="30" customHeight="1"><c r="A1" t="inlineStr"><is><t>merged</t></is></c><c r="B1"><v>2</v></c></row><row r="3"><c r="C3"><v>3</v></c></row>)",
                               R"(<sheetViews><sheetView zoomScale="200"/></sheetViews><sheetFormatPr defaultRowHeight="15"/><cols><col min="2" max="3" width="20" customWidth="1"/></cols>)",
                               R"(<mergeCells count="1"><mergeCell ref="A1:B2"/></mergeCells><pageSetup orientation="landscape"/>)")));
  core::Grid grid;
  ASSERT_EQ(Import(grid, path), "");
  EXPECT_EQ(grid.ColCount(), 4);
  EXPECT_EQ(grid.RowCount(), 4);
  EXPECT_EQ(core::ToUtf8(grid.Cell(1, 1)), "merged");
  EXPECT_EQ(core::ToUtf8(grid.Cell(2, 1)), "");  // covered by the merged area
  const core::TGridRect area = grid.MergedArea(1, 1);
  EXPECT_EQ(area.Right, 2);
  EXPECT_EQ(area.Bottom, 2);
  // 30 pt at 200 %: 80 px; 15 pt: 40 px; 20 characters at 200 %: 280 px.
  EXPECT_EQ(grid.RowHeight(1) - core::Grid::XYOffsetY, 80);
  EXPECT_EQ(grid.RowHeight(2) - core::Grid::XYOffsetY, 40);
  EXPECT_EQ(grid.ColWidth(2) - core::Grid::XYOffsetX, 280);
  EXPECT_EQ(grid.PrintOrientation, core::TPrintOrientation::Landscape);
}

// Sheets and shared strings of a megabyte or more are read on two cores at
// once: what the grid shows, and the check of string numbers made once both
// are read, must be as for a small package.
TEST(GridXlsxImport, LargeSheetsAndStringsReadOnTwoCoresAsSmallOnes) {
  constexpr int Rows = 12000;
  std::string strings = R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";
  std::string rows;
  for (int r = 1; r <= Rows; ++r) {
    const std::string n = std::to_string(r);
    strings += "<si><r><rPr><sz val=\"11\"/><rFont val=\"Meiryo\"/></rPr><t>桜の花 " + n +
               "</t></r><rPh sb=\"0\" eb=\"1\"><t>サクラ</t></rPh></si>";
    rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"s\"><v>" + std::to_string(r - 1) +
            "</v></c><c r=\"B" + n + "\"><v>" + n + ".5</v></c><c r=\"C" + n +
            "\" t=\"inlineStr\"><is><t>行" + n + "</t></is></c></row>";
  }
  strings += "</sst>";
  ASSERT_GE(strings.size(), size_t{1} << 20);
  ASSERT_GE(Sheet(rows).size(), size_t{1} << 20);
  TTempDir dir;
  const std::string path = dir.Path("large.xlsx");
  WriteZip(path, Package(Sheet(rows, R"(<dimension ref="A1:C12000"/>)"),
                         {{"xl/sharedStrings.xml", strings}}));
  core::Grid grid;
  ASSERT_EQ(Import(grid, path), "");
  ASSERT_EQ(grid.RowCount(), Rows + 1);
  ASSERT_EQ(grid.ColCount(), 4);
  for (int r : {1, 2, 777, Rows}) {
    const std::string n = std::to_string(r);
    EXPECT_EQ(core::ToUtf8(grid.Cell(1, r)), "桜の花 " + n);
    EXPECT_EQ(core::ToUtf8(grid.StoredReading(1, r)), "サクラ");
    EXPECT_EQ(core::ToUtf8(grid.Cell(2, r)), n + ".5");
    EXPECT_EQ(core::ToUtf8(grid.Cell(3, r)), "行" + n);
  }

  // One number past the table, in the last row.
  const std::string last = "<v>" + std::to_string(Rows - 1) + "</v>";
  std::string bad = rows;
  bad.replace(bad.rfind(last), last.size(), "<v>" + std::to_string(Rows) + "</v>");
  WriteZip(path, Package(Sheet(bad), {{"xl/sharedStrings.xml", strings}}));
  grid.SetCell(1, 1, u"kept");
  EXPECT_EQ(Import(grid, path), "The cell A12000 refers to shared string 12000, beyond the "
                                "table's 12000 strings");
  EXPECT_EQ(grid.Cell(1, 1), u"kept");
}

// A zip whose sheet part declares `size` bytes (the local and central
// headers patched alike).
std::string DeclaringSize(std::string zip, const std::string& part, uint32_t size) {
  auto patch = [&](size_t at) {
    for (int i = 0; i < 4; ++i) zip[at + i] = static_cast<char>(size >> (8 * i));
  };
  for (size_t at = zip.find("PK\x03\x04"); at != std::string::npos; at = zip.find("PK\x03\x04", at + 4))
    if (zip.compare(at + 30, part.size(), part) == 0) patch(at + 22);
  for (size_t at = zip.find("PK\x01\x02"); at != std::string::npos; at = zip.find("PK\x01\x02", at + 4))
    if (zip.compare(at + 46, part.size(), part) == 0) patch(at + 24);
  return zip;
}

TEST(GridXlsxImport, BadPackagesAreRefusedWithTheirMessageAndTheGridKept) {
  TTempDir dir;
  const std::string good = dir.Path("good.xlsx");
  WriteZip(good, Package(Sheet(R"(<row r="1"><c r="A1"><v>1</v></c></row>)")));
  const std::string goodBytes = dir.Read("good.xlsx");
  const std::string laughs =
      R"(<?xml version="1.0"?><!DOCTYPE lolz [<!ENTITY lol "lol"><!ENTITY lol2 "&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;"><!ENTITY lol3 "&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;">]><worksheet><sheetData><row><c t="inlineStr"><is><t>&lol3;</t></is></c></row></sheetData></worksheet>)";
  const std::string external =
      R"(<?xml version="1.0"?><!DOCTYPE w [<!ENTITY e SYSTEM "file:///etc/passwd">]><worksheet><sheetData><row><c t="inlineStr"><is><t>&e;</t></is></c></row></sheetData></worksheet>)";
  const std::vector<uint8_t> encrypted =
      xls::TOle2Builder::Flat({{u"EncryptionInfo", std::vector<uint8_t>(200, 1)},
                                        {u"EncryptedPackage", std::vector<uint8_t>(5000, 2)}})
          .Build()
          .Bytes;
  struct TCase {
    const char* Name;
    std::string Bytes;  // the file, or empty for `Parts`
    TParts Parts;
    std::string Message;  // a part of the message
  };
  const std::vector<TCase> cases = {
      {"truncated", goodBytes.substr(0, goodBytes.size() / 2), {}, "not a valid zip package"},
      {"not a zip", "PK\x03\x04 nothing else", {}, "not a valid zip package"},
      {"no workbook", "", {{"xl/worksheets/sheet1.xml", Sheet("")}}, "holds no workbook"},
      {"no sheets", "", {{"xl/workbook.xml", "<workbook><sheets/></workbook>"}}, "has no sheet"},
      {"sheet part missing", "", {{"xl/workbook.xml", WorkbookXml}, {"xl/_rels/workbook.xml.rels", WorkbookRels}},
       "first sheet (relationship \"rId1\") is missing"},
      {"malformed", "", Package(Sheet("<row><c><v>1</c></row>")), "is not well-formed XML"},
      {"string past the table", "", Package(Sheet(R"(<row><c r="B2" t="s"><v>3</v></c></row>)"), {{"xl/sharedStrings.xml", SharedStrings}}),
       "The cell B2 refers to shared string 3, beyond the table's 3 strings"},
      {"column beyond", "", Package(Sheet(R"(<row><c r="XFE1"><v>1</v></c></row>)")),
       "\"XFE1\" lies beyond the sheet's 1,048,576 rows and 16,384 columns"},
      {"row beyond", "", Package(Sheet(R"(<row r="1048577"><c><v>1</v></c></row>)")), "\"1048577\" lies beyond"},
      {"far cell", "", Package(Sheet(R"(<row r="1048576"><c r="XFD1048576"><v>1</v></c></row>)")),
       "1048576 rows by 16384 columns, more than the 268435456 cells this program holds"},
      {"zip bomb", DeclaringSize(goodBytes, "xl/worksheets/sheet1.xml", 0xFFFFFFF0u), {},
       "is larger than 1073741824 bytes"},
      {"billion laughs", "", Package(laughs), "holds a document type declaration"},
      {"external entity", "", Package(external), "holds a document type declaration"},
      {"encrypted", std::string(encrypted.begin(), encrypted.end()), {}, "File is password protected"},
  };
  for (const TCase& c : cases) {
    const std::string path = dir.Path("bad.xlsx");
    if (c.Bytes.empty())
      WriteZip(path, c.Parts);
    else
      dir.Write("bad.xlsx", c.Bytes);
    core::Grid grid;
    grid.SetColCount(3);
    grid.SetCell(1, 1, u"kept");
    const std::string message = Import(grid, path);
    EXPECT_NE(message.find(c.Message), std::string::npos) << c.Name << ": " << message;
    EXPECT_EQ(grid.Cell(1, 1), u"kept") << c.Name;
    EXPECT_EQ(grid.ColCount(), 3) << c.Name;
  }
}

// Small packages that once cost minutes or gigabytes: what they cost is
// bounded by what they hold, checked by counts rather than clocks.
TEST(GridXlsxImport, HostilePackagesCostWhatTheyHold) {
  TTempDir dir;
  const std::string path = dir.Path("hostile.xlsx");
  {
    SCOPED_TRACE("a picture across the whole sheet");
    WriteZip(path, PackageWithDrawing(R"(<row r="1"><c r="A1"><v>1</v></c></row>)",
                                      Anchor(0, 0, 16383, 1048575, 1), 1));
    core::Grid grid;
    const std::string message = Import(grid, path);
    EXPECT_NE(message.find("more than the 268435456 cells this program holds"), std::string::npos)
        << message;
    EXPECT_LE(int64_t{grid.RowCount()} * grid.ColCount(), 101 * 101);
  }
  {
    // 40,000 anchors, each with its own relationship to the one picture:
    // found by id, and the picture's bytes held once.
    SCOPED_TRACE("anchors by relationships");
    constexpr int Anchors = 40000;
    std::string anchors;
    for (int k = 0; k < Anchors; ++k) anchors += Anchor(k % 200 * 2, k / 200 * 2, k % 200 * 2, k / 200 * 2, k + 1);
    WriteZip(path, PackageWithDrawing("", anchors, Anchors));
    core::Grid grid;
    ASSERT_EQ(Import(grid, path), "");
    const std::vector<std::pair<int, int>> pictures = grid.PictureCells();
    ASSERT_EQ(pictures.size(), static_cast<size_t>(Anchors));
    const auto first = grid.CellObject(pictures.front().first, pictures.front().second);
    const auto last = grid.CellObject(pictures.back().first, pictures.back().second);
    EXPECT_EQ(first->PictureData.data(), last->PictureData.data());
  }
  {
    // As many custom number formats as cell formats, the last cell format's
    // own format found by its id.
    SCOPED_TRACE("number formats by id");
    constexpr int Formats = 100000;
    std::string styles = "<styleSheet><numFmts>";
    for (int k = 0; k < Formats; ++k)
      styles += R"(<numFmt numFmtId=")" + std::to_string(164 + k) + R"(" formatCode="0.)" +
                std::string(1 + k % 3, '0') + R"("/>)";
    styles += "</numFmts><cellXfs>";
    for (int k = 0; k < Formats; ++k) styles += R"(<xf numFmtId=")" + std::to_string(164 + k) + R"("/>)";
    styles += "</cellXfs></styleSheet>";
    WriteZip(path, Package(Sheet(R"(<row r="1"><c r="A1" s=")" + std::to_string(Formats - 1) +
                                 R"("><v>1.24</v></c></row>)"),
                           {{"xl/styles.xml", styles}}));
    core::Grid grid;
    ASSERT_EQ(Import(grid, path), "");
    EXPECT_EQ(grid.Cell(1, 1), u"1.2");  // "0.0", the format of id 164 + 99999
  }
  {
    // A cell given again and again at one reference, in order and out of
    // it, is held once; the last value given stands.
    SCOPED_TRACE("repeated cells");
    std::string row = R"(<row r="1">)";
    for (int k = 0; k < 100000; ++k) row += R"(<c r="A1" t="inlineStr"><is><t>a)" + std::to_string(k) + "</t></is></c>";
    for (int k = 0; k < 100000; ++k) row += R"(<c r=")" + std::string(k % 2 ? "A1" : "B1") + R"("><v>)" + std::to_string(k) + "</v></c>";
    WriteZip(path, Package(Sheet(row + "</row>")));
    const TZipPackage package(path);
    TXlsxSheetSource source(package);
    EXPECT_EQ(source.HeldCells(), 2u);
    core::Grid grid;
    ASSERT_EQ(Import(grid, path), "");
    EXPECT_EQ(Cells(grid), (std::vector<std::vector<std::string>>{{"99999", "99998"}}));
  }
}

// A cell's text is read up to the 32,767 characters a cell holds, the rest
// left out with a warning that names the first cell so cut; a text of any
// length costs no more than that.
TEST(GridXlsxImport, CellTextIsCutToWhatACellHolds) {
  TTempDir dir;
  const std::string path = dir.Path("long.xlsx");
  // Shared string 0: 40,000 characters in two runs; 1: a pair of surrogates
  // astride the limit; the inline string: 3 MB given as escapes.
  const std::string strings = "<sst><si><r><t>" + std::string(20000, 'a') + "</t></r><r><t>" +
                              std::string(20000, 'b') + "</t></r></si><si><t>" +
                              std::string(32766, 'c') + "\xF0\x9F\x98\x80" + "</t></si></sst>";
  std::string escaped;
  for (int k = 0; k < 500000; ++k) escaped += "_x0041_";
  WriteZip(path, Package(Sheet(R"(<row r="2"><c r="C2" t="s"><v>0</v></c><c r="D2" t="s"><v>1</v></c></row>)"
                               R"(<row r="3"><c r="B3" t="inlineStr"><is><t>)" + escaped + "</t></is></c></row>"),
                         {{"xl/sharedStrings.xml", strings}}));
  core::Grid grid;
  const std::vector<std::string> warnings = XlsxImport(grid, path);
  EXPECT_EQ(grid.Cell(3, 2), std::u16string(20000, u'a') + std::u16string(12767, u'b'));
  EXPECT_EQ(grid.Cell(4, 2), std::u16string(32766, u'c'));
  EXPECT_EQ(grid.Cell(2, 3), std::u16string(32767, u'A'));
  EXPECT_EQ(warnings, std::vector<std::string>{
                          "The text of cell C2 is longer than the 32767 characters a cell holds; "
                          "the rest is left out (as it is of 2 more cells)"});
}

TEST(GridXlsxImport, APackageIsKnownByItsContentWhateverItsName) {
  TTempDir dir;
  WriteZip(dir.Path("book.csv"), Package(Sheet(R"(<row><c r="A1"><v>7</v></c></row>)")));
  WriteZip(dir.Path("other.zip"), {{"word/document.xml", "<document/>"}});
  dir.Write("text.xlsx", "PK\x03\x04 but no zip");
  dir.Write("short", "PK");
  const std::pair<std::string, bool> cases[] = {
      {"book.csv", true}, {"other.zip", false}, {"text.xlsx", false},
      {"short", false},   {"missing", false},
  };
  for (const auto& [name, package] : cases)
    EXPECT_EQ(IsXlsxPackage(dir.Path(name)), package) << name;
}

// openpyxl writes formulas without results and every value typed; its own
// reading of the file gives the values, and the texts are what the formats
// make of them.
TEST(GridXlsxImport, WorkbooksWrittenByOpenpyxlReadAsOpenpyxlReadsThem) {
  if (!HavePythonModules("openpyxl")) GTEST_SKIP() << "python3-openpyxl is not installed";
  TTempDir dir;
  const std::string path = dir.Path("openpyxl.xlsx");
  RunCommand("/usr/bin/python3 - '" + path + R"(' <<'EOF'
import sys, datetime, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "名簿"
rows = [["語", "読み", 3, 0.5, datetime.datetime(2023, 4, 1)],
        ["猫", None, -2.25, True, "=C1*2"],
        [None, "空", 1e15, False, 12345.678]]
for row in rows: ws.append(row)
ws["D1"].number_format = "0%"
ws["E1"].number_format = "yyyy-mm-dd"
ws["E3"].number_format = "#,##0.0"
ws.merge_cells("A3:A4")
wb.worksheets[0].column_dimensions["B"].width = 30
wb.create_sheet("second")["A1"] = "not read"
wb.save(sys.argv[1])
EOF)");
  const std::string oracle = RunCommand("/usr/bin/python3 - '" + path + R"(' <<'EOF'
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
for row in ws.iter_rows(min_row=1, max_row=ws.max_row, max_col=ws.max_column):
    print("\t".join("" if c.value is None else repr(c.value) for c in row))
EOF)");
  ASSERT_FALSE(oracle.empty());
  // The values as openpyxl reads them, then the texts they render as.
  EXPECT_EQ(oracle,
            "'語'\t'読み'\t3\t0.5\tdatetime.datetime(2023, 4, 1, 0, 0)\n"
            "'猫'\t\t-2.25\tTrue\t'=C1*2'\n"
            "\t'空'\t1000000000000000\tFalse\t12345.678\n"
            "\t\t\t\t\n");
  core::Grid grid;
  ASSERT_EQ(Import(grid, path), "");
  const std::vector<std::vector<std::string>> expected = {
      {"語", "読み", "3", "50%", "2023-04-01"},
      {"猫", "", "-2.25", "TRUE", "=C1*2"},
      {"", "空", "1E+15", "FALSE", "12,345.7"},
      {"", "", "", "", ""},
  };
  EXPECT_EQ(Cells(grid), expected);
  EXPECT_EQ(grid.MergedArea(1, 3).Bottom, 4);  // A3:A4, past the used rows
  EXPECT_GT(grid.ColWidth(2), grid.ColWidth(1));
}

// LibreOffice converts sample .xls files to .xlsx; the .xlsx fills the grid
// as the .xls does (whose reading is checked against xlrd). (Files with date
// formats or volatile formulas are left out: LibreOffice rewrites their
// format codes and recalculates.)
TEST(GridXlsxImport, SampleFilesConvertedByLibreOfficeReadAsTheirXls) {
  const fs::path samples = fs::path(VARNEL_TESTDATA) / "xls";
  if (!fs::is_directory(samples)) GTEST_SKIP() << "no sample files in " << samples;
  if (RunCommand("command -v soffice").empty()) GTEST_SKIP() << "LibreOffice is not installed";
  TTempDir dir;
  const std::vector<std::string> names = {"RkNumber.xls", "SimpleWithImages.xls",
                                          "TestEncoding.xls"};
  std::string command = "cd '" + dir.Root().string() + "' && HOME='" + dir.Root().string() +
                        "' soffice --headless --convert-to xlsx --outdir . ";
  for (const std::string& name : names) command += "'" + (samples / name).string() + "' ";
  RunCommand(command + ">/dev/null 2>&1");
  for (const std::string& name : names) {
    const std::string xlsx = dir.Path(name.substr(0, name.size() - 4) + ".xlsx");
    ASSERT_TRUE(fs::exists(xlsx)) << name;
    core::Grid fromXls, fromXlsx;
    xls::TGridExcelIO(&fromXls).XLSImport((samples / name).string());
    ASSERT_EQ(Import(fromXlsx, xlsx), "") << name;
    const auto want = Cells(fromXls), got = Cells(fromXlsx);
    EXPECT_EQ(fromXlsx.RowCount(), fromXls.RowCount()) << name;
    EXPECT_EQ(fromXlsx.ColCount(), fromXls.ColCount()) << name;
    for (size_t r = 0; r < std::min(want.size(), got.size()); ++r)
      for (size_t c = 0; c < std::min(want[r].size(), got[r].size()); ++c)
        EXPECT_EQ(got[r][c], want[r][c]) << name << " row " << r + 1 << " column " << c + 1;
    for (int r = 1; r < std::min(fromXls.RowCount(), fromXlsx.RowCount()); ++r)
      for (int c = 1; c < std::min(fromXls.ColCount(), fromXlsx.ColCount()); ++c) {
        const auto a = fromXls.CellObject(c, r), b = fromXlsx.CellObject(c, r);
        EXPECT_EQ(a && !a->PictureData.empty(), b && !b->PictureData.empty())
            << name << " picture at " << c << "," << r;
      }
  }
}

}  // namespace
}  // namespace xlsx
