/*
 * Checks that WorkOnFile turns each failure of its work into an EVarnelError naming the file once.
 * Empty quotes get the name inserted, a message without it gets the name appended, and one that
 * already names it stays as it is. A non-UTF-8 name byte shows as U+FFFD, and bad_alloc becomes
 * the out-of-memory message for each action.
 */
#include "core/file_access.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

namespace core {
namespace {

// Every failure on a file comes out naming it once.
TEST(FileAccessTest, FailuresNameTheFile) {
  const struct {
    std::string message, name, expected;
  } cases[] = {
      {"The file \"\" is invalid", "a/b.xls", "The file \"a/b.xls\" is invalid"},
      {"Invalid String record", "b.xls", "Invalid String record (file \"b.xls\")"},
      {"Cannot write file \"b.csv\". Permission denied", "b.csv",
       "Cannot write file \"b.csv\". Permission denied"},
      {"File is empty", "x\x80.csv", "File is empty (file \"x\xEF\xBF\xBD.csv\")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      WorkOnFile(c.name, "open", [&] { throw EVarnelError(c.message); });
      // Reached only when WorkOnFile returned without throwing.
      ADD_FAILURE() << "no error";
    } catch (const EVarnelError& e) {
      EXPECT_EQ(std::string(e.what()), c.expected);
    }
  }
  for (const std::string action : {"open", "save"}) {
    try {
      WorkOnFile("big.xls", action, [] { throw std::bad_alloc(); });
      ADD_FAILURE() << "no error";
    } catch (const EVarnelError& e) {
      EXPECT_EQ(std::string(e.what()), "Not enough memory to " + action + " file \"big.xls\"");
    }
  }
}

}  // namespace
}  // namespace core
