#include "text/delimited_reader.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "core/error.h"
#include "core/grid_limits.h"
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
    size_t unclosedQuoteLine = 0;
  } cases[] = {
      {u"a,b,c", {u"a", u"b", u"c"}},
      {u"a,,c", {u"a", u"", u"c"}},
      {u"a,b,", {u"a", u"b", u""}},    // a delimiter always starts a field
      {u"  a,  b", {u"  a", u"  b"}},  // spaces are kept
      {u"\"x,y\",z", {u"x,y", u"z"}},
      {u"\"say \"\"hi\"\"\",z", {u"say \"hi\"", u"z"}},
      {u"ab\"c,d", {u"ab\"c", u"d"}},
      {u"\"ab\"cd,e", {u"abcd", u"e"}},  // text after the closing quote is kept
      {u"\"abc,def", {u"abc,def"}, u',', 1},
      {u"x,\"abc", {u"x", u"abc"}, u',', 1},
      {u"\"\",\"\"", {u"", u""}},
      {u"\"a\"\"b\"", {u"a\"b"}},
      {u"a\"\"b", {u"a\"\"b"}},
      {u"\"a\"\"\"b\"", {u"a\"b\""}},  // a pair, the closing quote, then text
      {u"\"a\"\"\",b", {u"a\"", u"b"}},
      {u"\"a,b\"\"\"", {u"a,b\""}},
      {u"   ,b", {u"   ", u"b"}},
      {u"a,   ", {u"a", u"   "}},
      {u" \"a,b\" ", {u" \"a", u"b\" "}},  // a quote after a space is a character
      {u"\"a\" , b", {u"a ", u" b"}},
      {u"x,\"a,b\"yz", {u"x", u"a,byz"}},
      {std::u16string(u"a\0b,\0", 5), {std::u16string(u"a\0b", 3), std::u16string(1, u'\0')}},  // NUL is a character
      // A quoted vertical tab in a file without quoted line breaks: an
      // earlier version's line break; unquoted, a character.
      {u"\"line1\vline2\",p\vq", {u"line1\r\nline2", u"p\vq"}},
      {u"a,b\tc", {u"a,b", u"c"}, u'\t'},
      {u"\"a\tb\"\t c", {u"a\tb", u" c"}, u'\t'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.line));
    core::Grid grid = FreshGrid(c.delimiter);
    const TDelimitedRead read = LoadFromCSVStream(grid, Utf8(u"\uFEFF" + c.line));
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.ColCount(), std::max<int>(2, c.cells.size() + 1));
    std::vector<std::u16string> expected = c.cells;
    expected.resize(grid.ColCount() - 1);
    EXPECT_EQ(DataCells(grid)[0], expected);
    std::vector<TReadWarning> warnings;
    if (c.unclosedQuoteLine)
      warnings.push_back({TReadWarning::TKind::UnclosedQuote, c.unclosedQuoteLine});
    EXPECT_EQ(read.Warnings, warnings);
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
      {std::string("a\0b\nc", 5), {{std::u16string(u"a\0b", 3)}, {u"c"}}},
      {std::string("\0", 1), {{std::u16string(1, u'\0')}}},
      {"\x82\xA0\r\n\x82\xA2", {{u"あ"}, {u"い"}}},
      // Line breaks inside quotes, of each kind, are the cell's, as CR LF.
      {"\"a\r\nb\",x\r\ny", {{u"a\r\nb", u"x"}, {u"y", u""}}},
      {"\"a\nb\"\n\"c\rd\"\r\"e\n\rf\"", {{u"a\r\nb"}, {u"c\r\nd"}, {u"e\r\n\r\nf"}}},
      {"\"\"\"\n\"\"\",\"\n\"", {{u"\"\r\n\"", u"\r\n"}}},
      {"\"a\n,\n\"\"b\"\"\"\n", {{u"a\r\n,\r\n\"b\""}}},
      // With quoted line breaks in the file, a vertical tab is a character.
      {"\"a\vb\"\r\n\"c\nd\"", {{u"a\vb"}, {u"c\r\nd"}}},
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
  for (const std::string bytes : {"\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"}) {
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

// A NUL is a character and bytes that are no character become U+FFFD: no row
// is dropped, and a warning names the first line that held such bytes.
TEST(DelimitedReaderTest, NothingIsDropped) {
  // A thousand good lines of UTF-8 after its mark, one bad byte on line 500.
  std::string thousand = "\xEF\xBB\xBF";
  TCells thousandRows;
  for (int i = 1; i <= 1000; ++i) {
    const std::string digits = std::to_string(i);
    thousand += "\xE8\xA1\x8C" + digits + (i == 500 ? "\xC3" : "") + ",x\r\n";
    thousandRows.push_back(
        {u"行" + std::u16string(digits.begin(), digits.end()) + (i == 500 ? u"\uFFFD" : u""),
         u"x"});
  }
  const struct {
    std::string bytes;
    TCells rows;
    size_t invalidLine;  // 0: no warning
  } cases[] = {
      {thousand, thousandRows, 500},
      {thousand.substr(3), thousandRows, 500},  // without the mark: UTF-8 all the same
      {std::string("\0abc\r\nd", 7), {{std::u16string(u"\0abc", 4)}, {u"d"}}, 0},
      {"\xEF\xBB\xBFok\r\n\xC3", {{u"ok"}, {u"\uFFFD"}}, 2},
      {"\xEF\xBB\xBF\xC3\xC3\xA9", {{u"\uFFFD\u00E9"}}, 1},
      {"a\r\nb\x81\x20" "c", {{u"a"}, {u"b\uFFFD c"}}, 2},  // a lead byte without its trail
      {std::string("\xFE\xFF\x00\x00x", 5), {{std::u16string(u"\0\uFFFD", 2)}}, 1},
      {"\xFF\xFE\x41", {{u"\uFFFD"}}, 1},  // an odd last byte
      {std::string("\xFF\xFE" "a\0\n\0\0\0b", 9), {{u"a"}, {std::u16string(u"\0\uFFFD", 2)}}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes.substr(0, 40));
    core::Grid grid = FreshGrid(u',');
    const TDelimitedRead read = LoadFromCSVStream(grid, c.bytes);
    EXPECT_EQ(DataCells(grid), c.rows);
    std::vector<TReadWarning> warnings;
    if (c.invalidLine) warnings.push_back({TReadWarning::TKind::InvalidBytes, c.invalidLine});
    EXPECT_EQ(read.Warnings, warnings);
  }
  EXPECT_EQ((TReadWarning{TReadWarning::TKind::InvalidBytes, 500}).Message(),
            "Line 500 holds bytes that are not characters of the file's encoding; they were "
            "read as U+FFFD");
}

// What the reader tells of the file: its encoding and whether it had a mark.
TEST(DelimitedReaderTest, TellsTheEncoding) {
  const struct {
    std::string bytes;
    TEncoding encoding;
    bool marked;
  } cases[] = {
      {"\xEF\xBB\xBF\xE3\x81\x82", TEncoding::Utf8, true},
      {"\xE3\x81\x82", TEncoding::Utf8, false},
      {"\x82\xA0", TEncoding::Cp932, false},
      {"abc", TEncoding::Cp932, false},
      {std::string("\xFF\xFE" "a\0", 4), TEncoding::Utf16LE, true},
      {std::string("\xFE\xFF\0a", 4), TEncoding::Utf16BE, true},
  };
  for (const auto& c : cases) {
    core::Grid grid = FreshGrid(u',');
    const TDelimitedRead read = LoadFromCSVStream(grid, c.bytes);
    EXPECT_EQ(read.Encoding, c.encoding) << c.bytes;
    EXPECT_EQ(read.Marked, c.marked) << c.bytes;
  }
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
// instead of costing tens of bytes of memory per delimiter; so is a grid of
// more cells than the grid's cap, however they come (one line of a million
// delimiters among thousands of short lines), before its rows are made.
TEST(DelimitedReaderTest, TooManyFieldsOrCellsAreRefused) {
  const std::string tabs(MaxDelimitedColumns, '\t');
  try {
    Load("a\tb\r\n" + tabs + "\r\n", u'\t');
    ADD_FAILURE() << "no error";
  } catch (const core::EVarnelError& e) {
    EXPECT_STREQ(e.what(), "Line 2 has more than 1048576 fields; at most 1048576 columns are read");
  }
  std::string wide = std::string(MaxDelimitedColumns - 1, ',') + "\r\n";
  for (int i = 0; i < 2000; ++i) wide += "short\r\n";
  core::Grid grid = FreshGrid(u',');
  try {
    LoadFromCSVStream(grid, wide);
    ADD_FAILURE() << "no error";
  } catch (const core::EVarnelError& e) {
    EXPECT_STREQ(e.what(),
                 "Line 33 makes the grid 33 rows by 1048576 columns, more than the 33554432 "
                 "cells this program opens");
  }
  EXPECT_EQ(grid.RowCount(), 101);  // as the open command left it, empty
  EXPECT_EQ(grid.ColCount(), 2);
  EXPECT_EQ(grid.CellString(1, 1), u"");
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
  // Quoted fields that run over the end of a piece, one of them over many.
  const size_t at = text.find(u"行150000,");
  ASSERT_NE(at, std::u16string::npos);
  std::u16string lines;
  for (int i = 0; i < 200000; ++i) lines += u"x\n";
  const std::u16string spanning = text.substr(0, at) + u"\"a\r\nb\"," + u"\"" + lines + u"\"\r\n" +
                                  text.substr(at);
  std::string spanningUtf8 = "\xEF\xBB\xBF";
  core::AppendUtf8(spanning, spanningUtf8);
  const core::Grid grid = Load(spanningUtf8);
  const int row = 150000 + 150000 / 4 + 1;
  ASSERT_EQ(grid.RowCount(), int(expected.size()) + 2);
  std::u16string cell;
  for (int i = 0; i < 200000; ++i) cell += u"x\r\n";
  EXPECT_EQ(grid.CellString(1, row), u"a\r\nb");
  EXPECT_EQ(grid.CellString(2, row), cell);
  EXPECT_EQ(grid.CellString(1, row + 1), u"行150000");
}

// An unclosed quote, a quoted field of many megabytes and a quote followed by
// millions of line breaks cost time and memory in proportion to the file:
// the units the reader looks at and holds are bounded by the file's size.
TEST(DelimitedReaderTest, LongRecordsCostWhatTheirSizeCosts) {
  constexpr size_t Size = 6u << 20;
  std::string unclosed = "a,b\r\nc,\"d\r\n";
  while (unclosed.size() < Size) unclosed += "line, with a comma\r\n";
  std::string longField = "x,\"" + std::string(Size, 'y') + "\"\r\nz\r\n";
  const std::string breaks = "\"" + std::string(Size, '\n') + "\"";
  const struct {
    const std::string* bytes;
    size_t rows;
    size_t held;  // the most units held, per byte of the file
    std::vector<TReadWarning> warnings;
  } cases[] = {
      {&unclosed, 2, 3, {{TReadWarning::TKind::UnclosedQuote, 2}}},
      {&longField, 2, 3, {}},
      // Each LF becomes CR LF: the cell is twice the file.
      {&breaks, 1, 5, {}},
  };
  for (const auto& c : cases) {
    core::Grid grid = FreshGrid(u',');
    const TDelimitedRead read = LoadFromCSVStream(grid, *c.bytes);
    const size_t size = c.bytes->size();
    EXPECT_EQ(grid.RowCount(), int(c.rows) + 1);
    EXPECT_EQ(read.Warnings, c.warnings);
    EXPECT_LE(read.UnitsScanned, 3 * size);
    EXPECT_LE(read.UnitsHeld, c.held * size);
  }
  core::Grid grid = FreshGrid(u',');
  LoadFromCSVStream(grid, unclosed);
  EXPECT_EQ(grid.CellString(2, 2).substr(0, 23), u"d\r\nline, with a comma\r\n");
  EXPECT_EQ(grid.CellString(2, 2).size(), unclosed.size() - 8);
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
  // A bad byte only in the last block: the whole file is read all the same.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << "\xEF\xBB\xBF" << utf8 << "\xFF\r\n";
  core::Grid grid = FreshGrid(u',');
  const TDelimitedRead read = LoadFromCSV(grid, path);
  expected.push_back({u"\uFFFD", u""});
  EXPECT_EQ(DataCells(grid), expected);
  EXPECT_EQ(read.Warnings,
            (std::vector<TReadWarning>{{TReadWarning::TKind::InvalidBytes, expected.size()}}));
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
