// Saving into an existing .xlsx package: a package of two sheets with the
// parts workbooks carry (shared strings, styles, a calculation chain, the
// first sheet's drawing and comments, a picture the second sheet shares, a
// macro project, a part nothing refers to) gets the grid in its first sheet;
// every other part keeps its compressed bytes, what only the old sheet used
// goes, our reopening shows the saved grid and python3-openpyxl sees the
// other sheet as it was.
#include <gtest/gtest.h>
#include <zip.h>

#include <array>
#include <filesystem>
#include <map>
#include <set>

#include "core/error.h"
#include "core/testing/grid_cells.h"
#include "core/testing/run_command.h"
#include "core/testing/temp_dir.h"
#include "core/utf8.h"
#include "xlsx/grid_xlsx_export.h"
#include "xlsx/grid_xlsx_import.h"
#include "xlsx/testing/zip_parts.h"

namespace xlsx {
namespace {

using core::testing::DataCells;
using core::testing::HavePythonModules;
using core::testing::RunCommand;
using core::testing::TTempDir;
using testing::Png;
using testing::Rels;
using testing::TParts;
using testing::WriteZip;

// Builds a drawing part holding one picture, anchored from zero-based column 3, row 3 to column 4,
// row 5, whose image is the relationship `embed`. Both source sheets' drawings use it, so they
// differ only in the text appended and in their relationship files.
std::string Drawing(const std::string& embed) {
  return R"(<xdr:wsDr xmlns:xdr="http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing" xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><xdr:twoCellAnchor><xdr:from><xdr:col>3</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>3</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to><xdr:col>4</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>5</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to><xdr:pic><xdr:nvPicPr><xdr:cNvPr id="2" name="p"/><xdr:cNvPicPr/></xdr:nvPicPr><xdr:blipFill><a:blip r:embed=")" +
         embed +
         R"("/></xdr:blipFill><xdr:spPr/></xdr:pic><xdr:clientData/></xdr:twoCellAnchor></xdr:wsDr>)";
}

// The namespace attributes of every SpreadsheetML root in the source package, spliced in after the
// element name.
const std::string Main =
    R"(xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";

// The workbook a user might save over: "Data" is the sheet opening shows.
TParts SourcePackage() {
  // The common prefix of the Office content types, joined onto each Override below.
  const std::string ct = "application/vnd.openxmlformats-officedocument.";
  // The relationships share one picture: sheet1's drawing embeds image1 and image2, while sheet2's
  // drawing embeds only image2. So image1 belongs to the old first sheet alone and must go, and
  // image2 must stay because the kept sheet still uses it. custom/notes.bin is named by no
  // relationship and must still be copied.
  return {
      {"[Content_Types].xml",
       R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Default Extension="png" ContentType="image/png"/><Default Extension="bin" ContentType="application/vnd.ms-office.vbaProject"/>)"
       R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.ms-excel.sheet.macroEnabled.main+xml"/>)"
       "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"" + ct + "spreadsheetml.worksheet+xml\"/>"
       "<Override PartName=\"/xl/worksheets/sheet2.xml\" ContentType=\"" + ct + "spreadsheetml.worksheet+xml\"/>"
       "<Override PartName=\"/xl/styles.xml\" ContentType=\"" + ct + "spreadsheetml.styles+xml\"/>"
       "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"" + ct + "spreadsheetml.sharedStrings+xml\"/>"
       "<Override PartName=\"/xl/calcChain.xml\" ContentType=\"" + ct + "spreadsheetml.calcChain+xml\"/>"
       "<Override PartName=\"/xl/comments1.xml\" ContentType=\"" + ct + "spreadsheetml.comments+xml\"/>"
       "<Override PartName=\"/xl/drawings/drawing1.xml\" ContentType=\"" + ct + "drawing+xml\"/>"
       "<Override PartName=\"/xl/drawings/drawing2.xml\" ContentType=\"" + ct + "drawing+xml\"/></Types>"},
      {"_rels/.rels", Rels({{"rId1", "officeDocument", "xl/workbook.xml"}})},
      {"xl/workbook.xml",
       "<workbook " + Main +
           R"(><workbookPr codeName="ThisWorkbook"/><sheets><sheet name="Data" sheetId="1" r:id="rId1"/><sheet name="Kept" sheetId="2" r:id="rId2"/></sheets><definedNames><definedName name="Total">Kept!$A$1:$A$3</definedName></definedNames><calcPr calcId="191029"/></workbook>)"},
      {"xl/_rels/workbook.xml.rels",
       Rels({{"rId1", "worksheet", "worksheets/sheet1.xml"},
             {"rId2", "worksheet", "worksheets/sheet2.xml"},
             {"rId3", "sharedStrings", "sharedStrings.xml"},
             {"rId4", "styles", "styles.xml"},
             {"rId5", "calcChain", "calcChain.xml"},
             {"rId6", "vbaProject", "vbaProject.bin"}})},
      {"xl/worksheets/sheet1.xml",
       "<worksheet " + Main +
           R"(><sheetPr codeName="Sheet1"><tabColor rgb="FFFF0000"/></sheetPr><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1"><f>1+1</f><v>2</v></c></row><row r="9"><c r="J9"><v>5</v></c></row></sheetData><mergeCells count="1"><mergeCell ref="A2:C3"/></mergeCells><drawing r:id="rId1"/><legacyDrawing r:id="rId3"/></worksheet>)"},
      {"xl/worksheets/_rels/sheet1.xml.rels",
       Rels({{"rId1", "drawing", "../drawings/drawing1.xml"},
             {"rId2", "comments", "../comments1.xml"}})},
      {"xl/drawings/drawing1.xml", Drawing("rId1") + "<!-- own and shared -->"},
      {"xl/drawings/_rels/drawing1.xml.rels",
       Rels({{"rId1", "image", "../media/image1.png"}, {"rId2", "image", "../media/image2.png"}})},
      {"xl/comments1.xml", "<comments " + Main + "><authors><author>a</author></authors><commentList/></comments>"},
      {"xl/worksheets/sheet2.xml",
       "<worksheet " + Main +
           R"(><sheetData><row r="1"><c r="A1" t="s"><v>1</v></c></row><row r="2"><c r="A2" s="1"><v>45000</v></c></row><row r="3"><c r="A3"><f>A2*2</f><v>90000</v></c></row></sheetData><drawing r:id="rId1"/></worksheet>)"},
      {"xl/worksheets/_rels/sheet2.xml.rels", Rels({{"rId1", "drawing", "../drawings/drawing2.xml"}})},
      {"xl/drawings/drawing2.xml", Drawing("rId1")},
      {"xl/drawings/_rels/drawing2.xml.rels", Rels({{"rId1", "image", "../media/image2.png"}})},
      {"xl/media/image1.png", Png},
      {"xl/media/image2.png", Png + "second"},
      {"xl/sharedStrings.xml",
       "<sst " + Main + R"( count="2" uniqueCount="2"><si><t>古い</t></si><si><t>残る</t></si></sst>)"},
      {"xl/styles.xml",
       "<styleSheet " + Main +
           R"(><numFmts count="1"><numFmt numFmtId="170" formatCode="yyyy&quot;年&quot;m&quot;月&quot;"/></numFmts><fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts><fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills><borders count="1"><border/></borders><cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs><cellXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/><xf numFmtId="170" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/></cellXfs><cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles></styleSheet>)"},
      {"xl/calcChain.xml", "<calcChain " + Main + R"(><c r="B1" i="1"/><c r="A3" i="2"/></calcChain>)"},
      {"xl/vbaProject.bin", std::string("\xd0\xcf\x11\xe0 macros", 11)},
      {"custom/notes.bin", "a part no relationship names"},
  };
}

// An entry as the zip holds it: its data and its compressed form's size and CRC.
struct TEntry {
  // The uncompressed content of the entry.
  std::string Data;
  // Compared before and after the save together with Crc: if they are equal, the entry was copied
  // as stored and not compressed again.
  uint64_t CompressedSize = 0;
  uint32_t Crc = 0;
  // The compression method recorded for the entry.
  uint16_t Method = 0;
};

// Maps every entry of the archive by name, in sorted order. If the archive fails to open, the map
// is empty, and a later `at()` in a test throws std::out_of_range, so the test fails rather than
// passing.
std::map<std::string, TEntry> ReadZip(const std::string& path) {
  std::map<std::string, TEntry> entries;
  int error = 0;
  // ZIP_CHECKCONS has libzip check the archive's consistency as it opens it, so a package that was
  // written inconsistently fails here.
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!archive) return entries;
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    zip_stat_t stat;
    zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
    TEntry& entry = entries[stat.name];
    entry.CompressedSize = stat.comp_size;
    entry.Crc = stat.crc;
    entry.Method = stat.comp_method;
    // Sized to the uncompressed length so that zip_fread fills the string in place.
    entry.Data.resize(stat.size);
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    zip_fread(file, entry.Data.data(), stat.size);
    zip_fclose(file);
  }
  zip_close(archive);
  return entries;
}

// The picture put on the cell, which keeps its merged area's span.
void SetPicture(core::Grid& grid, int col, int row) {
  // Copies the cell's current object rather than making a new one, so its other fields carry over
  // and only the picture is set. The dereference needs the cell to already hold an object;
  // SavedGrid calls this after MergeCells on the same cell.
  auto object = std::make_shared<core::TCellObject>(*grid.CellObject(col, row));
  object->PictureFormat = "png";
  object->PictureData.assign(Png.begin(), Png.end());
  grid.SetCellObject(col, row, std::move(object));
}

// The grid saved: typed texts, a formula, two lines, texts that look like
// the escapes of characters XML cannot hold, a merged area with a picture.
core::Grid SavedGrid() {
  core::Grid grid;
  // With counts of 5 and 7, the sheet writer covers columns 1 to 4 and rows 1 to 6, and its
  // dimension is A1:D6.
  grid.SetColCount(5);
  grid.SetRowCount(7);
  const std::vector<std::u16string> texts = {u"新しい", u"=1+2*3", u"12.5%", u"2024/1/31",
                                             u"TRUE",   u"two\r\nlines"};
  // Places the texts in column A, rows 1 to 6. The openpyxl test expects them typed: 12.5% as
  // 0.125 with format 0.0%, the date as a datetime, TRUE as a boolean, and the formula as a
  // formula.
  for (size_t i = 0; i < texts.size(); ++i) grid.SetCell(1, static_cast<int>(i) + 1, texts[i]);
  // The text starts with what looks like an escape and holds U+0001, which XML cannot hold.
  // AppendCellText writes "_x005F_x0041_" and "_x0001_", which is what the openpyxl test expects
  // to see.
  grid.SetCell(2, 1, u"_x0041_ and \u0001 and \"<&>\"");
  // The leading and trailing spaces require xml:space="preserve" on the written text.
  grid.SetCell(2, 2, u" spaced ");
  // This area is B3:C4, as both the reopening checks (Right 3, Bottom 4) and openpyxl's merged
  // range expect.
  grid.MergeCells(2, 3, 2, 2);
  SetPicture(grid, 2, 3);
  // Width and height are checked after reopening to come back as the same numbers.
  grid.SetColWidth(3, 120);
  grid.SetRowHeight(5, 40);
  return grid;
}

// The parts that change with the first sheet; everything else stays.
const std::set<std::string> Edited = {"[Content_Types].xml", "xl/workbook.xml",
                                      "xl/_rels/workbook.xml.rels", "xl/styles.xml",
                                      "xl/worksheets/sheet1.xml",
                                      "xl/worksheets/_rels/sheet1.xml.rels"};
// The parts only the old first sheet and the calculation chain used.
const std::set<std::string> Dropped = {"xl/calcChain.xml", "xl/comments1.xml",
                                       "xl/drawings/drawing1.xml",
                                       "xl/drawings/_rels/drawing1.xml.rels",
                                       "xl/media/image1.png"};

// Takes snapshots of the package before and after exporting over it. Each kept entry is compared
// byte for byte and by its compressed form, each dropped entry must be absent, and the edited
// parts are checked for the specific changes they must carry.
TEST(SheetIntoPackage, TheFirstSheetIsReplacedAndEveryOtherPartKept) {
  TTempDir dir;
  const std::string path = dir.Path("book.xlsm");
  WriteZip(path, SourcePackage());
  const std::map<std::string, TEntry> before = ReadZip(path);
  const core::Grid grid = SavedGrid();
  // Exporting to a path that already holds a package saves into it, as the checks below show.
  XlsxExport(grid, path);
  const std::map<std::string, TEntry> after = ReadZip(path);

  // A part that is neither dropped nor edited must keep its data, compressed size and CRC. The
  // edited parts are checked only by the specific finds further down.
  for (const auto& [name, entry] : before) {
    if (Dropped.count(name)) {
      EXPECT_FALSE(after.count(name)) << name << " is still there";
    } else if (!Edited.count(name)) {
      ASSERT_TRUE(after.count(name)) << name << " is gone";
      const TEntry& kept = after.at(name);
      EXPECT_EQ(kept.Data, entry.Data) << name;
      EXPECT_EQ(kept.CompressedSize, entry.CompressedSize) << name;
      EXPECT_EQ(kept.Crc, entry.Crc) << name;
    }
  }
  const std::string& types = after.at("[Content_Types].xml").Data;
  // Searching with the leading slash and both quotes matches only a whole PartName, so a longer
  // name that begins with a dropped one cannot hide a leftover Override.
  for (const std::string& name : Dropped)
    EXPECT_EQ(types.find("\"/" + name + "\""), std::string::npos) << name;
  // The new drawing is drawing3, not drawing1: new names avoid every name the source package used,
  // including ones being dropped. The picture becomes image3 in the same way.
  EXPECT_NE(types.find("/xl/drawings/drawing3.xml"), std::string::npos) << types;
  // The calculation chain's relationship must leave along with its part.
  EXPECT_EQ(after.at("xl/_rels/workbook.xml.rels").Data.find("calcChain"), std::string::npos);
  // The existing calcId stays and fullCalcOnLoad is added, because the grid's A2 is a formula
  // written without a stored result.
  EXPECT_NE(after.at("xl/workbook.xml").Data.find("<calcPr calcId=\"191029\" fullCalcOnLoad=\"1\"/>"),
            std::string::npos);
  const std::string& sheet = after.at("xl/worksheets/sheet1.xml").Data;
  // The old sheet's properties, with its code name and tab colour, are carried into the new sheet.
  EXPECT_NE(sheet.find("<sheetPr codeName=\"Sheet1\"><tabColor rgb=\"FFFF0000\"/></sheetPr>"),
            std::string::npos);
  // legacyDrawing, the old sheet's reference for its comments, is not carried over.
  EXPECT_EQ(sheet.find("legacyDrawing"), std::string::npos);
  // The new picture is the grid's, under a name the package did not use.
  ASSERT_TRUE(after.count("xl/media/image3.png"));
  EXPECT_EQ(after.at("xl/media/image3.png").Data, Png);

  // Reopens the saved package with our import. Values, the B3:C4 merge, the picture bytes, the
  // column width and the row height must all match what was saved.
  core::Grid read;
  XlsxImport(read, path);
  EXPECT_EQ(DataCells(read), DataCells(grid));
  const core::TGridRect area = read.MergedArea(2, 3);
  EXPECT_EQ(area.Right, 3);
  EXPECT_EQ(area.Bottom, 4);
  const std::shared_ptr<core::TCellObject> picture = read.CellObject(2, 3);
  ASSERT_TRUE(picture);
  EXPECT_EQ(std::string(picture->PictureData.begin(), picture->PictureData.end()), Png);
  EXPECT_EQ(read.ColWidth(3), 120);
  EXPECT_EQ(read.RowHeight(5), 40);
}

TEST(SheetIntoPackage, OpenpyxlSeesTheNewFirstSheetAndTheOthersUnchanged) {
  // Only this test depends on python3-openpyxl; the tests that use only our own import run without
  // it.
  if (!HavePythonModules("openpyxl")) GTEST_SKIP() << "python3-openpyxl is not installed";
  TTempDir dir;
  const std::string path = dir.Path("book.xlsx");
  WriteZip(path, SourcePackage());
  // Every sheet's values and number formats, the sheet names and the names.
  const std::string dump = "/usr/bin/python3 - '" + path + R"(' <<'EOF'
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
print(wb.sheetnames, sorted(wb.defined_names.keys()) if hasattr(wb.defined_names, 'keys') else [d.name for d in wb.defined_names.definedName])
for ws in wb.worksheets:
    print("--", ws.title, sorted(str(r) for r in ws.merged_cells.ranges))
    for row in ws.iter_rows():
        for c in row:
            if c.value is not None:
                print(c.coordinate, repr(c.value), c.number_format)
EOF)";
  // The dump taken before the save serves as the reference for the parts that must not change.
  const std::string before = RunCommand(dump);
  XlsxExport(SavedGrid(), path);
  const std::string after = RunCommand(dump);
  // The offset where the "Kept" sheet's section begins in the earlier dump. Kept is the last
  // sheet, so its section runs to the end of the output.
  const size_t kept = before.find("-- Kept");
  ASSERT_NE(kept, std::string::npos) << before;
  // The first line of the dump lists the sheet names and the defined names, which the save must
  // leave untouched.
  EXPECT_EQ(after.substr(0, after.find('\n')), before.substr(0, before.find('\n')));
  ASSERT_NE(after.find("-- Kept"), std::string::npos) << after;
  // Kept's values and number formats must match exactly. Its A2 uses style 1, so this also shows
  // that existing cell formats keep their numbers.
  EXPECT_EQ(after.substr(after.find("-- Kept")), before.substr(kept));
  // The part of the dump about the new first sheet, "Data".
  const std::string first = after.substr(0, after.find("-- Kept"));
  // Each expected line holds a coordinate, the value's repr and the number format. The % and date
  // texts show that typed cells are stored as numbers with formats added to the styles part.
  for (const char* line :
       {"-- Data ['B3:C4']", "A1 '新しい' General", "A2 '=1+2*3' General", "A3 0.125 0.0%",
        "A4 datetime.datetime(2024, 1, 31, 0, 0) yyyy/m/dd", "A5 True General",
        "A6 'two\\nlines' General",
        // openpyxl leaves the escapes of inline strings as they stand.
        "B1 '_x005F_x0041_ and _x0001_ and \"<&>\"' General",
        "B2 ' spaced ' General"})
    EXPECT_NE(first.find(line), std::string::npos) << line << "\n" << first;
  // J9 was a cell of the old first sheet; none of it may survive the save.
  EXPECT_EQ(first.find("J9"), std::string::npos) << first;
}

// The first save adds cell formats to the styles part. The second save must find them and add
// nothing, so the styles part comes out byte for byte the same.
TEST(SheetIntoPackage, ASecondSaveUsesTheFormatsTheFirstAdded) {
  TTempDir dir;
  const std::string path = dir.Path("twice.xlsx");
  WriteZip(path, SourcePackage());
  XlsxExport(SavedGrid(), path);
  const std::string styles = ReadZip(path).at("xl/styles.xml").Data;
  XlsxExport(SavedGrid(), path);
  EXPECT_EQ(ReadZip(path).at("xl/styles.xml").Data, styles);
  core::Grid read;
  XlsxImport(read, path);
  EXPECT_EQ(DataCells(read), DataCells(SavedGrid()));
}

// A package without styles or content types (the import reads it) gets a
// styles part of its own; a 1904 workbook stores its dates in its own count.
TEST(SheetIntoPackage, APackageWithoutStylesGetsOneAnd1904DatesStayDates) {
  // The package holds only the workbook, its relationships and an empty sheet: it has no styles
  // part and no content types.
  TTempDir dir;
  const std::string path = dir.Path("bare.xlsx");
  WriteZip(path, {{"xl/workbook.xml", "<workbook " + Main +
                                          R"(><workbookPr date1904="1"/><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
                  {"xl/_rels/workbook.xml.rels", Rels({{"rId1", "worksheet", "worksheets/sheet1.xml"}})},
                  {"xl/worksheets/sheet1.xml", "<worksheet " + Main + "><sheetData/></worksheet>"}});
  core::Grid grid;
  grid.SetColCount(3);
  grid.SetRowCount(2);
  grid.SetCell(1, 1, u"2024/1/31");
  // A number written with a thousands separator, which must read back as the same text.
  grid.SetCell(2, 1, u"1,234");
  XlsxExport(grid, path);
  const std::map<std::string, TEntry> after = ReadZip(path);
  ASSERT_TRUE(after.count("xl/styles.xml"));
  // The styles part added must also be reachable from the workbook's relationships.
  EXPECT_NE(after.at("xl/_rels/workbook.xml.rels").Data.find("Target=\"styles.xml\""),
            std::string::npos);
  // 31 January 2024 is day 45322 of the 1900 count, 43860 of the 1904 one.
  EXPECT_NE(after.at("xl/worksheets/sheet1.xml").Data.find("<v>43860</v>"), std::string::npos);
  core::Grid read;
  XlsxImport(read, path);
  EXPECT_EQ(DataCells(read), DataCells(grid));
}

// Styles written with a namespace prefix, without number formats and with
// an empty list of cell formats, as some writers make them: the new formats
// go in with the part's prefix, and openpyxl and our import read them.
TEST(SheetIntoPackage, PrefixedStylesGetPrefixedFormats) {
  TTempDir dir;
  const std::string path = dir.Path("prefixed.xlsx");
  // The source package with only its styles part replaced.
  TParts parts = SourcePackage();
  parts["xl/styles.xml"] =
      R"(<x:styleSheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><x:fonts count="1"><x:font><x:sz val="11"/><x:name val="Calibri"/></x:font></x:fonts><x:fills count="1"><x:fill><x:patternFill patternType="none"/></x:fill></x:fills><x:borders count="1"><x:border/></x:borders><x:cellStyleXfs count="1"><x:xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></x:cellStyleXfs><x:cellXfs count="0"/></x:styleSheet>)";
  WriteZip(path, parts);
  core::Grid grid;
  grid.SetColCount(3);
  grid.SetRowCount(2);
  grid.SetCell(1, 1, u"12.5%");
  grid.SetCell(2, 1, u"two\r\nlines");
  XlsxExport(grid, path);
  const std::string styles = ReadZip(path).at("xl/styles.xml").Data;
  // The numFmts element goes directly after the root's start tag and uses the part's x: prefix.
  // The first custom format takes 164 because the part had no numFmts before.
  EXPECT_NE(styles.find("<x:styleSheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><x:numFmts count=\"1\"><x:numFmt numFmtId=\"164\" formatCode=\"0.0%\"/></x:numFmts>"),
            std::string::npos)
      << styles;
  // The count of cellXfs goes from 0 to 2, one format for the percentage cell and one for the
  // wrapped cell, and the first one refers to format 164.
  EXPECT_NE(styles.find("<x:cellXfs count=\"2\"><x:xf numFmtId=\"164\""), std::string::npos) << styles;
  core::Grid read;
  XlsxImport(read, path);
  EXPECT_EQ(DataCells(read), DataCells(grid));
  // Placed after our own checks, so those checks run even when openpyxl is missing.
  if (!HavePythonModules("openpyxl")) GTEST_SKIP() << "python3-openpyxl is not installed";
  EXPECT_EQ(RunCommand("/usr/bin/python3 - '" + path + R"(' <<'EOF'
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
print(ws["A1"].value, ws["A1"].number_format, ws["B1"].alignment.wrap_text)
EOF)"),
            "0.125 0.0% True\n");
}

// A new .xlsm is a macro-enabled workbook (without macros), which Excel
// requires of that name; a new .xlsx an ordinary one.
TEST(SheetIntoPackage, ANewXlsmIsAMacroEnabledWorkbook) {
  TTempDir dir;
  core::Grid grid;
  grid.SetCell(1, 1, u"語");
  // The extension is compared without regard to case: ".XLSM" must also give a macro-enabled
  // workbook.
  for (const std::string name : {"new.xlsm", "new.XLSM", "new.xlsx"}) {
    XlsxExport(grid, dir.Path(name));
    const std::string types = ReadZip(dir.Path(name)).at("[Content_Types].xml").Data;
    // Only the ".xlsx" name may lack the macro-enabled main content type.
    EXPECT_EQ(types.find("macroEnabled.main+xml") != std::string::npos, name != "new.xlsx")
        << name << ": " << types;
    core::Grid read;
    XlsxImport(read, dir.Path(name));
    EXPECT_EQ(core::ToUtf8(read.Cell(1, 1)), "語") << name;
  }
}

TEST(SheetIntoPackage, RefusalsLeaveTheFileAsItWas) {
  TTempDir dir;
  // The first sheet's relationship points to a chartsheet, which cannot take cells.
  TParts chart = SourcePackage();
  chart["xl/_rels/workbook.xml.rels"] = Rels({{"rId1", "chartsheet", "chartsheets/sheet1.xml"},
                                               {"rId2", "worksheet", "worksheets/sheet2.xml"}});
  chart["xl/chartsheets/sheet1.xml"] = "<chartsheet " + Main + "/>";
  WriteZip(dir.Path("chart.xlsx"), chart);
  // A package whose central directory is cut off.
  WriteZip(dir.Path("cut.xlsx"), SourcePackage());
  const std::string whole = dir.Read("cut.xlsx");
  // Removes the last 30 bytes, which cuts into the central directory at the end of the zip. The
  // expected message only needs to contain the file name.
  dir.Write("cut.xlsx", whole.substr(0, whole.size() - 30));
  core::Grid grid = SavedGrid();
  // 32768 characters, one more than the most the error message allows. This same grid is saved in
  // every case, so the other packages must be refused for their own reason, checked by their
  // messages, before this cell would be written.
  grid.SetCell(1, 1, std::u16string(32768, u'x'));
  WriteZip(dir.Path("long.xlsx"), SourcePackage());
  // Styles in UTF-16, which the import reads and the save's edits cannot.
  TParts wide = SourcePackage();
  // Builds the UTF-16 little-endian form with its byte-order mark by pairing each ASCII byte with
  // a zero byte.
  std::string utf16 = "\xff\xfe";
  for (const char c : std::string("<?xml version=\"1.0\" encoding=\"UTF-16\"?><styleSheet ") + Main +
                          "><cellXfs count=\"1\"><xf numFmtId=\"0\"/></cellXfs></styleSheet>")
    utf16 += std::string{c, '\0'};
  wide["xl/styles.xml"] = utf16;
  WriteZip(dir.Path("wide.xlsx"), wide);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"chart.xlsx", "chartsheet, which holds no cells"},
      {"wide.xlsx", "xl/styles.xml of " + dir.Path("wide.xlsx") + " is not in UTF-8"},
      {"cut.xlsx", "cut.xlsx"},
      {"long.xlsx", "an .xlsx cell holds at most 32767"},
  };
  for (const auto& [name, message] : cases) {
    const std::string bytes = dir.Read(name);
    try {
      XlsxExport(grid, dir.Path(name));
      ADD_FAILURE() << name << " was saved";
    } catch (const core::EVarnelError& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << name << ": " << e.what();
    }
    // A refused save must leave the file's bytes exactly as they were.
    EXPECT_EQ(dir.Read(name), bytes) << name;
    std::error_code ignored;
    // The directory must still hold exactly the four packages, so a refused save leaves no
    // temporary file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Root(), ignored),
                            std::filesystem::directory_iterator()),
              4)
        << "a temporary file was left";
  }
}

}  // namespace
}  // namespace xlsx
