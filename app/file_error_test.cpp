// The file layers' English messages as the window shows them in Japanese.
#include "app/file_error.h"

#include <gtest/gtest.h>

#include "app/form1.h"
#include "app/testing/fake_platform.h"
#include "core/testing/temp_dir.h"

namespace app {
namespace {

// Each case runs one English message through the read or write function, with the file named by a
// full path, and expects only its last component in the sentence.
TEST(FileErrorText, ReadingAndWritingNameTheFile) {
  struct TCase {
    bool Write;
    std::string English;
    std::u16string Japanese;
  };
  // The messages cover a phrase match, one message per fallback, and a write message caught by its
  // "write" phrase.
  const TCase cases[] = {
      {false, "The file \"\" is invalid",
       u"ファイル「a.xls」は Excel 97–2003 のブックではありません"},
      {false, "File is password protected",
       u"ファイル「a.xls」はパスワードで保護されているため開けません"},
      {false, "File is empty", u"ファイル「a.xls」には読み込める行がありません"},
      {false, "Cannot open file \"/d/a.xls\". Permission denied", u"ファイル「a.xls」を開けません"},
      {false, "Record with ID 0x5 is invalid",
       u"ファイル「a.xls」を読み込めません（壊れているか、対応していない形式です）"},
      {true, "Cannot write file \"/d/a.xls\". No space left on device",
       u"ファイル「a.xls」に書き込めません"},
      {true, "The grid has 300 columns; an Excel 97-2003 sheet holds at most 256 columns",
       u"Excel 97–2003 のシートは 256 列までのため、ファイル「a.xls」に保存できません"},
      {true, "Something unforeseen", u"ファイル「a.xls」に保存できません"},
  };
  // An empty grid is enough here, because none of these write messages is a formula error and so
  // the grid is never read.
  const core::Grid grid;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.English);
    EXPECT_EQ(c.Write ? WriteErrorText(c.English, "/d/a.xls", grid)
                      : ReadErrorText(c.English, "/d/a.xls"),
              c.Japanese);
  }
  // A name that is not UTF-8 is shown with U+FFFD.
  EXPECT_EQ(ReadErrorText("File is empty", "/d/\x82\xA0.csv"),
            u"ファイル「\uFFFD\uFFFD.csv」には読み込める行がありません");
}

// A formula the workbook cannot hold: the box names the cell, the formula
// and what in it failed, the details keep the English message.
TEST(FileErrorText, AFormulaErrorNamesTheCellAndTheFailingPart) {
  struct TCase {
    std::u16string Formula, Failure;
  };
  // Each formula is one the .xls save refuses, and each Failure is the part the sentence should
  // name for it.
  const TCase cases[] = {
      {u"=*2", u"2 文字目の「*」が正しくありません"},
      {u"=FOO(1)", u"関数「FOO」はありません"},
      {u"=ABS(1,2)", u"関数「ABS」の引数の数が正しくありません"},
      {u"=SUM(1", u"数式が途中で終わっています"},
      {u"=\"abc", u"文字列が閉じられていません"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Formula.begin(), c.Formula.end()));
    // A fresh form for each case keeps the grid and the platform state of one save from reaching
    // the next.
    testing::TFakePlatform platform;
    TForm1 form(platform);
    form.FormCreate();
    core::testing::TTempDir dir;
    // Filling rows 1 to 17 and then writing the formula into row 17 makes the failing cell A17,
    // the name both checks below look for.
    for (int r = 1; r <= 17; ++r) form.Grid.SetCell(1, r, u"x");
    form.Grid.SetCell(1, 17, c.Formula);
    try {
      // The .xls name sends the save through the workbook export, whose formula parser raises the
      // error that SaveFile passes on as EFileError.
      form.SaveFile(dir.Path("out.xls"));
      ADD_FAILURE() << "saved";
    } catch (const EFileError& e) {
      EXPECT_EQ(e.Japanese(), u"セル A17 の数式「" + c.Formula + u"」を保存できません：" +
                                  c.Failure + u"（ファイル「out.xls」）");
      // what() still carries the English message, so the details keep the cell's name too.
      EXPECT_NE(std::string(e.what()).find("The formula in cell A17"), std::string::npos)
          << e.what();
    }
  }
}

}  // namespace
}  // namespace app
