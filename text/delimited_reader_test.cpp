#include "text/delimited_reader.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "core/error.h"
#include "core/testing/temp_dir.h"
#include "core/utf8.h"
#include "text/encoding.h"
#include "text/test_support.h"

namespace text {
namespace {

using testing::DataCells;
using testing::FreshGrid;
using testing::Narrow;
using testing::TCells;

core::Grid Load(const std::string& bytes, char16_t delimiter = u',', int maxRows = -1) {
  core::Grid grid = FreshGrid(delimiter);
  LoadFromCSVStream(grid, bytes, maxRows);
  return grid;
}

std::string Utf8(std::u16string_view text) {
  std::string out;
  core::AppendUtf8(text, out);
  return out;
}

TEST(DelimitedReaderTest, SplitsFields) {
  const struct {
    std::u16string line;
    std::vector<std::u16string> cells;  // up to ColCount - 1
    char16_t delimiter = u',';
  } cases[] = {
      {u"a,b,c", {u"a", u"b", u"c"}},
      {u"a,,c", {u"a", u"", u"c"}},
      {u"a,b,", {u"a", u"b"}},
      {u"  a,  b", {u"a", u"b"}},
      {u"\"x,y\",z", {u"x,y", u"z"}},
      {u"\"say \"\"hi\"\"\",z", {u"say \"hi\"", u"z"}},
      {u"ab\"c,d", {u"ab\"c", u"d"}},
      {u"\"ab\"cd,e", {u"ab", u"e"}},
      {u"\"abc,def", {u"", u"def"}},
      {u"x,\"abc", {u"x", u"abc"}},
      {u"\"\",\"\"", {u"", u""}},
      {u"\"a\"\"b\"", {u"a\"b"}},
      {u"a\"\"b", {u"a\"\"b"}},
      {u"\"a\"\"\"b\"", {u"a\"\"b"}},           // pairs are taken from the left
      {u"\"a\"\"\",b", {u"a\"", u"b"}},         // odd run before the delimiter closes
      {u"\"a,b\"\"\"", {u"a,b\""}},             // a quote ending the line closes
      {u"   ,b", {u"", u"b"}},                  // spaces only before a delimiter
      {u"a,   ", {u"a", u" "}},                 // last field of spaces keeps one
      {u"\ta , b ", {u"\ta ", u"b "}},          // only leading spaces go
      {u"\"a\" , b", {u"a", u"b"}},             // text after the closing quote is dropped
      {u"x,\"a,b\"yz", {u"x", u"a,b", u"yz"}},  // ... or is the last field
      {u"\"line1\vline2\",p\vq", {u"line1\r\nline2", u"p\r\nq"}},
      {u"a,b\tc", {u"a,b", u"c"}, u'\t'},
      {u"\"a\tb\"\t c", {u"a\tb", u"c"}, u'\t'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.line));
    const core::Grid grid = Load(Utf8(u"\uFEFF" + c.line), c.delimiter);
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.ColCount(), std::max<int>(2, c.cells.size() + 1));
    std::vector<std::u16string> expected = c.cells;
    expected.resize(grid.ColCount() - 1);
    EXPECT_EQ(DataCells(grid)[0], expected);
  }
}

TEST(DelimitedReaderTest, SplitsLines) {
  const struct {
    std::string bytes;
    TCells rows;
  } cases[] = {
      {"a\r\n", {{u"a"}}},
      {"a\r\n\r\n", {{u"a"}, {u""}}},
      {"a\nb", {{u"a"}, {u"b"}}},
      {"a\rb", {{u"a"}, {u"b"}}},
      {"a\n\rb", {{u"a"}, {u""}, {u"b"}}},
      {"a\r\r\nb\n\nc", {{u"a"}, {u""}, {u"b"}, {u""}, {u"c"}}},
      {"\n", {{u""}}},
      {"a\0b\nc", {{u"a"}}},  // NUL ends the text
      {"a\r\n\0b", {{u"a"}}},
      {"\x82\xA0\r\n\x82\xA2", {{u"あ"}, {u"い"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    const core::Grid grid = Load(c.bytes);
    EXPECT_EQ(DataCells(grid), c.rows);
  }
}

TEST(DelimitedReaderTest, GridGrowsAndEndsWithTheFile) {
  core::Grid grid = FreshGrid(u',');
  grid.SetRowCount(500);
  grid.SetColCount(6);
  grid.SetCell(4, 1, u"kept");
  grid.SetCell(1, 300, u"dropped with its row");
  LoadFromCSVStream(grid, std::string("a,b\r\n\r\nc,d,e\r\n"));
  EXPECT_EQ(grid.RowCount(), 4);
  EXPECT_EQ(grid.ColCount(), 6);  // never reduced
  EXPECT_EQ(DataCells(grid), (TCells{{u"a", u"b", u"", u"kept", u""},
                                     {u"", u"", u"", u"", u""},
                                     {u"c", u"d", u"e", u"", u""}}));

  const core::Grid widest = Load("a\r\n1,2,3,4,5,6,7\r\nb,c\r\n");
  EXPECT_EQ(widest.ColCount(), 8);

  const core::Grid firstTwo = Load("a\r\nb\r\nc\r\n", u',', 2);
  EXPECT_EQ(firstTwo.RowCount(), 3);
  EXPECT_EQ(DataCells(firstTwo), (TCells{{u"a"}, {u"b"}}));
}

// One Japanese text in every encoding the reader takes fills the grid the same.
TEST(DelimitedReaderTest, EncodingsFillGridAlike) {
  const std::u16string text =
      u"名前,説明\r\n\"東京, 日本\",～ー－\r\n①Ⅹ,ｶﾀｶﾅ\\\r\n\"改行\v入り\",最後";
  const TCells expected = {{u"名前", u"説明"},
                           {u"東京, 日本", u"～ー－"},
                           {u"①Ⅹ", u"ｶﾀｶﾅ\\"},
                           {u"改行\r\n入り", u"最後"}};
  std::string cp932, utf16le = "\xFF\xFE", utf16be = "\xFE\xFF";
  AppendCp932(text, cp932);
  for (char16_t ch : text) {
    utf16le += {static_cast<char>(ch & 0xFF), static_cast<char>(ch >> 8)};
    utf16be += {static_cast<char>(ch >> 8), static_cast<char>(ch & 0xFF)};
  }
  const std::string utf8 = Utf8(text);
  // UTF-8 without its mark too.
  for (const std::string& bytes : {cp932, "\xEF\xBB\xBF" + utf8, utf8, utf16le, utf16be}) {
    SCOPED_TRACE(bytes);
    EXPECT_EQ(DataCells(Load(bytes)), expected);
  }
  // Bytes valid both ways are UTF-8 (as code page 932 they would read "縺ゅ≠").
  EXPECT_EQ(Load(Utf8(u"ああ")).CellString(1, 1), u"ああ");
}

TEST(DelimitedReaderTest, TextWithoutLinesIsEmptyAndChangesNothing) {
  const std::string cases[] = {
      "\xEF\xBB\xBF",               // a mark alone
      std::string("\0abc\r\n", 6),  // NUL first
      "\xEF\xBB\xBF"
      "ok\r\n\xC3",  // invalid UTF-8 after the mark
      "\xFF\xFE",    // UTF-16 mark alone
      std::string("\xFE\xFF\x00\x00x", 5),
      "\xFF\xFE\x41",  // a lone odd byte
  };
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes);
    core::Grid grid = FreshGrid(u',');
    grid.SetCell(1, 1, u"old");
    try {
      LoadFromCSVStream(grid, bytes);
      ADD_FAILURE() << "no error";
    } catch (const core::EVarnelError& e) {
      EXPECT_STREQ(e.what(), "File is empty");
    }
    EXPECT_EQ(grid.RowCount(), 101);
    EXPECT_EQ(grid.ColCount(), 2);
    EXPECT_EQ(grid.CellString(1, 1), u"old");
  }
  // No bytes at all: nothing happens.
  core::Grid grid = FreshGrid(u',');
  LoadFromCSVStream(grid, std::string());
  EXPECT_EQ(grid.RowCount(), 101);
}

TEST(DelimitedReaderTest, ProgressReportsEachWholePercentOnce) {
  const struct {
    int lines;
    std::vector<int> reports;
  } cases[] = {
      {10, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
      {8, {12, 25, 38, 50, 62, 75, 88, 100}},  // halves go to the even neighbour
      {1, {100}},
  };
  for (const auto& c : cases) {
    std::string bytes;
    for (int i = 0; i < c.lines; ++i) bytes += "x\r\n";
    core::Grid grid = FreshGrid(u',');
    std::vector<int> reports;
    grid.OnFileProgress = [&](int progress) { reports.push_back(progress); };
    LoadFromCSVStream(grid, bytes);
    EXPECT_EQ(reports, c.reports) << c.lines << " lines";
  }

  std::string thousand;
  for (int i = 0; i < 1000; ++i) thousand += "x\n";
  core::Grid grid = FreshGrid(u',');
  std::vector<int> reports, expected;
  grid.OnFileProgress = [&](int progress) { reports.push_back(progress); };
  LoadFromCSVStream(grid, thousand);
  for (int p = 0; p <= 100; ++p) expected.push_back(p);
  EXPECT_EQ(reports, expected);
  EXPECT_EQ(grid.RowCount(), 1001);
}

// Garbage, odd lengths and long lines: the reader finishes and the grid stays
// consistent.
TEST(DelimitedReaderTest, SurvivesHostileInput) {
  std::mt19937 random(7);
  for (int round = 0; round < 50; ++round) {
    std::string bytes(1 + random() % 3000, '\0');
    for (char& b : bytes) b = static_cast<char>(random());
    for (const std::string& marked : {bytes, "\xEF\xBB\xBF" + bytes, "\xFF\xFE" + bytes}) {
      core::Grid grid = FreshGrid(round % 2 ? u',' : u'\t');
      try {
        LoadFromCSVStream(grid, marked);
      } catch (const core::EVarnelError& e) {
        EXPECT_STREQ(e.what(), "File is empty");
      }
      EXPECT_GE(grid.RowCount(), 1);
    }
  }

  const core::Grid longCell = Load(std::string(1 << 20, 'a'));
  EXPECT_EQ(longCell.Cell(1, 1).size(), 1u << 20);
  std::string manyFields;
  for (int i = 0; i < 100000; ++i) manyFields += "\"q\",";
  manyFields += "\"last";
  const core::Grid wide = Load(manyFields);
  EXPECT_EQ(wide.ColCount(), 100002);
  EXPECT_EQ(wide.CellString(100001, 1), u"last");
}

// A line of more fields than the grid reads is refused, naming the line,
// instead of costing tens of bytes of memory per delimiter.
TEST(DelimitedReaderTest, LineOfTooManyFieldsIsRefused) {
  const std::string tabs(MaxDelimitedColumns + 1, '\t');
  try {
    Load("a\tb\r\n" + tabs + "\r\n", u'\t');
    ADD_FAILURE() << "no error";
  } catch (const core::EVarnelError& e) {
    EXPECT_STREQ(e.what(), "Line 2 has more than 1048576 fields; at most 1048576 columns are read");
  }
}

// Texts of several megabytes are decoded and stored in pieces; lines and a
// NUL past the first piece must come out as from one piece.
TEST(DelimitedReaderTest, LongTextReadsLikeShortText) {
  const char16_t* const breaks[] = {u"\r\n", u"\n", u"\r", u"\n\r"};
  std::u16string text;
  TCells expected;
  for (int i = 0; text.size() < (5u << 20); ++i) {
    const std::string digits = std::to_string(i);
    const std::u16string number(digits.begin(), digits.end());
    text += u"行" + number + u",\"x,y\"" + breaks[i % 4];
    expected.push_back({u"行" + number, u"x,y"});
    if (i % 4 == 3) expected.push_back({u"", u""});  // LF CR: an empty line between
  }
  std::string utf8 = "\xEF\xBB\xBF", cp932, utf16le = "\xFF\xFE";
  core::AppendUtf8(text, utf8);
  AppendCp932(text, cp932);
  for (char16_t ch : text) utf16le += {static_cast<char>(ch & 0xFF), static_cast<char>(ch >> 8)};
  for (const std::string* bytes : {&utf8, &cp932, &utf16le}) {
    EXPECT_EQ(DataCells(Load(*bytes)), expected);
  }
  // A NUL well past the first piece ends the text there.
  const size_t nulAt = text.find(u"行150000,");
  ASSERT_NE(nulAt, std::u16string::npos);
  std::u16string cut = text;
  cut[nulAt + 3] = u'\0';
  std::string cutUtf8 = "\xEF\xBB\xBF";
  core::AppendUtf8(cut, cutUtf8);
  const core::Grid grid = Load(cutUtf8);
  ASSERT_EQ(grid.RowCount(), 150000 + 150000 / 4 + 2);
  EXPECT_EQ(grid.CellString(1, grid.RowCount() - 1), u"行15");
}

class DelimitedReaderFileTest : public ::testing::Test {
 protected:
  core::testing::TTempDir dir_;
};

TEST_F(DelimitedReaderFileTest, ReadsFileAndStream) {
  const std::string path = dir_.Path("words.csv");
  std::ofstream(path, std::ios::binary) << "\xEF\xBB\xBF"
                                           "a,b\r\nc\r\n";
  core::Grid grid = FreshGrid(u',');
  LoadFromCSV(grid, path);
  EXPECT_EQ(DataCells(grid), (TCells{{u"a", u"b"}, {u"c", u""}}));

  std::istringstream stream("skipped|x,y\r\n");
  stream.ignore(8);  // read from the stream's position on
  core::Grid fromStream = FreshGrid(u',');
  LoadFromCSVStream(fromStream, stream);
  EXPECT_EQ(DataCells(fromStream), (TCells{{u"x", u"y"}}));

  std::ofstream(path, std::ios::binary | std::ios::trunc).flush();
  core::Grid untouched = FreshGrid(u',');
  LoadFromCSV(untouched, path);  // a 0-byte file changes nothing
  EXPECT_EQ(untouched.RowCount(), 101);
}

// A file of several blocks, one line longer than a block, and what decides
// the encoding or the failure only in the last block.
TEST_F(DelimitedReaderFileTest, LargeFileReadsAsOneText) {
  std::u16string text;
  TCells expected;
  for (int i = 0; text.size() < (3u << 20); ++i) {
    const std::string digits = std::to_string(i);
    std::u16string cell(digits.begin(), digits.end());
    if (i == 1000) cell += std::u16string(1'500'000, u'x');
    text += cell + u",\"a\"\"b\"\r\n";
    expected.push_back({cell, u"a\"b"});
  }
  text += u"名前,終\r\n";  // UTF-8 that is no code page 932
  expected.push_back({u"名前", u"終"});
  std::string utf16be = "\xFE\xFF", utf8;
  for (char16_t ch : text) utf16be += {static_cast<char>(ch >> 8), static_cast<char>(ch & 0xFF)};
  core::AppendUtf8(text, utf8);
  const std::string path = dir_.Path("large.csv");
  for (const std::string* bytes : {&utf16be, &utf8}) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << *bytes;
    core::Grid grid = FreshGrid(u',');
    LoadFromCSV(grid, path);
    EXPECT_EQ(DataCells(grid), expected);
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << "\xEF\xBB\xBF" << utf8 << "\xFF\r\n";
  core::Grid grid = FreshGrid(u',');
  EXPECT_THROW(LoadFromCSV(grid, path), core::EVarnelError);
  EXPECT_EQ(grid.RowCount(), 101);
}

TEST_F(DelimitedReaderFileTest, FileThatCannotBeOpenedNamesFileAndReason) {
  const struct {
    std::string path, reason;
  } cases[] = {
      {dir_.Path("missing.csv"), "No such file or directory"},
      {dir_.Root().string(), "Is a directory"},
  };
  for (const auto& c : cases) {
    core::Grid grid = FreshGrid(u',');
    try {
      LoadFromCSV(grid, c.path);
      ADD_FAILURE() << "no error for " << c.path;
    } catch (const core::EVarnelError& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + c.path + "\". " + c.reason);
    }
    EXPECT_EQ(grid.RowCount(), 101);
  }
}

}  // namespace
}  // namespace text
