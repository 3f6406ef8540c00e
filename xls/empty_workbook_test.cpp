// The built-in empty workbook: the checked-in bytes are what the generator
// builds today, and independent readers open them as one empty sheet "Sheet1".
#include "xls/empty_workbook.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/testing/run_command.h"
#include "core/testing/temp_dir.h"
#include "xls/tools/empty_workbook_builder.h"

namespace xls {
namespace {

using core::testing::HavePythonModules;
using core::testing::RunCommand;

// The size check reports a change in layout on its own line; the byte comparison takes both
// ranges, so it also fails when the lengths differ, and it only tells the maintainer to
// regenerate.
TEST(EmptyWorkbook, EmbeddedBytesAreTheGeneratorsOutput) {
  const std::vector<uint8_t> built = BuildEmptyWorkbook();
  const std::span<const uint8_t> embedded = EmptyWorkbook();
  EXPECT_EQ(built.size(), 13824u);
  ASSERT_TRUE(std::equal(built.begin(), built.end(), embedded.begin(), embedded.end()))
      << "xls/empty_workbook.cpp is stale: run `ninja regenerate_empty_workbook`";
}

// Each test starts from the embedded bytes written to "empty.xls" in a fresh temporary folder, so
// the external readers open exactly what the program ships.
class EmptyWorkbookFile : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::span<const uint8_t> bytes = EmptyWorkbook();
    temp_.Write("empty.xls", std::string(bytes.begin(), bytes.end()));
  }
  core::testing::TTempDir temp_;
};

// The script prints, in order: sheet count, names, rows, columns and date mode; then the fonts,
// the cell formats and the currency-like number formats; then the compound file's streams with
// their sizes, and the creating application from the summary stream.
TEST_F(EmptyWorkbookFile, XlrdAndOlefileReadOneEmptySheetAndTheSummaries) {
  // Missing Python modules skip the test rather than fail it, so machines without them still pass.
  if (!HavePythonModules("xlrd, olefile"))
    GTEST_SKIP() << "python3-xlrd or python3-olefile is not installed";
  temp_.Write("read.py", R"(import sys, xlrd, olefile
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
sheet = book.sheet_by_index(0)
print(book.nsheets, book.sheet_names(), sheet.nrows, sheet.ncols, book.datemode)
print(len(book.font_list), {f.name for f in book.font_list}, {f.height for f in book.font_list})
print(len(book.xf_list), book.xf_list[15].font_index, book.xf_list[15].format_key,
      [book.xf_list[i].format_key for i in range(16, 21)])
print(sorted(k for k, f in book.format_map.items() if '$U' in (f.format_str or '')))
ole = olefile.OleFileIO(sys.argv[1], raise_defects=olefile.DEFECT_INCORRECT)
print(sorted('/'.join(p) for p in ole.listdir()), [ole.get_size(p) for p in sorted(ole.listdir())])
print(ole.get_metadata().creating_application)
)");
  // Standard error is folded into the output, so a Python traceback shows up in the failed
  // comparison.
  const std::string out = RunCommand("/usr/bin/python3 '" + temp_.Path("read.py") + "' '" +
                                     temp_.Path("empty.xls") + "' 2>&1");
  EXPECT_EQ(out,
            "1 ['Sheet1'] 0 0 0\n"
            "4 {'Arial'} {200}\n"
            "21 0 0 [43, 41, 44, 42, 9]\n"
            "[5, 6, 7, 8, 42, 44]\n"
            "['\\x05DocumentSummaryInformation', '\\x05SummaryInformation', 'Workbook'] "
            "[4096, 4096, 4096]\n"
            "b'Microsoft Excel'\n");
}

TEST_F(EmptyWorkbookFile, LibreOfficeOpensIt) {
  if (RunCommand("command -v soffice").empty()) GTEST_SKIP() << "LibreOffice is not installed";
  // A profile folder inside the temporary folder keeps the headless run away from any user's
  // LibreOffice profile; the CSV lands next to empty.xls because of the cd.
  RunCommand("cd '" + temp_.Root().string() + "' && soffice -env:UserInstallation=file://" +
             temp_.Path("profile") + " --headless --convert-to csv empty.xls >/dev/null 2>&1");
  ASSERT_TRUE(std::filesystem::exists(temp_.Path("empty.csv")));
  // An empty sheet exports as a single line break.
  EXPECT_EQ(temp_.Read("empty.csv"), "\n");
}

}  // namespace
}  // namespace xls
