// Runs the built varnel-batch as a process and checks its output, files and
// exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/grid_json.h"
#include "core/testing/run_command.h"
#include "core/testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct TRun {
  int Status = -1;
  std::string Out, Err;
};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteAll(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class VarnelBatchTest : public ::testing::Test {
 protected:
  TRun Run(const std::vector<std::string>& args) {
    std::string command = std::string("'") + VARNEL_BATCH + "'";
    for (const std::string& arg : args) command += " '" + arg + "'";
    command += " >'" + (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'";
    const int raw = std::system(command.c_str());
    TRun run;
    run.Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.Out = ReadAll(dir / "out");
    run.Err = ReadAll(dir / "err");
    return run;
  }

  std::string File(const std::string& name) const { return (dir / name).string(); }

  core::testing::TTempDir temp;
  const fs::path& dir = temp.Root();
};

// "\xEF\xBB\xBF" is the UTF-8 byte-order mark the writer puts first.
const std::string Bom = "\xEF\xBB\xBF";

TEST_F(VarnelBatchTest, HelpAndBadUsage) {
  TRun help = Run({"--help"});
  EXPECT_EQ(help.Status, 0);
  EXPECT_NE(help.Out.find("--count-order many|few"), std::string::npos);
  EXPECT_NE(help.Out.find("Exit status"), std::string::npos);
  for (const char* option : {"--counts", "--dedupe", "--fold exact|kana-width|reading", "|count"})
    EXPECT_NE(help.Out.find(option), std::string::npos) << option;

  const std::vector<std::vector<std::string>> bad = {
      {},
      {"--sort"},
      {"--sort", "length", "in.csv"},
      {"--delimiter=semicolon", "in.csv"},
      {"--colour", "red", "in.csv"},
      {"--collation", "kana", "in.csv"},
      {"--fold", "kana", "in.csv"},
      {"--sort", "counts", "in.csv"},
      {"a.csv", "b.csv", "c.csv"},
  };
  for (const auto& args : bad) {
    TRun run = Run(args);
    EXPECT_EQ(run.Status, 2) << ::testing::PrintToString(args);
    EXPECT_NE(run.Err.find("Usage: varnel-batch"), std::string::npos);
    EXPECT_TRUE(run.Out.empty());
  }
}

TEST_F(VarnelBatchTest, WarningsGoToStandardErrorWithStatus2) {
  WriteAll(File("empty.txt"), "");
  TRun missing = Run({File("missing.txt")});
  EXPECT_EQ(missing.Status, 2);
  EXPECT_EQ(missing.Err, "varnel-batch: ファイルが見つかりません\n" + File("missing.txt") + "\n");
  EXPECT_TRUE(missing.Out.empty());

  TRun empty = Run({File("empty.txt")});
  EXPECT_EQ(empty.Status, 2);
  EXPECT_EQ(empty.Err, "varnel-batch: ファイルが空です\n" + File("empty.txt") + "\n");

  // A file of blank fields has lines but no data: nothing to save.
  WriteAll(File("blank.txt"), "\t\r\n\t\r\n");
  TRun nothing = Run({File("blank.txt"), File("out.txt")});
  EXPECT_EQ(nothing.Status, 2);
  EXPECT_EQ(nothing.Err, "varnel-batch: 出力するデータがありません\n");
  EXPECT_FALSE(fs::exists(File("out.txt")));
}

TEST_F(VarnelBatchTest, FileLayerErrorsGiveStatus1) {
  WriteAll(File("book.xls"), "not a workbook");
  TRun run = Run({File("book.xls")});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err.rfind("varnel-batch: ", 0), 0u) << run.Err;
  // The file layer's own English message, not the window's Japanese one.
  EXPECT_NE(run.Err.find("invalid"), std::string::npos) << run.Err;
  EXPECT_TRUE(run.Out.empty());

  WriteAll(File("in.txt"), "a\r\n");
  TRun save = Run({File("in.txt"), File("no/such/folder/out.txt")});
  EXPECT_EQ(save.Status, 1);
  EXPECT_FALSE(save.Err.empty());
}

// Without --delimiter INPUT's name decides as in the window: .csv commas,
// .tsv and .txt tabs, other names tabs; the option overrides the name.
TEST_F(VarnelBatchTest, TheInputsNameDecidesTheDelimiterUnlessOneIsGiven) {
  const std::string byComma = "{\"rowCount\": 2, \"colCount\": 3, \"cells\": [\n"
                              "  [\"a\", \"b\\tc\"]\n"
                              "]}\n";
  const std::string byTab = "{\"rowCount\": 2, \"colCount\": 3, \"cells\": [\n"
                            "  [\"a,b\", \"c\"]\n"
                            "]}\n";
  struct TCase {
    std::vector<std::string> Args;
    std::string Out;
  };
  const TCase cases[] = {
      {{"in.csv"}, byComma},
      {{"in.TXT"}, byTab},
      {{"in.dat"}, byTab},
      {{"--delimiter", "tab", "in.csv"}, byTab},
      {{"--delimiter", "comma", "in.tsv"}, byComma},
  };
  for (const TCase& c : cases) {
    std::vector<std::string> args = c.Args;
    WriteAll(File(args.back()), "a,b\tc\r\n");
    args.back() = File(args.back());
    TRun run = Run(args);
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, c.Out) << ::testing::PrintToString(c.Args);
  }
}

TEST_F(VarnelBatchTest, PrintsTheDataAreaAsJson) {
  WriteAll(File("in.txt"), Bom + "b\tx\r\n\"q\"\"\\\"\r\nあ\r\n");
  TRun run = Run({File("in.txt")});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out,
            "{\"rowCount\": 4, \"colCount\": 3, \"cells\": [\n"
            "  [\"b\", \"x\"],\n"
            "  [\"q\\\"\\\\\", \"\"],\n"
            "  [\"あ\", \"\"]\n"
            "]}\n");
}

TEST_F(VarnelBatchTest, ReadsTheFirstSheetOfAWorkbookWhateverTheExtensionsCase) {
  const fs::path sample = fs::path(VARNEL_TESTDATA) / "xls" / "merge_cells.xls";
  if (!fs::exists(sample)) GTEST_SKIP() << "no sample file " << sample;
  fs::copy_file(sample, File("BOOK.XLS"));
  TRun run = Run({File("BOOK.XLS")});
  ASSERT_EQ(run.Status, 0) << run.Err;
  // Of a merged range only the top-left cell holds a text.
  EXPECT_EQ(run.Out,
            "{\"rowCount\": 5, \"colCount\": 5, \"cells\": [\n"
            "  [\"A1:B2\", \"\", \"C1:C2\", \"Separate blocks\"],\n"
            "  [\"\", \"\", \"\", \"\"],\n"
            "  [\"A3:B3\", \"\", \"C3\", \"\"],\n"
            "  [\"… are merged separately\", \"\", \"\", \"\"]\n"
            "]}\n");
}

TEST_F(VarnelBatchTest, SortsAndSavesWithTheChosenSettings) {
  WriteAll(File("in.csv"), Bom + "b b,1\r\na,2\r\nc c c,3\r\n");
  struct TCase {
    std::vector<std::string> Options;
    std::string Expected;
  };
  const std::vector<TCase> cases = {
      {{"--sort", "words"}, "c c c,3\r\nb b,1\r\na,2\r\n"},
      {{"--sort", "words", "--count-order", "few"}, "a,2\r\nb b,1\r\nc c c,3\r\n"},
      {{"--sort", "text", "--text-order", "desc"}, "c c c,3\r\nb b,1\r\na,2\r\n"},
      {{"--sort", "text"}, "a,2\r\nb b,1\r\nc c c,3\r\n"},
      {{}, "b b,1\r\na,2\r\nc c c,3\r\n"},
  };
  for (const TCase& c : cases) {
    std::vector<std::string> args = {"--delimiter", "comma", "--encoding=utf8"};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    args.push_back(File("in.csv"));
    args.push_back(File("out.csv"));
    TRun run = Run(args);
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(ReadAll(File("out.csv")), Bom + c.Expected) << ::testing::PrintToString(c.Options);
  }
}

// A header row stays on top of every sort: asked for with --header; a
// workbook whose row 1 holds texts above numbers has one unless --no-header
// says otherwise; delimited text has none.
TEST_F(VarnelBatchTest, AHeaderRowStaysOnTop) {
  WriteAll(File("in.csv"), Bom + "単語,数\r\nb,2\r\na,1\r\n");
  const std::string header = Bom + "単語,数\r\na,1\r\nb,2\r\n";
  const std::string noHeader = Bom + "a,1\r\nb,2\r\n単語,数\r\n";
  ASSERT_EQ(Run({"--encoding=utf8", File("in.csv"), File("book.xlsx")}).Status, 0);
  struct TCase {
    std::vector<std::string> Options;
    std::string Input;
    std::string Expected;
  };
  const std::vector<TCase> cases = {
      {{}, "in.csv", noHeader},
      {{"--header"}, "in.csv", header},
      {{}, "book.xlsx", header},
      {{"--no-header"}, "book.xlsx", noHeader},
      {{"--header", "--sort", "count"}, "in.csv", header},
  };
  for (const TCase& c : cases) {
    std::vector<std::string> args = {"--encoding=utf8", "--delimiter=comma", "--sort", "text"};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    args.push_back(File(c.Input));
    args.push_back(File("out.csv"));
    TRun run = Run(args);
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(ReadAll(File("out.csv")), c.Expected)
        << c.Input << " " << ::testing::PrintToString(c.Options);
  }
}

// A workbook of four sheets sorted and saved over itself: the sorted grid
// replaces its first sheet, which opening shows again; xlrd still sees the
// four sheets by their names.
TEST_F(VarnelBatchTest, SortingAWorkbookOverItselfReplacesItsFirstSheet) {
  const fs::path sample = fs::path(VARNEL_TESTDATA) / "xls" / "pivot_table_test.xls";
  if (!fs::exists(sample)) GTEST_SKIP() << "no sample file " << sample;
  fs::copy_file(sample, File("wb.xls"));
  const TRun sorted = Run({"--sort", "text", File("wb.xls")});
  ASSERT_EQ(sorted.Status, 0) << sorted.Err;
  ASSERT_NE(sorted.Out.find("[\"Golf\", \"Qtr1\","), std::string::npos) << sorted.Out;
  const TRun saved = Run({"--sort", "text", File("wb.xls"), File("wb.xls")});
  ASSERT_EQ(saved.Status, 0) << saved.Err;
  const TRun reopened = Run({File("wb.xls")});
  ASSERT_EQ(reopened.Status, 0) << reopened.Err;
  EXPECT_EQ(reopened.Out, sorted.Out);
  const std::string names = File("names");
  ASSERT_EQ(std::system(("/usr/bin/python3 -c \"import sys, xlrd; "
                         "print(xlrd.open_workbook(sys.argv[1]).sheet_names())\" '" +
                         File("wb.xls") + "' > '" + names + "' 2>&1")
                            .c_str()),
            0)
      << ReadAll(names);
  EXPECT_EQ(ReadAll(names), "['Data', 'PTCompact', 'PTTabular', 'PTOutline']\n");
}

// The reading order puts 青 (あお) before 赤 (あか), which code order turns
// round; code order is the default.
TEST_F(VarnelBatchTest, SortsByReadingWhenAsked) {
  WriteAll(File("in.txt"), Bom + "赤\nいぬ\n青\n");
  TRun code = Run({"--sort", "text", "--encoding", "utf8", File("in.txt"), File("code.txt")});
  ASSERT_EQ(code.Status, 0) << code.Err;
  EXPECT_EQ(ReadAll(File("code.txt")), Bom + "いぬ\r\n赤\r\n青\r\n");
  TRun reading = Run({"--collation", "reading", "--sort", "text", "--encoding", "utf8",
                      File("in.txt"), File("reading.txt")});
  if (reading.Status == 2 && reading.Err.find("読みの辞書") != std::string::npos)
    GTEST_SKIP() << "no reading dictionary: " << reading.Err;
  ASSERT_EQ(reading.Status, 0) << reading.Err;
  EXPECT_EQ(ReadAll(File("reading.txt")), Bom + "青\r\n赤\r\nいぬ\r\n");
}

// Counts, kept rows and orders of the duplicate commands against a Python
// reference (unicodedata's NFKC, str.casefold, a katakana table) over a
// random list whose words are written in planted variants.
TEST_F(VarnelBatchTest, DuplicatesAndCountsMatchThePythonReference) {
  if (!core::testing::HavePythonModules("unicodedata")) GTEST_SKIP() << "no python3";
  const std::string reference = VARNEL_SOURCE_DIR "/text/testing/same_text_reference.py";
  const std::string input = File("words.txt");
  core::testing::RunCommand("/usr/bin/python3 '" + reference + "' make 39 400 >'" + input + "'");
  ASSERT_GT(fs::file_size(input), 1000u);
  struct TCase {
    std::string What;
    std::vector<std::string> Options;
    std::string Flags;
  } cases[] = {
      {"counts", {"--counts"}, ""},
      {"dedupe", {"--dedupe"}, ""},
      {"dedupe-counts", {"--dedupe", "--counts"}, ""},
      {"sort-count", {"--sort", "count"}, ""},
      {"sort-count", {"--sort", "count", "--count-order", "few", "--text-order", "desc"},
       "few desc"},
      {"dedupe-counts-sort-count", {"--counts", "--dedupe", "--sort", "count"}, ""},
      {"dedupe-counts-sort-count", {"--dedupe", "--counts", "--sort=count", "--text-order=desc"},
       "desc"},
  };
  for (const std::string fold : {"exact", "kana-width"}) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(fold + " " + c.What + " " + c.Flags);
      std::vector<std::string> args = {"--fold", fold, "--encoding", "utf8"};
      args.insert(args.end(), c.Options.begin(), c.Options.end());
      args.insert(args.end(), {input, File("out.txt")});
      const TRun run = Run(args);
      ASSERT_EQ(run.Status, 0) << run.Err;
      std::string written = ReadAll(File("out.txt"));
      ASSERT_EQ(written.substr(0, Bom.size()), Bom);
      written.erase(0, Bom.size());
      for (size_t k; (k = written.find("\r\n")) != std::string::npos;) written.erase(k, 1);
      const std::string expected = core::testing::RunCommand(
          "/usr/bin/python3 '" + reference + "' expect '" + input + "' " + fold + " " + c.What +
          " " + c.Flags);
      ASSERT_FALSE(expected.empty());
      // The first line that differs, rather than two whole lists.
      size_t at = 0;
      while (at < written.size() && at < expected.size() && written[at] == expected[at]) ++at;
      const size_t newline = at == 0 ? std::string::npos : written.rfind('\n', at - 1);
      const size_t line = newline == std::string::npos ? 0 : newline + 1;
      EXPECT_EQ(written.substr(line, 80), expected.substr(line, 80))
          << "at byte " << at << " of " << expected.size();
    }
  }
}

// Without --encoding the output keeps the input's encoding (UTF-16 becomes
// UTF-8 with a mark); the output's name decides its delimiter when it ends
// in .csv or .tsv, the input's otherwise.
TEST_F(VarnelBatchTest, KeepsTheInputsEncodingAndTheOutputsNameDecidesTheDelimiter) {
  const struct {
    std::string Input, Bytes, Output, Saved;
  } cases[] = {
      {"in.txt", Bom + "日本\tx\r\n", "out", Bom + "日本\tx\r\n"},
      {"in.txt", "日本\tx\r\n", "out.csv", "日本,x\r\n"},
      {"in.csv", "\x93\xFA\x96\x7B,x\r\n", "out.tsv", "\x93\xFA\x96\x7B\tx\r\n"},
      {"in.csv", "\x93\xFA\x96\x7B,x\r\n", "out.txt", "\x93\xFA\x96\x7B,x\r\n"},
      {"in.tsv", std::string("\xFF\xFE\xE5\x65\t\0x\0", 8), "out", Bom + "日\tx\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Input + " to " + c.Output);
    WriteAll(File(c.Input), c.Bytes);
    TRun run = Run({File(c.Input), File(c.Output)});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(ReadAll(File(c.Output)), c.Saved);
  }
  WriteAll(File("in.txt"), Bom + "日本\tx\r\n");
  ASSERT_EQ(Run({"--encoding", "sjis", "--delimiter", "comma", File("in.txt"), File("out")}).Status,
            0);
  EXPECT_EQ(ReadAll(File("out")), "\x93\xFA\x96\x7B\tx\r\n");
}

// What the reading warns of goes to standard error with status 2; the file
// is read and the output written all the same.
TEST_F(VarnelBatchTest, ReadingWarningsAreReportedAndTheOutputWritten) {
  WriteAll(File("in.csv"), Bom + "a\r\nb\xFF\r\n\"c\r\n");
  TRun run = Run({File("in.csv"), File("out.csv")});
  EXPECT_EQ(run.Status, 2);
  EXPECT_EQ(ReadAll(File("out.csv")), Bom + "a\r\nb\xEF\xBF\xBD\r\n\"c\r\n\"\r\n");
  EXPECT_EQ(run.Err,
            "varnel-batch: ファイル「in.csv」の 2 行目に文字として読めないバイトがあります。"
            "「\xEF\xBF\xBD」に置き換えて読み込みました\n"
            "varnel-batch: ファイル「in.csv」の 3 行目で始まる「\"」が閉じられていません。"
            "そこからファイルの終わりまでを最後のセルとして読み込みました\n");
  run = Run({File("in.csv")});
  EXPECT_EQ(run.Status, 2);
  EXPECT_NE(run.Out.find("\"rowCount\": 4"), std::string::npos) << run.Out;
}

// Names that are not UTF-8 are files of their own, under their own bytes.
TEST_F(VarnelBatchTest, FileNamesAreBytes) {
  WriteAll(File("a.tsv"), "a\r\n");
  WriteAll(File("b.tsv"), "b\r\n");
  ASSERT_EQ(Run({File("a.tsv"), File("a\x80.tsv")}).Status, 0);
  ASSERT_EQ(Run({File("b.tsv"), File("a\x81.tsv")}).Status, 0);
  EXPECT_EQ(ReadAll(File("a\x80.tsv")), "a\r\n");
  EXPECT_EQ(ReadAll(File("a\x81.tsv")), "b\r\n");
  TRun run = Run({File("a\x81.tsv")});
  EXPECT_EQ(run.Status, 0) << run.Err;
  run = Run({File("\x82\xA0.tsv")});  // missing: the name shown with U+FFFD
  EXPECT_EQ(run.Status, 2);
  EXPECT_NE(run.Err.find("\xEF\xBF\xBD\xEF\xBF\xBD.tsv"), std::string::npos) << run.Err;
}

// UTF-8 without a mark is read as UTF-8, sorted and saved as Shift-JIS;
// control bytes of Shift-JIS text stay what they are.
TEST_F(VarnelBatchTest, ReadsUtf8WithoutMarkAndShiftJisControlBytes) {
  WriteAll(File("f.tsv"), "りんご\t1\nみかん\t2\n");
  TRun run = Run({"--sort", "text", "--encoding", "sjis", File("f.tsv"), File("f.tsv")});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(ReadAll(File("f.tsv")),
            "\x82\xDD\x82\xA9\x82\xF1\t2\r\n\x82\xE8\x82\xF1\x82\xB2\t1\r\n");

  WriteAll(File("c.tsv"),
           "ab\x7F"
           "cd\r\nxy z\r\n");
  run = Run({"--sort", "words", "--encoding", "utf8", File("c.tsv"), File("c.out")});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(ReadAll(File("c.out")), Bom +
                                        "xy z\r\nab\x7F"
                                        "cd\r\n");
}

// A Shift-JIS OUTPUT that cannot hold every character is written, with "?"
// in their place, and standard error tells how many and where the first is.
TEST_F(VarnelBatchTest, LossyShiftJisSaveIsWrittenAndReported) {
  WriteAll(File("in.tsv"), Bom + "a\tb\r\nc\t\U0001F600\u00E9\r\n");
  TRun run = Run({"--encoding", "sjis", File("in.tsv"), File("out.tsv")});
  EXPECT_EQ(run.Status, 2);
  EXPECT_EQ(ReadAll(File("out.tsv")), "a\tb\r\nc\t??\r\n");
  EXPECT_EQ(run.Err,
            "varnel-batch: Shift-JISで表せない文字が 2 文字あります（最初は 2 行 2 列）\n");
  EXPECT_EQ(Run({"--encoding", "utf8", File("in.tsv"), File("out.tsv")}).Status, 0);
}

TEST_F(VarnelBatchTest, FailedWriteOfStandardOutputIsReported) {
  WriteAll(File("in.tsv"), "a\r\n");
  const std::string command = std::string("'") + VARNEL_BATCH + "' '" + File("in.tsv") +
                              "' >/dev/full 2>'" + File("err") + "'";
  const int raw = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1);
  EXPECT_EQ(ReadAll(File("err")),
            "varnel-batch: Cannot write file \"standard output\". No space left on device\n");
}

// JSON cut by the file size limit is a write error reported as such, not
// the end of the program by SIGXFSZ.
TEST_F(VarnelBatchTest, OutputCutByTheFileSizeLimitIsReported) {
  std::string rows;
  for (int k = 0; k < 2000; ++k) rows += "word" + std::to_string(k) + "\r\n";
  WriteAll(File("in.tsv"), rows);
  const std::string command = "ulimit -f 1; '" + std::string(VARNEL_BATCH) + "' '" +
                              File("in.tsv") + "' >'" + File("out") + "' 2>'" + File("err") + "'";
  const int raw = std::system(("sh -c \"" + command + "\"").c_str());
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1) << raw;
  EXPECT_EQ(ReadAll(File("err")),
            "varnel-batch: Cannot write file \"standard output\". File too large\n");
}

// Inputs that are no file of the kind they seem: each named, with what it is.
TEST_F(VarnelBatchTest, WorkbooksThatCannotBeReadSayWhatTheyAre) {
  // An encrypted workbook is a compound document of a few streams, one of
  // them "EncryptedPackage" (its name in UTF-16 in the directory).
  std::string encrypted = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + std::string(504, '\0');
  for (const char c : std::string("EncryptedPackage")) encrypted += std::string{c, '\0'};
  encrypted += std::string(2000, '\0');
  WriteAll(File("locked.xls"), encrypted);
  ASSERT_EQ(std::system(("python3 -c \"import zipfile; z = zipfile.ZipFile('" + File("book.xlsb") +
                         "', 'w'); z.writestr('xl/workbook.bin', b'x'); z.close()\"")
                            .c_str()),
            0);
  const std::pair<std::string, std::string> cases[] = {
      {"locked.xls", "File is password protected (file \"" + File("locked.xls") + "\")"},
      {"book.xlsb", "The file \"" + File("book.xlsb") +
                        "\" is an Excel binary workbook (.xlsb), which this program does not read"},
  };
  for (const auto& [name, message] : cases) {
    const TRun run = Run({File(name)});
    EXPECT_EQ(run.Status, 1) << name;
    EXPECT_EQ(run.Err, "varnel-batch: " + message + "\n");
  }
}

// A save into a workbook name whose file is no such workbook is refused with
// status 1, the file left byte for byte; a complete backup an interrupted
// save left beside the input is told of.
TEST_F(VarnelBatchTest, RefusedTargetsAndLeftBackupsAreToldOf) {
  WriteAll(File("in.tsv"), "a\r\n");
  WriteAll(File("notes.xlsx"), "my notes\r\n");
  const TRun refused = Run({File("in.tsv"), File("notes.xlsx")});
  EXPECT_EQ(refused.Status, 1);
  EXPECT_EQ(refused.Err, "varnel-batch: Not saved: the file \"" + File("notes.xlsx") +
                             "\" seems to be a file of another format, not an .xlsx workbook that "
                             "can be saved into; it is left as it is\n");
  EXPECT_EQ(ReadAll(File("notes.xlsx")), "my notes\r\n");

  WriteAll(File("in.tsv.varnel-backup"), "old\r\n");
  const TRun warned = Run({File("in.tsv")});
  EXPECT_EQ(warned.Status, 0);
  EXPECT_NE(warned.Err.find("\"" + File("in.tsv.varnel-backup") + "\" is a complete backup"),
            std::string::npos)
      << warned.Err;
  EXPECT_NE(warned.Out.find("\"a\""), std::string::npos);
}

// Failures on a file name the file, and the cell where there is one; a cell
// too long for a workbook is refused before anything is written.
TEST_F(VarnelBatchTest, FileLayerMessagesNameTheFileAndTheCell) {
  WriteAll(File("text.xls"), "a\tb\r\n");
  WriteAll(File("long.csv"), "a,b\r\nc," + std::string(40000, 'x') + "\r\n");
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{File("text.xls")}, "The file \"" + File("text.xls") + "\" is invalid"},
      {{"--delimiter", "comma", File("long.csv"), File("long.xls")},
       "The text of cell B2 (row 2, column 2) has 40000 characters; an Excel 97-2003 cell holds "
       "at most 32767 (file \"" +
           File("long.xls") + "\")"},
  };
  for (const auto& c : cases) {
    TRun run = Run(c.args);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "varnel-batch: " + c.error + "\n");
  }
  EXPECT_FALSE(fs::exists(File("long.xls")));
}

// A save to a descriptor the shell redirected (/dev/stdout, /dev/stderr)
// writes through it: what the shell wrote around it stays.
TEST_F(VarnelBatchTest, SavesToRedirectedDescriptorsKeepWhatSurroundsThem) {
  WriteAll(File("in.csv"), "b\r\na\r\n");
  const std::string batch = std::string("'") + VARNEL_BATCH + "' --sort text --encoding utf8 '" +
                            File("in.csv") + "' ";
  const std::string report = "'" + File("report.csv") + "'";
  const struct {
    std::string command, expected;
  } cases[] = {
      {"{ echo header; " + batch + "/dev/stdout; echo footer; } > " + report,
       "header\n" + Bom + "a\r\nb\r\nfooter\n"},
      {"{ echo header; " + batch + "/dev/stdout; echo footer; } >> " + report,
       "earlier\nheader\n" + Bom + "a\r\nb\r\nfooter\n"},
      {"{ echo header >&2; " + batch + "/dev/stderr; echo footer >&2; } 2>> " + report,
       "earlier\nheader\n" + Bom + "a\r\nb\r\nfooter\n"},
      {"{ echo header; " + batch + "/proc/self/fd/1; } > " + report,
       "header\n" + Bom + "a\r\nb\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    WriteAll(File("report.csv"), "earlier\n");
    ASSERT_EQ(std::system(c.command.c_str()), 0);
    EXPECT_EQ(ReadAll(File("report.csv")), c.expected);
  }
}

// UTF-8 without a mark whose bytes are also valid Shift-JIS is read as UTF-8.
TEST_F(VarnelBatchTest, Utf8ThatIsAlsoValidShiftJisIsReadAsUtf8) {
  const std::string text = "東京\r\nこんにちは\r\n猫\r\n";
  WriteAll(File("u.csv"), text);
  TRun run = Run({"--encoding", "utf8", File("u.csv"), File("o.csv")});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(ReadAll(File("o.csv")), Bom + text);
}

TEST(JsonString, EscapesWhatJsonRequires) {
  struct TCase {
    std::u16string In;
    std::string Out;
  };
  const TCase cases[] = {
      {u"", "\"\""},
      {u"plain あ", "\"plain あ\""},
      {u"\"\\/", "\"\\\"\\\\/\""},
      {u"a\r\nb\tc", "\"a\\r\\nb\\tc\""},
      {std::u16string(u"\0\x01\x1F", 3), "\"\\u0000\\u0001\\u001f\""},
      {u"\U0001F600", "\"\xF0\x9F\x98\x80\""},
      {u"x\xD800y", "\"x\xEF\xBF\xBDy\""},
      {u"\xDC00\"", "\"\xEF\xBF\xBD\\\"\""},
      {u"\xD83D", "\"\xEF\xBF\xBD\""},
  };
  for (const TCase& c : cases) EXPECT_EQ(cli::JsonString(c.In), c.Out);
}

}  // namespace
