/*
 * Checks the table against the function list of the xlrd Python reader, which a python3 subprocess
 * prints one "index name min max" line at a time. For each named entry, its name and argument
 * range must match xlrd's, except for the two indices whose wider range is listed in the test. The
 * test also checks that FindFunction returns each entry's own index, counts the named entries, and
 * confirms that lookup is exact.
 */
#include "xls/formula/function_table.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "xls/testing/run_command.h"

namespace xls {
namespace {

// The function list of xlrd, an independent reader: index -> "NAME min-max".
std::map<int, std::string> XlrdFunctions() {
  std::istringstream lines(xls::testing::RunCommand(
      "/usr/bin/python3 -c 'from xlrd.formula import func_defs\n"
      "for i, d in sorted(func_defs.items()): print(i, d[0], d[1], d[2])' 2>/dev/null"));
  std::map<int, std::string> functions;
  int index, least, greatest;
  std::string name;
  // Reading stops at the first line that does not split into an integer, a word and two integers.
  // A failed command sends its error output to /dev/null and so yields an empty map, which makes
  // the test skip.
  while (lines >> index >> name >> least >> greatest)
    functions[index] = name + " " + std::to_string(least) + "-" + std::to_string(greatest);
  return functions;
}

TEST(FunctionTableTest, AgreesWithXlrdOnNamesIndicesAndArgumentCounts) {
  std::map<int, std::string> xlrd = XlrdFunctions();
  if (xlrd.empty()) GTEST_SKIP() << "python3-xlrd is absent";
  // Where Excel 2002 and later widened a function, we take the wider count:
  // FIXED(number) and GETPIVOTDATA(field, table, pairs...).
  const std::map<int, std::string> wider{{14, "FIXED 1-3"}, {358, "GETPIVOTDATA 2-30"}};
  std::u16string previous;
  int named = 0;
  for (int i = 0; i < static_cast<int>(FunctionTable().size()); ++i) {
    const TFunctionEntry& entry = FunctionTable()[i];
    if (entry.Name.empty()) continue;
    ++named;
    std::string ours(entry.Name.begin(), entry.Name.end());
    ours += " " + std::to_string(entry.MinArgs) + "-" + std::to_string(entry.MaxArgs);
    // operator[] adds an empty string for an index xlrd does not list, so any function present
    // only in this table fails this comparison.
    EXPECT_EQ(ours, wider.contains(i) ? wider.at(i) : xlrd[i]) << "index " << i;
    EXPECT_EQ(FindFunction(entry.Name), i) << ours;
  }
  EXPECT_EQ(named, 247);
  EXPECT_EQ(FindFunction(u"SUM "), -1);
  EXPECT_EQ(FindFunction(u"sum"), -1);
}

}  // namespace
}  // namespace xls
