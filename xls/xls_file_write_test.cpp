// TXLSFile's writing operations: a new workbook, sheets, formats, formulas
// and Save, with the saved documents read by olefile where the container is
// concerned.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <thread>

#include "core/error.h"
#include "core/testing/run_command.h"
#include "core/testing/temp_dir.h"
#include "core/utf8.h"
#include "xls/model/formula_value.h"
#include "xls/xls_file.h"

namespace xls {
namespace {

using core::testing::HavePythonModules;
using core::testing::RunCommand;

std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const core::EVarnelError& e) {
    return e.what();
  }
  return "";
}

TEST(XLSFileWrite, NewFileIsTheBuiltInWorkbook) {
  TXLSFile xls;
  xls.Connect();
  xls.NewFile(1);
  EXPECT_EQ(xls.SheetCount(), 1);
  EXPECT_EQ(xls.GetActiveSheet(), 1);
  EXPECT_EQ(xls.GetActiveSheetName(), u"Sheet1");
  EXPECT_EQ(xls.MaxRow(), 0);
  EXPECT_EQ(xls.MaxCol(), 0);
  EXPECT_EQ(xls.GetSheetZoom(), 100);
  EXPECT_EQ(xls.GetDefaultRowHeight(), 255);
  EXPECT_FALSE(xls.GetOptions1904Dates());
  EXPECT_FALSE(xls.IsFileModified);

  xls.NewFile(3);
  ASSERT_EQ(xls.SheetCount(), 3);
  for (int i = 1; i <= 3; ++i) {
    xls.SetActiveSheet(i);
    EXPECT_EQ(xls.GetActiveSheetName(), u"Sheet" + std::u16string(1, u'0' + i));
  }
  EXPECT_EQ(ErrorOf([&] { xls.InsertAndCopySheets(-1, 5, 1); }),
            "Sheet number \"5\" invalid. Must be between 1 and 4");
  EXPECT_EQ(ErrorOf([&] { xls.InsertAndCopySheets(-1, 0, 1); }),
            "Sheet number \"0\" invalid. Must be between 1 and 4");
}

TEST(XLSFileWrite, AddFormatFindsEqualFormats) {
  TXLSFile xls;
  xls.Connect();
  xls.NewFile(1);
  TTabulonFormat format = xls.GetFormatList(15);
  format.Font.Name = u"Tahoma";
  const int first = xls.AddFormat(format);
  EXPECT_GE(first, 21);  // a new XF after the built-in ones
  EXPECT_EQ(xls.AddFormat(format), first);
  format.FillPattern = {2, 15, 0};
  const int filled = xls.AddFormat(format);
  EXPECT_NE(filled, first);
  EXPECT_EQ(xls.GetFormatList(filled).FillPattern, format.FillPattern);
  EXPECT_EQ(xls.GetFormatList(filled).Font.Name, u"Tahoma");
}

TEST(XLSFileWrite, FormulasKeepTheCellsFormatAndARefusedOneChangesNothing) {
  TXLSFile xls;
  xls.Connect();
  xls.NewFile(2);
  TTabulonFormat percent = xls.GetFormatList(15);
  percent.Format = u"0%";
  const int xf = xls.AddFormat(percent);
  xls.SetCellValueX(1, 1, {0.5, xf});
  xls.SetCellFormula(1, 1, u"=Sheet2!A1*2");
  EXPECT_EQ(xls.GetCellFormat(1, 1), xf);
  xls.SetCellFormula(2, 2, u"=1+2");
  EXPECT_EQ(xls.GetCellFormat(2, 2), 15);

  xls.SetCellValue(3, 1, u"kept");
  EXPECT_NE(ErrorOf([&] { xls.SetCellFormula(3, 1, u"== total =="); }), "");
  EXPECT_EQ(xls.GetCellValue(3, 1), TCellVariant(u"kept"));
  EXPECT_EQ(ErrorOf([&] { xls.SetCellFormula(65537, 1, u"=1"); }), "Invalid Row (65536)");
}

TEST(XLSFileWrite, SaveRefusesAnExistingFileUnlessAllowedAndKeepsTheOtherStreams) {
  core::testing::TTempDir temp;
  TXLSFile xls;
  xls.Connect();
  xls.NewFile(1);
  xls.SetCellValue(1, 1, u"first");
  xls.Save(temp.Path("book.xls"));
  const std::string first = temp.Read("book.xls");
  xls.SetCellValue(1, 1, u"second");
  EXPECT_EQ(ErrorOf([&] { xls.Save(temp.Path("book.xls")); }),
            "Can't write to file \"" + temp.Path("book.xls") +
                "\". Check it is not in use by another user");
  EXPECT_EQ(temp.Read("book.xls"), first);
  xls.AllowOverwritingFiles = true;
  xls.Save(temp.Path("book.xls"));
  EXPECT_NE(temp.Read("book.xls"), first);

  xls.OpenFile(temp.Path("book.xls"));
  EXPECT_EQ(xls.GetCellValue(1, 1), TCellVariant(u"second"));

  if (!HavePythonModules("olefile")) GTEST_SKIP() << "python3-olefile is not installed";
  // The summary streams of the built-in workbook travel with every save.
  const std::string streams =
      RunCommand("/usr/bin/python3 '" VARNEL_SOURCE_DIR "/xls/testing/ole_streams.py' '" +
                 temp.Path("book.xls") + "' | cut -f2,3");
  EXPECT_EQ(streams,
            "\x05"
            "DocumentSummaryInformation\t4096\n\x05SummaryInformation\t4096\nWorkbook\t4096\n");
}

// The other streams (here embedded objects' storages) are copied from the
// document as it was opened, also when its file has been replaced since, or
// when the save writes into that very file (in place, as a file with a second
// link is written): olefile finds every one of them unchanged.
TEST(XLSFileWrite, ASaveCopiesTheOtherStreamsOfTheDocumentAsOpened) {
  const std::string sample = VARNEL_TESTDATA "/xls/WithEmbeddedObjects.xls";
  if (access(sample.c_str(), R_OK) != 0) GTEST_SKIP() << "no sample file " << sample;
  if (!HavePythonModules("olefile")) GTEST_SKIP() << "python3-olefile is not installed";
  auto otherStreams = [](const std::string& file) {
    return RunCommand("/usr/bin/python3 '" VARNEL_SOURCE_DIR "/xls/testing/ole_streams.py' '" +
                      file + "' | cut -f2- | grep -v '^Workbook\t'");
  };
  const std::string expected = otherStreams(sample);
  EXPECT_GT(std::count(expected.begin(), expected.end(), '\n'), 10);
  core::testing::TTempDir temp;
  auto copySample = [&](const std::string& name) {
    ASSERT_EQ(RunCommand("cp '" + sample + "' '" + temp.Path(name) + "' && chmod u+w '" +
                         temp.Path(name) + "' && echo ok"),
              "ok\n");
  };

  copySample("replaced.xls");
  TXLSFile replaced;
  replaced.Connect();
  replaced.OpenFile(temp.Path("replaced.xls"));
  TXLSFile other;
  other.Connect();
  other.NewFile(1);
  other.AllowOverwritingFiles = true;
  other.Save(temp.Path("replaced.xls"));
  replaced.Save(temp.Path("saved.xls"));
  EXPECT_EQ(otherStreams(temp.Path("saved.xls")), expected);

  copySample("linked.xls");
  ASSERT_EQ(link(temp.Path("linked.xls").c_str(), temp.Path("link.xls").c_str()), 0);
  TXLSFile linked;
  linked.Connect();
  linked.OpenFile(temp.Path("linked.xls"));
  linked.AllowOverwritingFiles = true;
  linked.Save(temp.Path("linked.xls"));
  EXPECT_EQ(otherStreams(temp.Path("link.xls")), expected);
}

// Save writes the document into the file as it makes it (a FIFO gets it
// built in memory first): every kind of target receives the very bytes of
// SaveToBytes, also a document of many write blocks whose header and FAT
// are completed after its stream.
TEST(XLSFileWrite, SaveWritesTheBytesOfSaveToBytesToEveryKindOfTarget) {
  core::testing::TTempDir temp;
  TXLSFile xls;
  xls.Connect();
  xls.NewFile(1);
  // Sevenths are no RK numbers: each takes a NUMBER record of its own.
  for (int row = 1; row <= 500; ++row)
    for (int col = 1; col <= 60; ++col) xls.SetCellValue(row, col, row + col / 7.0);
  const std::vector<uint8_t> bytes = xls.SaveToBytes();
  ASSERT_GT(bytes.size(), 2 * size_t(256 * 1024));
  const std::string expected(bytes.begin(), bytes.end());
  xls.AllowOverwritingFiles = true;

  // A new file; an existing one, replaced; one with a second link, written in place.
  xls.Save(temp.Path("new.xls"));
  EXPECT_TRUE(temp.Read("new.xls") == expected);
  temp.Write("old.xls", "old content");
  xls.Save(temp.Path("old.xls"));
  EXPECT_TRUE(temp.Read("old.xls") == expected);
  temp.Write("linked.xls", "old content");
  ASSERT_EQ(link(temp.Path("linked.xls").c_str(), temp.Path("link.xls").c_str()), 0);
  xls.Save(temp.Path("linked.xls"));
  EXPECT_TRUE(temp.Read("link.xls") == expected);

  ASSERT_EQ(mkfifo(temp.Path("fifo.xls").c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = temp.Read("fifo.xls"); });
  xls.Save(temp.Path("fifo.xls"));
  reader.join();
  EXPECT_TRUE(received == expected);
}

TEST(XLSFileWrite, CommentsAreReadByXlrd) {
  core::testing::TTempDir temp;
  TXLSFile xls;
  xls.Connect();
  xls.NewFile(1);
  xls.SetCellString(2, 3, u"note", xls.GetFormatList(15), u"", u"");
  xls.SetCellComment(2, 3, u"読み: ねこ");
  xls.Save(temp.Path("comment.xls"));
  const std::string notes = RunCommand(
      "/usr/bin/python3 -c \"import sys, xlrd\n"
      "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
      "for (r, c), n in sorted(s.cell_note_map.items()): print(r, c, n.text)\" '" +
      temp.Path("comment.xls") + "'");
  EXPECT_EQ(notes, "1 2 読み: ねこ\n");
}

// A 1904 workbook (made by xlwt) gets a sheet of typed texts; xlrd, reading
// the dates with the workbook's date mode, sees the dates and times typed.
TEST(XLSFileWrite, TypedDatesInA1904WorkbookKeepTheirDate) {
  if (!HavePythonModules("xlrd, xlwt"))
    GTEST_SKIP() << "python3-xlrd or python3-xlwt is not installed";
  core::testing::TTempDir temp;
  RunCommand(
      "/usr/bin/python3 -c \"import sys, xlwt\n"
      "w = xlwt.Workbook(); w.dates_1904 = True\n"
      "w.add_sheet('old').write(0, 0, 'kept'); w.save(sys.argv[1])\" '" +
      temp.Path("1904.xls") + "'");
  TXLSFile xls;
  xls.Connect();
  xls.OpenFile(temp.Path("1904.xls"));
  ASSERT_TRUE(xls.GetOptions1904Dates());
  xls.InsertAndCopySheets(-1, 2, 1);
  xls.SetActiveSheet(2);
  const char16_t* texts[] = {u"2026/12/12", u"2026/12/12 13:45", u"1904/1/2", u"13:45", u"42"};
  for (int row = 1; const char16_t* text : texts)
    xls.SetCellString(row++, 1, text, xls.GetFormatList(15), u"", u"");
  xls.Save(temp.Path("out.xls"));

  const std::string read = RunCommand(
      "/usr/bin/python3 -c \"import sys, xlrd\n"
      "b = xlrd.open_workbook(sys.argv[1]); s = b.sheet_by_index(1)\n"
      "print(b.datemode)\n"
      "for r in range(4): print(xlrd.xldate_as_tuple(s.cell_value(r, 0), b.datemode))\n"
      "print(s.cell_value(4, 0))\" '" +
      temp.Path("out.xls") + "'");
  EXPECT_EQ(read,
            "1\n(2026, 12, 12, 0, 0, 0)\n(2026, 12, 12, 13, 45, 0)\n(1904, 1, 2, 0, 0, 0)\n"
            "(0, 0, 0, 13, 45, 0)\n42.0\n");
}

// Every formula of the sample files, as GetFormula renders it, goes back
// into its cell through the parser; rendered and parsed again it gives the
// same text and the same tokens. Formulas the parser cannot read (defined
// names, arrays, other workbooks) are counted.
TEST(XLSFileWrite, SampleFormulasParseBackIntoTheSameTokens) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(VARNEL_TESTDATA) / "xls";
  if (!fs::is_directory(folder)) GTEST_SKIP() << "no sample files in " << folder;
  int same = 0, unrendered = 0, refused = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".xls") continue;
    SCOPED_TRACE(entry.path().filename().string());
    TXLSFile xls;
    xls.Connect();
    try {
      xls.OpenFile(entry.path().string());
    } catch (const core::EVarnelError&) {
      continue;  // Excel 5.0/95 and encrypted files
    }
    for (int sheet = 1; sheet <= xls.SheetCount(); ++sheet) {
      xls.SetActiveSheet(sheet);
      if (!xls.ActiveSheetIsWorksheet()) continue;
      std::vector<std::pair<int, int>> formulas;
      TXlsRowReader rows = xls.RowReader();
      for (int r = 1; r <= xls.MaxRow(); ++r)
        for (const TXlsRowCell& cell : rows.Read(r))
          if (!xls.GetFormulaTokens(r, cell.Col).empty()) formulas.emplace_back(r, cell.Col);
      auto text = [&](int r, int c) { return xls.GetFormulaText(r, c); };
      auto tokens = [&](int r, int c) { return xls.GetFormulaTokens(r, c); };
      for (const auto& [r, c] : formulas) {
        const std::optional<std::u16string> first = text(r, c);
        if (!first) {
          ++unrendered;
          continue;
        }
        const int row = r, col = c;
        if (!ErrorOf([&] { xls.SetCellFormula(row, col, *first); }).empty()) {
          ++refused;
          continue;
        }
        const std::vector<uint8_t> parsed = tokens(r, c);
        const std::optional<std::u16string> second = text(r, c);
        ASSERT_TRUE(second) << core::ToUtf8(*first);
        EXPECT_EQ(core::ToUtf8(*second), core::ToUtf8(*first));
        xls.SetCellFormula(row, col, *second);
        EXPECT_EQ(tokens(r, c), parsed) << core::ToUtf8(*first);
        ++same;
      }
    }
  }
  std::cout << same << " formulas read back, " << unrendered << " not rendered, " << refused
            << " rendered but refused by the parser\n";
  EXPECT_GT(same, 100);
}

}  // namespace
}  // namespace xls
