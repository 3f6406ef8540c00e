// Worksheets of the sample files made by other programs read as xlrd reads
// them (cells with their types, values and number format codes, row heights,
// column widths, merged ranges), and read the same again after a save; the
// sheet loader's refusals of damaged sections.
#include "xls/model/worksheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>

#include "core/error.h"
#include "core/testing/run_command.h"
#include "core/testing/temp_dir.h"
#include "xls/biff/record_ids.h"
#include "xls/model/formula_record.h"
#include "xls/model/record_classes.h"
#include "xls/testing/workbook_io.h"

namespace xls {
namespace {

namespace fs = std::filesystem;
using core::testing::HavePythonModules;
using core::testing::RunCommand;
using Bytes = std::vector<uint8_t>;

const fs::path SampleFolder = fs::path(VARNEL_TESTDATA) / "xls";

// The whole file becomes the byte vector; a file that cannot be opened gives an empty vector
// rather than an error.
Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// Each UTF-16 code unit becomes four lowercase hex digits, so u"A!" gives "00410021"; the
// five-character buffer leaves room for the terminator.
std::string Hex(std::u16string_view text) {
  std::string out;
  char unit[5];
  for (char16_t c : text) {
    std::snprintf(unit, sizeof unit, "%04x", static_cast<unsigned>(c));
    out += unit;
  }
  return out;
}

// The value's 64-bit pattern is printed as 16 hex digits, which is also what Python's
// struct.pack('>d').hex() gives; 1.0 gives "3ff0000000000000", and -0.0 and 0.0 stay apart
// ("8000000000000000" against sixteen zeros).
std::string Hex(double value) {
  char bits[17];
  std::snprintf(bits, sizeof bits, "%016llx",
                static_cast<unsigned long long>(std::bit_cast<uint64_t>(value)));
  return bits;
}

// What the engine read from a worksheet, in the lines xlrd_sheet_compare.py reads.
std::string Dump(TWorkbook& workbook, const TWorkSheet& sheet) {
  TWorkbookGlobals& globals = workbook.Globals();
  std::string out;
  const TCellList& cells = sheet.Cells();
  for (size_t r = 0; r < cells.RowCount(); ++r) {
    // Only rows that have a ROW record give a "row" line; cells of other rows are still listed
    // below.
    if (const TRowRecord* row = cells.RowRecord(r))
      out += "row\t" + std::to_string(r) + "\t" + std::to_string(row->Height()) + "\t" +
             std::to_string(row->Hidden() ? 1 : 0) + "\n";
    for (const TCell& cell : cells.Row(r)) {
      // Each cell is read through GetValueX2, so its kind comes from the value's variant type, not
      // from the record that held it.
      const TXlsCellValue value = cells.GetValueX2(static_cast<int64_t>(r), cell.Column);
      std::string kind, text;
      if (const double* d = std::get_if<double>(&value.Value)) {
        kind = "number", text = Hex(*d);
      } else if (const std::u16string* s = std::get_if<std::u16string>(&value.Value)) {
        kind = "text", text = Hex(*s);
      } else if (const bool* b = std::get_if<bool>(&value.Value)) {
        kind = "bool", text = *b ? "1" : "0";
      } else {
        kind = value.IsFormula ? "text" : "blank";  // a formula's empty text result
      }
      // Bytes 2 and 3 of a BIFF8 XF record hold its number format index, which both names the
      // format here and looks up its code string.
      const uint16_t formatId = cells::GetU16(globals.XF()[value.XF]->Data.data() + 2);
      out += "cell\t" + std::to_string(r) + "\t" + std::to_string(cell.Column) + "\t" + kind +
             "\t" + text + "\t" + std::to_string(formatId) + "\t" +
             Hex(globals.Formats().GetFormat(formatId)) + "\n";
    }
  }
  // One "col" line per column description, with its width and hidden flag, in the list's own
  // order.
  for (const TColInfo& info : sheet.Columns().Items())
    out += "col\t" + std::to_string(info.Column) + "\t" + std::to_string(info.Width) + "\t" +
           std::to_string(info.Hidden() ? 1 : 0) + "\n";
  out += "defrowheight\t" + std::to_string(sheet.DefRowHeight()) + "\n";
  // The ranges are inclusive, while xlrd's merged_cells ends are exclusive, hence the +1: rows 1
  // to 2 and columns 0 to 3 print as "1 3 0 4".
  for (const TXlsCellRange& m : sheet.MergedRanges())
    out += "merge\t" + std::to_string(m.Top) + "\t" + std::to_string(m.Bottom + 1) + "\t" +
           std::to_string(m.Left) + "\t" + std::to_string(m.Right + 1) + "\n";
  return out;
}

// xlrd's differences from the dump, empty when there are none.
std::string CompareWithXlrd(const fs::path& xls, const std::string& dump,
                            const fs::path& dumpFile) {
  // The dump goes to a file for the script, and stderr is joined to stdout, so a Python failure
  // also shows up as a difference rather than as an empty, passing result.
  std::ofstream(dumpFile) << dump;
  return RunCommand("/usr/bin/python3 '" VARNEL_SOURCE_DIR "/xls/testing/xlrd_sheet_compare.py' '" +
                    xls.string() + "' '" + dumpFile.string() + "' 2>&1");
}

// The BIFF8 sample files whose first sheet is a worksheet.
std::vector<fs::path> WorksheetSamples() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(SampleFolder)) {
    std::string ext = entry.path().extension().string();
    // Lowercasing the extension lets ".XLS" files in too.
    std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
    if (ext != ".xls") continue;
    try {
      TWorkbook workbook;
      // Every candidate is loaded once here just to learn whether its first sheet is a worksheet.
      testing::LoadWorkbook(ReadFile(entry.path()), workbook);
      if (workbook.SheetCount() > 0 && workbook.IsWorksheet(0)) files.push_back(entry.path());
    } catch (const core::EVarnelError&) {
      // BIFF5 and encrypted files are refused; the round-trip suite checks how.
    }
  }
  // The directory order is unspecified, and sorting keeps failures reported in a stable order.
  std::sort(files.begin(), files.end());
  return files;
}

TEST(WorkSheetSamples, FirstSheetsReadAsXlrdReadsThemBeforeAndAfterASave) {
  if (!fs::is_directory(SampleFolder)) GTEST_SKIP() << "no sample files in " << SampleFolder;
  if (!HavePythonModules("xlrd")) GTEST_SKIP() << "python3-xlrd is not installed";
  core::testing::TTempDir temp;
  const std::vector<fs::path> files = WorksheetSamples();
  // The count guards against a sample folder that is present but nearly empty, which would let the
  // loop pass while checking little.
  ASSERT_GT(files.size(), 40u);
  for (const fs::path& path : files) {
    SCOPED_TRACE(path.filename().string());
    const Bytes file = ReadFile(path);
    TWorkbook workbook;
    testing::LoadWorkbook(file, workbook);
    const std::string dump = Dump(workbook, static_cast<TWorkSheet&>(workbook.Sheet(0)));
    // First the engine's reading of the original file is checked against xlrd's.
    EXPECT_EQ(CompareWithXlrd(path, dump, temp.Root() / "dump.txt"), "");

    const fs::path saved = temp.Root() / path.filename();
    // The saved copy is compared against the same dump, so the save must keep everything that xlrd
    // reads from the original.
    WriteFile(saved, testing::SaveWorkbook(file, workbook));
    EXPECT_EQ(CompareWithXlrd(saved, dump, temp.Root() / "dump.txt"), "");
  }
}

// Numbers that fit RK and numbers that do not come back bit for bit.
TEST(WorkSheetSamples, DoublesRoundTripBitExactly) {
  if (!fs::is_directory(SampleFolder)) GTEST_SKIP() << "no sample files in " << SampleFolder;
  if (!HavePythonModules("xlrd")) GTEST_SKIP() << "python3-xlrd is not installed";
  // The list mixes numbers that fit RK with ones that cannot: 536870911 and -536870912 sit at the
  // ends of RK's 30-bit integer range; there are also the double extremes, 5e-324 (the smallest
  // subnormal), the largest subnormal, and -0.0, whose sign bit alone sets it apart.
  const double values[] = {0.1,
                           -0.0,
                           0.0,
                           1e308,
                           -1e308,
                           5e-324,
                           2.2250738585072009e-308,
                           1.0,
                           1.23,
                           123456789.0,
                           0.1 + 0.2,
                           536870911.0,
                           -536870912.0,
                           1234567.8900000001,
                           std::numeric_limits<double>::max(),
                           1e-300};
  const Bytes file = ReadFile(SampleFolder / "RkNumber.xls");
  TWorkbook workbook;
  testing::LoadWorkbook(file, workbook);
  TCellList& cells = static_cast<TWorkSheet&>(workbook.Sheet(0)).Cells();
  std::string expected;
  for (size_t i = 0; i < std::size(values); ++i) {
    // Rows 0 to 15 of column 0 are overwritten with the values, in list order.
    cells.SetValueX2(static_cast<int64_t>(i), 0, TXlsCellValue{values[i], -1, false});
    expected += Hex(values[i]) + "\n";
  }
  core::testing::TTempDir temp;
  WriteFile(temp.Root() / "doubles.xls", testing::SaveWorkbook(file, workbook));
  // The Python side prints one big-endian hex line per row, so its output must match `expected`,
  // line for line.
  const std::string read = RunCommand(
      "/usr/bin/python3 -c \"import struct, sys, xlrd; s = "
      "xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
      "for r in range(" +
      std::to_string(std::size(values)) +
      "): print(struct.pack('>d', s.cell_value(r, 0)).hex())\" '" +
      (temp.Root() / "doubles.xls").string() + "'");
  EXPECT_EQ(read, expected);
}

}  // namespace
}  // namespace xls

namespace xls {
namespace {

// A worksheet section built record by record.
class Section {
 public:
  // Every section opens with an 8-byte BIFF8 BOF of version 0x0600, type 0x0010 for a worksheet.
  Section() { Put(rid::Bof, {0x00, 0x06, 0x10, 0x00, 0, 0, 0, 0}); }
  // The 4-byte header is the id and the data size, both little-endian, and the size keeps only 16
  // bits, so data must stay within 65535 bytes; returning *this lets records be chained.
  Section& Put(uint16_t id, const Bytes& data) {
    bytes_.push_back(id & 0xFF);
    bytes_.push_back(id >> 8);
    bytes_.push_back(data.size() & 0xFF);
    bytes_.push_back(data.size() >> 8);
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return *this;
  }
  // Loads the section into sheet.
  void Load(TWorkSheet& sheet, TSST& sst) {
    // The closing EOF is added only at load time, and LoadError takes the Section by value, so the
    // EOF goes onto a copy.
    Put(rid::Eof, {});
    TRecordReader reader(bytes_, CreateRecord);
    TRecordHeader header;
    reader.ReadHeader(header);
    // LoadFromStream expects the BOF already read and the reader positioned after it, the way the
    // workbook reader hands over a sheet.
    std::unique_ptr<TBaseRecord> bof = reader.LoadRecord(header);
    sheet.LoadFromStream(reader, header, std::move(bof), sst);
  }

 private:
  Bytes bytes_;
};

Bytes Cell(uint16_t row, uint16_t col, Bytes rest = {}) {
  // The 6-byte row, column and XF prefix shared by cell records, little-endian, always with XF 15.
  Bytes d = {static_cast<uint8_t>(row),
             static_cast<uint8_t>(row >> 8),
             static_cast<uint8_t>(col),
             static_cast<uint8_t>(col >> 8),
             15,
             0};
  d.insert(d.end(), rest.begin(), rest.end());
  return d;
}

// A FORMULA with the given result bytes and tokens.
Bytes Formula(uint16_t row, uint16_t col, Bytes result, Bytes tokens) {
  Bytes d = Cell(row, col, result);
  // After the 8 result bytes come 2 option bytes and 4 further zero bytes, then the 2-byte token
  // length, which puts that length at data offset 20.
  d.insert(d.end(), {0, 0, 0, 0, 0, 0, static_cast<uint8_t>(tokens.size()), 0});
  d.insert(d.end(), tokens.begin(), tokens.end());
  return d;
}

// 0xFFFF in the last two result bytes marks a non-numeric result, and a first byte of 0 makes it a
// string held in a following STRING record.
const Bytes TextResult = {0, 0, 0, 0, 0, 0, 0xFF, 0xFF};

// The record a formula cell keeps.
const TCellRecord* FormulaAt(const TWorkSheet& sheet, uint16_t row, uint16_t col) {
  const TCell* cell = sheet.Cells().Cell(row, col);
  return cell ? sheet.Cells().KeptRecord(*cell) : nullptr;
}

std::string LoadError(Section section) {
  TSST sst;
  TWorkSheet sheet;
  try {
    section.Load(sheet, sst);
  } catch (const core::EVarnelError& e) {
    return e.what();
  }
  return "";
}

TEST(WorkSheetSection, DamagedSectionsAreRefusedWithTheirMessages) {
  // A 16-byte ROW for row 1; putting it twice gives the duplicate case.
  const Bytes row = {1, 0, 0, 0, 1, 0, 255, 0, 0, 0, 0, 0, 0, 1, 15, 0};
  struct {
    const char* name;
    Section section;
    std::string message;
  } cases[] = {
      {"STRING without a formula", Section().Put(rid::String, {1, 0, 0, 'a'}),
       "Error reading Excel records. File invalid"},
      {"SHRFMLA without a formula", Section().Put(rid::ShrFmla, Bytes(12)),
       "Error reading Excel records. File invalid"},
      {"BOF outside a drawing", Section().Put(rid::Bof, {0x00, 0x06, 0x20, 0x00}),
       "Error reading Excel records. File invalid"},
      {"second ROW of a row", Section().Put(rid::Row, row).Put(rid::Row, row),
       "Duplicated ROW record"},
      {"short ROW", Section().Put(rid::Row, Bytes(12)), "Record with ID 0x208 is invalid"},
      {"short NUMBER", Section().Put(rid::Number, Cell(0, 0, {1, 2})),
       "Record with ID 0x203 is invalid"},
      {"short FORMULA", Section().Put(rid::Formula, Cell(0, 0, Bytes(10))),
       "Record with ID 0x6 is invalid"},
      {"column beyond 255", Section().Put(rid::Blank, Cell(0, 256)), "Invalid Column (256)"},
      {"MULBLANK count against size",
       Section().Put(rid::MulBlank, {0, 0, 0, 0, 15, 0, 15, 0, 9, 0}),
       "Record with ID 0xbe is invalid"},
      {"shared range missing the cell",
       Section()
           .Put(rid::Formula, Formula(5, 1, TextResult, {0x01, 5, 0, 1, 0}))
           .Put(rid::ShrFmla, {0, 0, 3, 0, 1, 1, 0, 1, 1, 0, 0x03}),
       "Error reading Excel records. File invalid"},
      {"shared token that cannot be converted",
       Section()
           .Put(rid::Formula, Formula(0, 1, TextResult, {0x01, 0, 0, 1, 0}))
           .Put(rid::ShrFmla, {0, 0, 3, 0, 1, 1, 0, 1, 1, 0, 0x18}),
       "Formula at Row 1, column 2 is not supported. Token Id: 0x18"},
  };
  for (auto& c : cases) EXPECT_EQ(LoadError(c.section), c.message) << c.name;
}

TEST(WorkSheetSection, SharedFormulasBecomeOrdinaryFormulasOfTheirCells) {
  // B1:B3 share =A1*2 written relative: ptgRefN(row +0, col -1) ptgInt 2 ptgMul.
  const Bytes shared = {0, 0, 2, 0, 1, 1, 0, 3, 8, 0, 0x2C, 0, 0, 0xFF, 0xC0, 0x1E, 2, 0, 0x05};
  Section section;
  for (uint16_t r = 0; r < 3; ++r) {
    // Each formula caches 1.0 (0x3FF0000000000000 little-endian) and holds only a ptgExp to B1
    // (row 0, column 1), the anchor of the shared formula that follows the first cell.
    section.Put(rid::Formula, Formula(r, 1, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, {0x01, 0, 0, 1, 0}));
    if (r == 0) section.Put(rid::ShrFmla, shared);
  }
  TSST sst;
  TWorkSheet sheet;
  section.Load(sheet, sst);
  for (uint16_t r = 0; r < 3; ++r) {
    const TCellRecord* cell = FormulaAt(sheet, r, 1);
    ASSERT_NE(cell, nullptr);
    // ptgRef to (row r, column 0), still marked relative.
    const Bytes tokens(cell->Data.begin() + 20, cell->Data.end());
    EXPECT_EQ(tokens,
              (Bytes{8, 0, 0x24, static_cast<uint8_t>(r), 0, 0x00, 0xC0, 0x1E, 2, 0, 0x05}));
    // Each expanded record is twelve bytes longer than the SHRFMLA data it came from, 31 against
    // 19 here.
    EXPECT_EQ(cell->DataSize(), shared.size() + 12);
    EXPECT_EQ(cell->GetValue(), TCellVariant(1.0));
    EXPECT_EQ(cell->Data[14] & 2, 2);  // recalculated when opened
  }
}

// Cell records of a chart embedded in the sheet's drawing belong to the
// chart: the sheet keeps its own extent.
TEST(WorkSheetSection, AnEmbeddedChartsCellsAddNoRows) {
  const Bytes one = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
  Section section;
  section.Put(rid::Number, Cell(1, 0, one));
  section.Put(rid::MsoDrawing, {0x0F, 0x00, 0x02, 0xF0, 0, 0, 0, 0});  // an empty drawing
  section.Put(rid::Bof, {0x00, 0x06, 0x20, 0x00, 0, 0, 0, 0});
  // This NUMBER lies between the chart's BOF and its EOF, so row 500 must not reach the sheet's
  // rows or its dimensions.
  section.Put(rid::Number, Cell(500, 0, one));
  section.Put(rid::Eof, {});
  TSST sst;
  TWorkSheet sheet;
  section.Load(sheet, sst);
  EXPECT_EQ(sheet.Cells().RowCount(), 2u);
  EXPECT_EQ(sheet.Cells().Dimensions().BottomPlusOne, 2u);
}

// A formula's text result comes from its STRING record and goes back into
// one, split over CONTINUE records when long.
TEST(WorkSheetSection, TextResultsTravelInStringRecords) {
  const std::u16string text(10000, u'x');
  // The header is a 10000-character count (0x2710) and option 0 for 8-bit characters; inserting
  // the char16_t text turns each u'x' into one byte.
  Bytes string = {0x10, 0x27, 0};
  string.insert(string.end(), text.begin(), text.end());
  Section section;
  section.Put(rid::Formula, Formula(0, 0, TextResult, {0x17, 1, 0, 'x'}));
  section.Put(rid::String, Bytes(string.begin(), string.begin() + 8000));
  Bytes rest = {0};
  rest.insert(rest.end(), string.begin() + 8000, string.end());
  // A continued string starts again with its own option byte, hence the leading 0.
  section.Put(rid::Continue, rest);
  TSST sst;
  TWorkSheet sheet;
  section.Load(sheet, sst);
  EXPECT_EQ(sheet.Cells().GetValueX2(0, 0), (TXlsCellValue{text, 15, true}));

  Bytes out;
  TRecordWriter writer([&](const uint8_t* p, size_t n) { out.insert(out.end(), p, p + n); });
  FormulaAt(sheet, 0, 0)->SaveToStream(writer);
  writer.Flush();
  // TotalSize counts the headers and data of the FORMULA and of the STRING and CONTINUE records
  // written after it.
  EXPECT_EQ(static_cast<int64_t>(out.size()), FormulaAt(sheet, 0, 0)->TotalSize());
  const size_t string0 = 4 + 26;  // after the FORMULA
  EXPECT_EQ(cells::GetU16(out.data() + string0), rid::String);
  // Of the 10003 bytes of string data (3 of header, 10000 characters), 8219 go into the STRING,
  // and the remaining 1784 plus an option byte make a 1785-byte CONTINUE.
  EXPECT_EQ(cells::GetU16(out.data() + string0 + 2), 8219);
  const size_t continue0 = string0 + 4 + 8219;
  EXPECT_EQ(cells::GetU16(out.data() + continue0), rid::Continue);
  EXPECT_EQ(cells::GetU16(out.data() + continue0 + 2), 1 + 10000 + 3 - 8219);
  EXPECT_EQ(out[continue0 + 4], 0);  // the option byte of the continued characters
  EXPECT_EQ(out.size(), continue0 + 4 + 1 + 10000 + 3 - 8219);

  // Saved for recalculation, the result becomes #NULL! and the STRING goes.
  sheet.FixTotalSize(true);
  EXPECT_EQ(sheet.Cells().GetValueX2(0, 0).Value, TCellVariant(u"#NULL!"));
  // Only the FORMULA is left: 4 header bytes and 26 of data (20, then 2 of token length and 4 of
  // tokens).
  EXPECT_EQ(FormulaAt(sheet, 0, 0)->TotalSize(), 4 + 26);
}

TEST(WorkSheetSection, SizesAndSettingsComeFromTheirRecords) {
  Section section;
  section.Put(rid::DefColWidth, {10, 0});
  // The height is 0x012C, 300 twips, which rows without a ROW record take, as row 5 shows below.
  section.Put(rid::DefaultRowHeight, {0, 0, 0x2C, 1});
  // Columns 2 to 3 get width 0x1000 (4096), XF 15 and option bit 0, the hidden flag.
  section.Put(rid::ColInfo, {2, 0, 3, 0, 0, 0x10, 15, 0, 1, 0, 0, 0});
  // Row 4 is 0x0258 (600 twips) high, and its option word 0x0160 has the hidden bit 0x20 set.
  section.Put(rid::Row, {4, 0, 0, 0, 0, 0, 0x58, 2, 0, 0, 0, 0, 0x60, 1, 15, 0});
  // SCL is a fraction, 3/2, hence the zoom of 150.
  section.Put(rid::Scl, {3, 0, 2, 0});
  section.Put(rid::Window2, {0xB6, 0x06, 0, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  // One range with rows 1 to 2 and columns 0 to 3, which becomes {Left 0, Top 1, Right 3, Bottom
  // 2}.
  section.Put(rid::MergedCells, {1, 0, 1, 0, 2, 0, 0, 0, 3, 0});
  TSST sst;
  TWorkSheet sheet;
  section.Load(sheet, sst);
  // The DEFCOLWIDTH record's value of 10 does not show here; the standard width is what is
  // expected.
  EXPECT_EQ(sheet.DefColWidth(), 2930);
  EXPECT_EQ(sheet.GetColWidth(2), 4096);
  EXPECT_EQ(sheet.GetColWidth(4), 2930);
  EXPECT_EQ(sheet.GetRowHeight(4), 600);
  EXPECT_EQ(sheet.GetRowHeight(5), 300);
  EXPECT_TRUE(sheet.Cells().RowRecord(4)->Hidden());
  EXPECT_EQ(sheet.GetSheetZoom(), 150);
  EXPECT_TRUE(sheet.ShowGridLines());
  EXPECT_EQ(sheet.GetCellMergedBounds(2, 3), (TXlsCellRange{0, 1, 3, 2}));
  EXPECT_EQ(sheet.GetCellMergedBounds(5, 5), (TXlsCellRange{5, 5, 5, 5}));
  // The range is given as Left, Top, Right, Bottom, while GetCellMergedBounds takes the row first,
  // so (8, 7) is row 8, column 7, the bottom-right corner.
  sheet.MergeCells({6, 6, 7, 8});
  EXPECT_EQ(sheet.GetCellMergedBounds(8, 7), (TXlsCellRange{6, 6, 7, 8}));
}

}  // namespace
}  // namespace xls
