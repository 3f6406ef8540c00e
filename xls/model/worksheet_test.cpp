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
#include "xls/testing/workbook_io.h"

namespace xls {
namespace {

namespace fs = std::filesystem;
using core::testing::RunCommand;
using Bytes = std::vector<uint8_t>;

const fs::path SampleFolder = fs::path(VARNEL_TESTDATA) / "xls";

Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

bool HaveXlrd() {
  return RunCommand("/usr/bin/python3 -c 'import xlrd; print(1)' 2>/dev/null") == "1\n";
}

std::string Hex(std::u16string_view text) {
  std::string out;
  char unit[5];
  for (char16_t c : text) {
    std::snprintf(unit, sizeof unit, "%04x", static_cast<unsigned>(c));
    out += unit;
  }
  return out;
}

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
    if (const TRowRecord* row = cells.RowRecord(r))
      out += "row\t" + std::to_string(r) + "\t" + std::to_string(row->Height()) + "\t" +
             std::to_string(row->Hidden() ? 1 : 0) + "\n";
    const TCellRecordList& list = *cells.RowCells(r);
    for (size_t i = 0; i < list.Count(); ++i) {
      const TCellRecord& cell = *list[i];
      const TXlsCellValue value = cells.GetValueX2(static_cast<int64_t>(r), cell.Column());
      std::string kind, text;
      if (const double* d = std::get_if<double>(&value.Value)) {
        kind = "number", text = Hex(*d);
      } else if (const std::u16string* s = std::get_if<std::u16string>(&value.Value)) {
        kind = "text", text = Hex(*s);
      } else if (const bool* b = std::get_if<bool>(&value.Value)) {
        kind = "bool", text = *b ? "1" : "0";
      } else {
        kind = cell.Id == rid::Formula ? "text" : "blank";  // a formula's empty text result
      }
      const uint16_t formatId = GetU16(globals.XF()[value.XF]->Data.data() + 2);
      out += "cell\t" + std::to_string(r) + "\t" + std::to_string(cell.Column()) + "\t" + kind +
             "\t" + text + "\t" + std::to_string(formatId) + "\t" +
             Hex(globals.Formats().GetFormat(formatId)) + "\n";
    }
  }
  for (const TColInfo& info : sheet.Columns().Items())
    out += "col\t" + std::to_string(info.Column) + "\t" + std::to_string(info.Width) + "\t" +
           std::to_string(info.Hidden() ? 1 : 0) + "\n";
  out += "defrowheight\t" + std::to_string(sheet.DefRowHeight()) + "\n";
  for (const TXlsCellRange& m : sheet.MergedRanges())
    out += "merge\t" + std::to_string(m.Top) + "\t" + std::to_string(m.Bottom + 1) + "\t" +
           std::to_string(m.Left) + "\t" + std::to_string(m.Right + 1) + "\n";
  return out;
}

// xlrd's differences from the dump, empty when there are none.
std::string CompareWithXlrd(const fs::path& xls, const std::string& dump,
                            const fs::path& dumpFile) {
  std::ofstream(dumpFile) << dump;
  return RunCommand("/usr/bin/python3 '" VARNEL_SOURCE_DIR "/xls/testing/xlrd_sheet_compare.py' '" +
                    xls.string() + "' '" + dumpFile.string() + "' 2>&1");
}

// The BIFF8 sample files whose first sheet is a worksheet.
std::vector<fs::path> WorksheetSamples() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(SampleFolder)) {
    std::string ext = entry.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
    if (ext != ".xls") continue;
    try {
      TWorkbook workbook;
      testing::LoadWorkbook(ReadFile(entry.path()), workbook);
      if (workbook.SheetCount() > 0 && workbook.IsWorksheet(0)) files.push_back(entry.path());
    } catch (const core::EVarnelError&) {
      // BIFF5 and encrypted files are refused; the round-trip suite checks how.
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(WorkSheetSamples, FirstSheetsReadAsXlrdReadsThemBeforeAndAfterASave) {
  if (!fs::is_directory(SampleFolder)) GTEST_SKIP() << "no sample files in " << SampleFolder;
  if (!HaveXlrd()) GTEST_SKIP() << "python3-xlrd is not installed";
  core::testing::TTempDir temp;
  const std::vector<fs::path> files = WorksheetSamples();
  ASSERT_GT(files.size(), 40u);
  for (const fs::path& path : files) {
    SCOPED_TRACE(path.filename().string());
    const Bytes file = ReadFile(path);
    TWorkbook workbook;
    testing::LoadWorkbook(file, workbook);
    const std::string dump = Dump(workbook, static_cast<TWorkSheet&>(workbook.Sheet(0)));
    EXPECT_EQ(CompareWithXlrd(path, dump, temp.Root() / "dump.txt"), "");

    const fs::path saved = temp.Root() / path.filename();
    WriteFile(saved, testing::SaveWorkbook(file, workbook));
    EXPECT_EQ(CompareWithXlrd(saved, dump, temp.Root() / "dump.txt"), "");
  }
}

// Numbers that fit RK and numbers that do not come back bit for bit.
TEST(WorkSheetSamples, DoublesRoundTripBitExactly) {
  if (!fs::is_directory(SampleFolder)) GTEST_SKIP() << "no sample files in " << SampleFolder;
  if (!HaveXlrd()) GTEST_SKIP() << "python3-xlrd is not installed";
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
    cells.SetValueX2(static_cast<int64_t>(i), 0, TXlsCellValue{values[i], -1, false});
    expected += Hex(values[i]) + "\n";
  }
  core::testing::TTempDir temp;
  WriteFile(temp.Root() / "doubles.xls", testing::SaveWorkbook(file, workbook));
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
