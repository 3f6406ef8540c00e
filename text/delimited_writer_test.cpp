#include "text/delimited_writer.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "core/error.h"
#include "core/testing/temp_dir.h"
#include "core/utf8.h"
#include "text/delimited_reader.h"
#include "text/encoding.h"
#include "text/test_support.h"

namespace text {
namespace {

using testing::DataCells;
using testing::FillGrid;
using testing::FreshGrid;
using testing::Narrow;
using testing::TCells;

const std::string Bom = "\xEF\xBB\xBF";

std::string Utf8(std::u16string_view text) {
  std::string out;
  core::AppendUtf8(text, out);
  return out;
}

TEST(DelimitedWriterTest, FieldForms) {
  const struct {
    std::u16string cell, field;
    char16_t delimiter = u',';
  } cases[] = {
      {u"abc", u"abc"},
      {u"", u"\"\""},
      {u"a,b", u"\"a,b\""},
      {u"say \"hi\"", u"\"say \"\"hi\"\"\""},
      {u"a,\"b\"", u"\"a,\"\"b\"\"\""},
      {u"line1\r\nline2", u"\"line1\r\nline2\""},
      {u"a\"b\r\nc", u"\"a\"\"b\r\nc\""},
      {u"x\ny", u"\"x\r\ny\""},  // every line break is written as CR LF
      {u"x\ry", u"\"x\r\ny\""},
      {u"a,b\r\nc\r", u"\"a,b\r\nc\r\n\""},
      {u" lead", u"\" lead\""},  // spaces at either end are quoted
      {u"trail ", u"\"trail \""},
      {u"in side", u"in side"},
      {u"a\vb", u"a\vb"},
      {u"a,b", u"a,b", u'\t'},
      {u"a\tb", u"\"a\tb\"", u'\t'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.cell));
    core::Grid grid(2, 2);
    grid.Delimiter = c.delimiter;
    grid.SetCell(1, 1, c.cell);
    EXPECT_EQ(EncodeCSV(grid, true), Bom + Utf8(c.field + u"\r\n"));
  }
}

TEST(DelimitedWriterTest, WritesEveryCellOfTheGridShape) {
  core::Grid grid(5, 4);
  grid.Delimiter = u',';
  grid.SetCell(1, 1, u"日本");
  grid.SetCell(0, 1, u"1");  // header cells are never written
  grid.SetCell(1, 0, u"1");
  const std::string rest = ",\"\",\"\",\"\"\r\n";
  const std::string empty = "\"\",\"\",\"\",\"\"\r\n";
  EXPECT_EQ(EncodeCSV(grid, true), Bom + "\xE6\x97\xA5\xE6\x9C\xAC" + rest + empty + empty);
  EXPECT_EQ(EncodeCSV(grid, false), "\x93\xFA\x96\x7B" + rest + empty + empty);

  EXPECT_EQ(EncodeCSV(grid, true, false), "\xE6\x97\xA5\xE6\x9C\xAC" + rest + empty + empty);

  core::Grid noRows(5, 1);
  EXPECT_EQ(EncodeCSV(noRows, true), Bom);
  EXPECT_EQ(EncodeCSV(noRows, false), "");
}

TEST(DelimitedWriterTest, ProgressReportsEachWholePercentOnce) {
  core::Grid grid(2, 11);
  std::vector<int> reports;
  grid.OnFileProgress = [&](int progress) { reports.push_back(progress); };
  EncodeCSV(grid, false);
  EXPECT_EQ(reports, (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
}

// Random cells from pieces that stress quoting. Line breaks are CR LF, as
// the grid holds them.
TCells RandomCells(std::mt19937& random, bool unicode) {
  std::vector<std::u16string> pieces = {u"a",  u"あ", u"～", u"①",    u",",  u"\t",
                                        u"\"", u" ",  u"\v", u"\r\n", u"\"\"", u"Ⅹ",
                                        u"ｶ",  std::u16string(1, u'\0')};
  if (unicode) pieces.push_back(u"\U0001F600");
  TCells rows(1 + random() % 6, std::vector<std::u16string>(1 + random() % 5));
  for (auto& row : rows)
    for (auto& cell : row)
      for (int n = random() % 5; n > 0; --n) cell += pieces[random() % pieces.size()];
  return rows;
}

// The one form that cannot travel: files of earlier versions held line breaks
// as vertical tabs in quoted fields, so a file whose quoted fields hold no
// line break reads their vertical tabs so. Such cells lose their vertical tabs
// here.
void AvoidEarlierVersionsForm(TCells& rows, char16_t delimiter) {
  for (const auto& row : rows)
    for (const auto& cell : row)
      if (cell.find(u'\n') != std::u16string::npos) return;
  for (auto& row : rows)
    for (auto& cell : row) {
      const bool quoted = !cell.empty() && (cell.front() == u' ' || cell.back() == u' ' ||
                                            cell.find_first_of(std::u16string{u'"', delimiter}) !=
                                                std::u16string::npos);
      if (quoted) std::erase(cell, u'\v');
    }
}

// Random grids, written and read back with either delimiter and encoding,
// are what they were.
TEST(DelimitedWriterTest, ReaderGivesBackWhatWasWritten) {
  std::mt19937 random(2024);
  for (int round = 0; round < 1000; ++round) {
    const bool unicode = round % 2;
    const char16_t delimiter = round % 4 < 2 ? u',' : u'\t';
    TCells rows = RandomCells(random, unicode);
    AvoidEarlierVersionsForm(rows, delimiter);
    core::Grid grid(static_cast<int>(rows[0].size()) + 1, 1);
    grid.Delimiter = delimiter;
    FillGrid(grid, rows);
    const std::string bytes = EncodeCSV(grid, unicode, round % 3 != 0);
    core::Grid back = FreshGrid(delimiter);
    LoadFromCSVStream(back, bytes);
    ASSERT_EQ(DataCells(back), rows) << "round " << round << ": " << bytes;
    ASSERT_EQ(back.ColCount(), grid.ColCount());
  }
}

// A grid of many rows is written in blocks of rows, two at a time: its bytes
// must be exactly its rows written one by one, in order, and the progress
// must still come once per whole percent, in order, ending at 100.
TEST(DelimitedWriterTest, ManyRowsAreTheirRowsWrittenOneByOne) {
  std::mt19937 random(15);
  const TCells rows = [&] {
    TCells all;
    while (all.size() < 40'000)
      for (auto& row : RandomCells(random, true))
        if (all.size() < 40'000) all.push_back(std::move(row));
    return all;
  }();
  size_t cols = 0;
  for (const auto& row : rows) cols = std::max(cols, row.size());
  for (const bool unicode : {true, false}) {
    core::Grid grid(static_cast<int>(cols) + 1, static_cast<int>(rows.size()) + 1);
    grid.Delimiter = u',';
    std::string want = unicode ? Bom : "";
    // The grid of one row, refilled for each row.
    core::Grid one(static_cast<int>(cols) + 1, 2);
    one.Delimiter = u',';
    for (size_t r = 0; r < rows.size(); ++r) {
      for (size_t c = 0; c < cols; ++c) one.SetCell(static_cast<int>(c) + 1, 1, u"");
      for (size_t c = 0; c < rows[r].size(); ++c) {
        grid.SetCell(static_cast<int>(c) + 1, static_cast<int>(r) + 1, rows[r][c]);
        one.SetCell(static_cast<int>(c) + 1, 1, rows[r][c]);
      }
      want += EncodeCSV(one, unicode).substr(unicode ? Bom.size() : 0);
    }
    std::vector<int> reports;
    grid.OnFileProgress = [&](int progress) { reports.push_back(progress); };
    ASSERT_EQ(EncodeCSV(grid, unicode), want) << (unicode ? "UTF-8" : "code page 932");
    std::vector<int> every(101);
    for (int k = 0; k <= 100; ++k) every[k] = k;
    EXPECT_EQ(reports, every);
  }
}

class DelimitedWriterFileTest : public ::testing::Test {
 protected:
  core::testing::TTempDir dir_;
};

TEST_F(DelimitedWriterFileTest, SavesAndReplacesFile) {
  const std::string path = dir_.Path("out.csv");
  std::ofstream(path) << "previous content, much longer than what replaces it";
  core::Grid grid(3, 2);
  FillGrid(grid, {{u"～", u"x"}});
  SaveToCSV(grid, path, false);
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  EXPECT_EQ(content.str(), "\x81\x60\tx\r\n");
}

TEST_F(DelimitedWriterFileTest, FolderThatDoesNotExistNamesFileAndReason) {
  const std::string path = (dir_.Root() / "missing" / "out.csv").string();
  core::Grid grid(3, 2);
  try {
    SaveToCSV(grid, path, true);
    ADD_FAILURE() << "no error";
  } catch (const core::EVarnelError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot create file \"" + path + "\". No such file or directory");
  }
}

}  // namespace
}  // namespace text
