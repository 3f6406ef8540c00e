// Formulas parsed here and written into a workbook are read back by two
// independent programs: LibreOffice recalculates them on load (its CSV export
// shows the results), and xlrd decompiles their tokens back to text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/testing/run_command.h"
#include "core/testing/temp_dir.h"
#include "xls/formula/parse_string.h"
#include "xls/testing/biff8_workbook.h"

namespace xls {
namespace {

using core::testing::HavePythonModules;
using core::testing::RunCommand;

// Decodes well-formed UTF-8 by its lead byte; for example "日" (E6 97 A5) has two extra bytes,
// keeps E6 & 0x0F = 6, then 6 << 6 | 0x17 = 0x197, then 0x197 << 6 | 0x25 = 0x65E5.
std::u16string U16(std::string_view utf8) {
  std::u16string out;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = utf8[i];
    int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) cp = cp << 6 | (utf8[i + k] & 0x3F);
    i += 1 + extra;
    out += char16_t(cp);  // the cases stay in the basic plane
  }
  return out;
}

// The rows of a CSV text as LibreOffice writes it (comma, double quotes).
std::vector<std::vector<std::string>> ReadCsv(const std::string& text) {
  // Starts with one row of one empty field, so a trailing line break leaves a last row holding a
  // single empty field; a doubled quote inside quotes gives one quote, and carriage returns are
  // dropped.
  std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
        rows.back().back() += '"', ++i;
      else if (c == '"')
        quoted = false;
      else
        rows.back().back() += c;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().emplace_back();
    } else if (c == '\n') {
      rows.emplace_back(1);
    } else if (c != '\r') {
      rows.back().back() += c;
    }
  }
  return rows;
}

struct TOracleCase {
  std::string Formula;
  std::string Value;  // as LibreOffice shows the recalculated result
  // The formula as xlrd decompiles the tokens (numbers as floats, 3-D
  // references as areas); empty where xlrd's decompiler fails: it cannot
  // show 3-D areas with relative rows or columns.
  std::string Xlrd;
};

// Sheet1 holds A1 = 5, A2 = 2, A3 = 3, B1 = "x"; Sheet2 holds B2 = 42;
// "My Sheet" holds A1 = "mine". The formulas go to column D of Sheet1.
const TOracleCase Cases[] = {
    {"=1+2*3", "7", "1.0+2.0*3.0"},
    {"=SUM(A1:A3)", "10", "SUM(A1:A3)"},
    {"=IF(A1>1,\"ja\",\"nein\")", "ja", "IF(A1>1.0,\"ja\",\"nein\")"},
    {"=Sheet2!B2", "42", "Sheet2!B2:B2"},
    {"='My Sheet'!A1", "mine", "'My Sheet'!A1:A1"},
    {"=A1&\"日本\"", "5日本", "A1&\"日本\""},
    {"=ROUND(PI(),2)", "3.14", "ROUND(PI(),2.0)"},
    {"=-A1%", "-0.05", "-A1%"},
    {"=2^3^2", "64", "2.0^3.0^2.0"},
    {"=-2^2", "4", "-2.0^2.0"},
    {"=(A1+A2)*A3", "21", "(A1+A2)*A3"},
    {"= 1 + 2", "3", "1.0+2.0"},
    {"=10%+1.5e1", "15.1", "10.0%+15.0"},
    {"=SUM(A1,A2,,A3)", "10", "SUM(A1,A2,,A3)"},
    {"=SUM((A1,A3))", "8", "SUM(A1,A3)"},
    {"=COUNT(A:A)", "3", "COUNT(A1:A65536)"},
    {"=SUM(Sheet2!2:2)", "42", ""},
    {"=SUM(Sheet1:Sheet2!A1)", "5", "SUM(Sheet1:Sheet2!A1:A1)"},
    {"=MAX($A$1:A3)", "5", "MAX($A$1:A3)"},
    {"=LEN(\"abc\"\"d\")", "5", "LEN(\"abc\"\"d\")"},
    {"=ISNA(#N/A)", "1", "ISNA(\"#N/A\")"},
    {"=1/0", "#DIV/0!", "1.0/0.0"},
    {"=NOT(FALSE())", "1", "NOT(FALSE())"},
    {"=A1<>A2", "1", "A1<>A2"},
    {"=INDEX(A1:A3,2)", "2", "INDEX(A1:A3,2.0)"},
    {"=SUMPRODUCT(A1:A3,A1:A3)", "38", "SUMPRODUCT(A1:A3,A1:A3)"},
    {"=MID(\"日本語\",2,1)", "本", "MID(\"日本語\",2.0,1.0)"},
    {"=CONCATENATE(\"a\",B1)", "ax", "CONCATENATE(\"a\",B1)"},
    {"=IF(A1>1,SUM(A1:A3),0)", "10", "IF(A1>1.0,SUM(A1:A3),0.0)"},
    {"=CHOOSE(2,A1,A2)", "2", "CHOOSE(2.0,A1,A2)"},
    {"=VLOOKUP(5,A1:A3,1,FALSE)", "5", "VLOOKUP(5.0,A1:A3,1.0,FALSE)"},
    {"=SUM(Sheet2!$B$1:$B$3)", "42", "SUM(Sheet2!$B$1:$B$3)"},
    {"=UPPER(sheet2!b2&\"x\")", "42X", "UPPER(Sheet2!B2:B2&\"x\")"},
};

class FormulaOracleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Arguments are sheet, row, column: this is Sheet1 A1 = 5.
    workbook_.SetNumber(0, 0, 0, 5);
    workbook_.SetNumber(0, 1, 0, 2);
    workbook_.SetNumber(0, 2, 0, 3);
    workbook_.SetText(0, 0, 1, u"x");
    workbook_.SetNumber(1, 1, 1, 42);
    workbook_.SetText(2, 0, 0, u"mine");
    // Case i goes to row i of column D, so CSV row i and xlrd cell (i, 3) match case i.
    for (size_t i = 0; i < std::size(Cases); ++i) {
      std::u16string text = U16(Cases[i].Formula);
      // The parser gets the workbook so that references to Sheet2 and "My Sheet" can be resolved
      // against its sheets.
      TParseString parser(text, &workbook_);
      parser.Parse();
      workbook_.SetFormula(0, static_cast<uint16_t>(i), 3, parser.Tokens());
    }
    std::vector<uint8_t> bytes = workbook_.Build();
    std::ofstream(file_, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }

  // folder_ is declared before file_, and members are initialized in declaration order, so the
  // folder exists when file_ asks it for a path.
  core::testing::TTempDir folder_;
  testing::TBiff8Workbook workbook_{{u"Sheet1", u"Sheet2", u"My Sheet"}};
  std::string file_ = folder_.Path("formulas.xls");
};

TEST_F(FormulaOracleTest, LibreOfficeRecalculatesThem) {
  if (RunCommand("command -v soffice").empty()) GTEST_SKIP() << "LibreOffice (soffice) is absent";
  // The filter options choose the separator and quoting that ReadCsv expects.
  std::string command = "cd '" + folder_.Path("") + "' && soffice -env:UserInstallation=file://" +
                        folder_.Path("profile") +
                        " --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' "
                        "formulas.xls >/dev/null 2>&1";
  // The output is thrown away; whether it worked is judged by the CSV file existing.
  RunCommand(command);
  std::ifstream csv(folder_.Path("formulas.csv"), std::ios::binary);
  ASSERT_TRUE(csv) << "LibreOffice wrote no CSV";
  std::stringstream text;
  text << csv.rdbuf();
  std::vector<std::vector<std::string>> rows = ReadCsv(text.str());
  for (size_t i = 0; i < std::size(Cases); ++i) {
    // A missing row or a row without column D shows as "(no cell)", so the failure names the case
    // rather than indexing out of range.
    std::string value = i < rows.size() && rows[i].size() > 3 ? rows[i][3] : "(no cell)";
    EXPECT_EQ(value, Cases[i].Value) << Cases[i].Formula;
  }
}

TEST_F(FormulaOracleTest, XlrdReadsThemAsFormulaCells) {
  if (!HavePythonModules("xlrd")) GTEST_SKIP() << "python3-xlrd is absent";
  std::istringstream lines(RunCommand(
      "/usr/bin/python3 '" VARNEL_SOURCE_DIR "/xls/testing/xlrd_formulas.py' '" + file_ + "'"));
  std::map<std::pair<int, int>, std::string> cells;
  for (std::string line; std::getline(lines, line);) {
    ASSERT_NE(line.substr(0, 6), "ERROR\t") << line;
    std::istringstream fields(line);
    int row, col;
    std::string kind, text;
    fields >> row >> col;
    // Skips the single separator after the column so the kind does not start with it.
    fields.ignore(1);
    std::getline(fields, kind, '\t');
    std::getline(fields, text);
    cells[{row, col}] = kind + ": " + text;
  }
  // A plain number cell is checked first, so a broken reader shows up apart from the formula
  // checks; operator[] gives an empty string for any cell that was not printed.
  EXPECT_EQ(cells[std::pair(0, 0)], "number: 5.0");
  for (size_t i = 0; i < std::size(Cases); ++i) {
    if (!Cases[i].Xlrd.empty()) {
      EXPECT_EQ(cells[std::pair(static_cast<int>(i), 3)], "formula: " + Cases[i].Xlrd)
          << Cases[i].Formula;
    }
  }
}

}  // namespace
}  // namespace xls
