// The window's start, the command bar's toggles and sorts, open, save and the
// close request, driven through a scripted platform.
#include "app/form1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>

#include "app/file_error.h"
#include "app/file_io.h"
#include "app/testing/fake_platform.h"
#include "core/error.h"
#include "core/testing/grid_cells.h"
#include "core/testing/temp_dir.h"
#include "xls/ole2/ole2_builder.h"

namespace app {
namespace {

using core::testing::DataCells;
using core::testing::Fill;
using core::testing::RowHeaders;
using core::testing::TCells;
using core::testing::TTempDir;
using testing::TBox;
using testing::TBoxShown;
using testing::TFakePlatform;

const std::string Bom = "\xEF\xBB\xBF";

class Form1Test : public ::testing::Test {
 protected:
  Form1Test() {
    form.FormCreate();
    form.FormActivate();
  }

  std::u16string PanelText(int index) const { return form.StatusBar.Panel(index).Text; }
  // Opens `file` of the temp folder through the open command.
  void Open(const std::string& file) {
    platform.DialogAnswers.push_back(dir.Path(file));
    form.StatusBarPanelClick(PanelOpen);
  }
  void Save(const std::string& file) {
    platform.DialogAnswers.push_back(dir.Path(file));
    form.StatusBarPanelClick(PanelSave);
  }
  // The cursor is back to normal and panel 16 shows text again.
  void ExpectRestored() const {
    EXPECT_FALSE(platform.Busy);
    ASSERT_FALSE(platform.BusyHistory.empty());
    EXPECT_EQ(platform.BusyHistory.front(), true);
    EXPECT_EQ(form.StatusBar.Panel(PanelInfo).Style, TPanelStyle::Html);
    EXPECT_FALSE(form.FileOperationRunning());
  }

  TTempDir dir;
  TFakePlatform platform;
  TForm1 form{platform};
};

TEST_F(Form1Test, StartsAsTheFormAndStartSequenceSay) {
  EXPECT_EQ(platform.WindowSize, (TSize{1024, 576}));
  EXPECT_TRUE(platform.Centred);
  EXPECT_EQ(platform.Caption, u"no file - varnel");
  EXPECT_EQ(form.Caption(), u"no file - varnel");

  EXPECT_EQ(form.FirstTime, 0);
  EXPECT_EQ(form.SortByWord, 0);
  EXPECT_EQ(form.SortByLen, 0);
  EXPECT_EQ(form.SortByMany, 1);
  EXPECT_EQ(form.SortByAsc, 1);
  EXPECT_EQ(form.OutputUnicode, 0);
  EXPECT_EQ(form.Grid.Delimiter, u'\t');
  EXPECT_TRUE(form.IsViewMode());
  EXPECT_FALSE(form.AppendOnArrowDown);
  EXPECT_EQ(form.ModeImageIndex(), 3);

  const std::pair<int, std::u16string> texts[] = {
      {0, u"TAB"},
      {1, u"SJIS"},
      {5, u"多順"},
      {6, u"昇順"},
      {7, u"<img src=\"idx:6\"> 語数"},
      {8, u"<img src=\"idx:6\"> 文字数"},
      {9, u"<img src=\"idx:5\"> 文字"},
      {16, u""},
  };
  for (const auto& [index, text] : texts) EXPECT_EQ(PanelText(index), text) << index;
  EXPECT_EQ(form.StatusBar.Panel(12).Width, 70);
  EXPECT_EQ(form.StatusBar.Panel(13).Width, 0);

  EXPECT_EQ(form.OpenDialog.Title, u"ファイルを開く");
  EXPECT_EQ(form.SaveDialog.Title, u"ファイルへ保存する");
  const std::u16string filter =
      u"テキストファイル(*.CSV;*.TSV;*.TXT)|*.CSV;*.TSV;*.TXT|"
      u"EXCELファイル(*.XLS;*.XLSX;*.XLSM)|*.XLS;*.XLSX;*.XLSM|すべてのファイル(*.*)|*.*";
  EXPECT_EQ(form.OpenDialog.Filter, filter);
  EXPECT_EQ(form.SaveDialog.Filter, filter);
  EXPECT_TRUE(platform.Boxes.empty());
}

TEST_F(Form1Test, FirstActivationNumbersTheHeadersOnlyOnce) {
  EXPECT_EQ(form.Grid.CellString(0, 1), u"1");
  EXPECT_EQ(form.Grid.CellString(0, 100), u"100");
  EXPECT_EQ(form.Grid.CellString(100, 0), u"100");
  EXPECT_EQ(form.Grid.CellString(0, 0), u"");

  form.Grid.SetCell(0, 1, u"stale");
  form.FormActivate();
  EXPECT_EQ(form.Grid.CellString(0, 1), u"stale");
}

TEST_F(Form1Test, TogglesChangeTheirSettingAndPanels) {
  struct TCase {
    std::vector<int> Clicks;
    std::vector<std::pair<int, std::u16string>> Panels;
  };
  const TCase cases[] = {
      {{0}, {{0, u","}}},
      {{0, 0}, {{0, u"TAB"}}},
      {{1}, {{1, u"UTF8"}}},
      {{1, 1}, {{1, u"SJIS"}}},
      {{5},
       {{5, u"少順"},
        {7, u"<img src=\"idx:5\"> 語数"},
        {8, u"<img src=\"idx:5\"> 文字数"},
        {9, u"<img src=\"idx:5\"> 文字"},
        {6, u"昇順"}}},
      {{6},
       {{6, u"降順"},
        {9, u"<img src=\"idx:6\"> 文字"},
        {7, u"<img src=\"idx:6\"> 語数"},
        {8, u"<img src=\"idx:6\"> 文字数"},
        {5, u"多順"}}},
      {{5, 6, 5, 6},
       {{5, u"多順"},
        {6, u"昇順"},
        {7, u"<img src=\"idx:6\"> 語数"},
        {9, u"<img src=\"idx:5\"> 文字"}}},
  };
  for (const TCase& c : cases) {
    TFakePlatform fresh;
    TForm1 f(fresh);
    f.FormCreate();
    for (int click : c.Clicks) f.StatusBarPanelClick(click);
    for (const auto& [index, text] : c.Panels)
      EXPECT_EQ(f.StatusBar.Panel(index).Text, text) << ::testing::PrintToString(c.Clicks);
  }

  form.StatusBarPanelClick(0);
  form.StatusBarPanelClick(1);
  form.StatusBarPanelClick(5);
  form.StatusBarPanelClick(6);
  EXPECT_EQ(form.Grid.Delimiter, u',');
  EXPECT_EQ(form.OutputUnicode, 1);
  EXPECT_EQ(form.SortByMany, 0);
  EXPECT_EQ(form.SortByAsc, 0);
}

TEST_F(Form1Test, ClicksOnPanelsWithoutCommandChangeNothing) {
  Fill(form.Grid, {{u"b"}, {u"a"}});
  form.Grid.FGridModified = true;
  std::vector<TStatusPanel> before;
  for (int k = 0; k < form.StatusBar.Count(); ++k) before.push_back(form.StatusBar.Panel(k));
  int changes = 0;
  form.StatusBar.OnChange = [&](int) { ++changes; };

  for (int index : {4, 10, 14, 16, TCommandStatusBar::PanelCount, -1})
    form.StatusBarPanelClick(index);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(DataCells(form.Grid)[0][0], u"b");
  EXPECT_TRUE(form.Grid.FGridModified);
  EXPECT_TRUE(platform.Boxes.empty());
  EXPECT_EQ(form.StatusBar.Panel(16).Text, before[16].Text);
}

TEST_F(Form1Test, OpenRefusesInEditModeAndAsksBeforeDiscardingChanges) {
  form.StatusBarPanelClick(PanelEditMode);
  form.StatusBarPanelClick(PanelOpen);
  EXPECT_EQ(
      platform.Boxes,
      (std::vector<TBoxShown>{{TBox::Warning, u"編集モードでファイルの読み込みはできません"}}));
  EXPECT_TRUE(platform.OpenDialogs.empty());
  form.StatusBarPanelClick(PanelViewMode);

  // キャンセル keeps the changes and opens no dialog.
  platform.Boxes.clear();
  Fill(form.Grid, {{u"kept"}});
  form.Grid.FGridModified = true;
  form.StatusBarPanelClick(PanelOpen);
  EXPECT_EQ(platform.Boxes, (std::vector<TBoxShown>{{TBox::AskToSave, u"変更を保存しますか？"}}));
  EXPECT_TRUE(platform.OpenDialogs.empty());
  EXPECT_TRUE(form.Grid.FGridModified);

  // 保存 of a new document is Save As: cancelling it cancels the open.
  platform.SaveAnswers = {TSaveAnswer::Save};
  platform.DialogAnswers = {std::nullopt};
  form.StatusBarPanelClick(PanelOpen);
  EXPECT_EQ(platform.SaveDialogs.size(), 1u);
  EXPECT_TRUE(platform.OpenDialogs.empty());
  EXPECT_TRUE(form.Grid.FGridModified);

  // 保存しない, then a cancelled dialog: nothing replaced the document, so
  // its contents and its flag stay.
  platform.Boxes.clear();
  platform.SaveAnswers = {TSaveAnswer::DontSave};
  platform.DialogAnswers = {std::nullopt};
  form.StatusBarPanelClick(PanelOpen);
  ASSERT_EQ(platform.OpenDialogs.size(), 1u);
  EXPECT_EQ(platform.OpenDialogs[0].Title, u"ファイルを開く");
  EXPECT_TRUE(form.Grid.FGridModified);
  EXPECT_EQ(form.Grid.CellString(1, 1), u"kept");
  EXPECT_TRUE(platform.BusyHistory.empty());

  // 保存 writes the document, then the open goes on.
  dir.Write("next.txt", "next\r\n");
  platform.SaveAnswers = {TSaveAnswer::Save};
  platform.DialogAnswers = {dir.Path("kept.txt"), dir.Path("next.txt")};
  form.StatusBarPanelClick(PanelOpen);
  EXPECT_EQ(dir.Read("kept.txt"), "kept\r\n");
  EXPECT_EQ(form.Grid.CellString(1, 1), u"next");
  EXPECT_FALSE(form.Grid.FGridModified);
  EXPECT_EQ(platform.Caption, dir.Name("next.txt") + u" - varnel");
}

TEST_F(Form1Test, OpenFileGuardsLeaveTheGridAsItWas) {
  Fill(form.Grid, {{u"kept"}});
  dir.Write("empty.csv", "");
  std::filesystem::create_directory(dir.Path("folder.csv"));
  struct TCase {
    std::string File;
    std::u16string Warning;
  };
  dir.Write("empty.xlsx", "");
  // A path longer than the system takes (4,096 bytes) is too long, not missing.
  std::string deep;
  while (deep.size() < 4200) deep += "folder/";
  const TCase cases[] = {
      {"missing.csv", u"ファイルが見つかりません\r\n" + dir.Name("missing.csv")},
      {"folder.csv", u"ファイルが見つかりません\r\n" + dir.Name("folder.csv")},
      {"empty.csv", u"ファイルが空です\r\n" + dir.Name("empty.csv")},
      {"empty.xlsx", u"ファイルが空です\r\n" + dir.Name("empty.xlsx")},
      {deep + "a.csv", u"ファイル名が長すぎます\r\n" + dir.Name(deep + "a.csv")},
  };
  for (const TCase& c : cases) {
    platform.Boxes.clear();
    Open(c.File);
    EXPECT_EQ(platform.Boxes, (std::vector<TBoxShown>{{TBox::Warning, c.Warning}})) << c.File;
  }
  EXPECT_EQ(form.Grid.CellString(1, 1), u"kept");
  EXPECT_EQ(form.Grid.RowCount(), 101);
  EXPECT_TRUE(platform.BusyHistory.empty());
  EXPECT_EQ(platform.Caption, u"no file - varnel");
}

TEST_F(Form1Test, OpenFillsTheGridAndSizesTheColumns) {
  Fill(form.Grid, {{u"old", u"old", u"old", u"old"}});
  form.Grid.FGridModified = true;
  platform.SaveAnswers = {TSaveAnswer::DontSave};
  dir.Write("words.txt", Bom + "apple\tx\r\n\"two\vlines\"\r\nbanana split\ty\r\n");
  Open("words.txt");

  EXPECT_EQ(DataCells(form.Grid),
            (TCells{{u"apple", u"x"}, {u"two\r\nlines", u""}, {u"banana split", u"y"}}));
  EXPECT_EQ(RowHeaders(form.Grid), (std::vector<std::u16string>{u"1", u"2", u"3"}));
  EXPECT_EQ(form.Grid.CellString(2, 0), u"2");
  // Widest text in the fake's metrics (7 px a unit, 8 bold, 4 px margins) plus 4.
  EXPECT_EQ(form.Grid.ColWidth(1), 12 * 7 + 4 + 4);
  EXPECT_EQ(form.Grid.ColWidth(2), 1 * 8 + 4 + 4);  // the bold header "2" is widest
  EXPECT_EQ(form.Grid.ColWidth(0), core::Grid::HeaderColWidth);
  EXPECT_FALSE(form.Grid.FGridModified);
  EXPECT_TRUE(form.IsViewMode());
  EXPECT_EQ(platform.Caption, dir.Name("words.txt") + u" - varnel");
  ExpectRestored();
  EXPECT_GT(platform.PendingEventRuns, 0);
  EXPECT_EQ(form.StatusBar.Panel(PanelInfo).Progress, 100);
}

TEST_F(Form1Test, OpenWidensTheColumnsOfAPictureToHoldIt) {
  // A 2 x 2 bitmap over a merged area of two wide, empty columns: after saving
  // and opening again the texts alone would make both columns narrow.
  std::vector<uint8_t> bmp(54 + 16);
  bmp[0] = 'B', bmp[1] = 'M', bmp[2] = 70, bmp[10] = 54, bmp[14] = 40, bmp[18] = 2, bmp[22] = 2;
  bmp[26] = 1, bmp[28] = 24, bmp[34] = 16;
  Fill(form.Grid, {{u"a", u"", u""}, {u"b"}});
  auto picture = std::make_shared<core::TCellObject>();
  picture->PictureFormat = "bmp";
  picture->PictureData = bmp;
  form.Grid.SetCellObject(2, 1, picture);
  form.Grid.MergeCells(2, 1, 2, 2);
  form.Grid.SetColWidth(2, 150);
  form.Grid.SetColWidth(3, 150);
  Save("picture.xls");
  Open("picture.xls");

  const std::shared_ptr<core::TCellObject> opened = form.Grid.CellObject(2, 1);
  ASSERT_TRUE(opened && !opened->PictureData.empty());
  EXPECT_GT(opened->PictureWidth, 200);
  EXPECT_GE(form.Grid.ColWidth(2) + form.Grid.ColWidth(3), opened->PictureWidth);
  EXPECT_LT(form.Grid.ColWidth(1), 50);  // a column without a picture keeps its text's width
}

TEST_F(Form1Test, OpenUsesTheCurrentDelimiterAndKeepsTheCurrentCellInside) {
  form.Grid.Col = 50;
  form.Grid.RowIndex = 90;
  form.Grid.Selection = {40, 80, 60, 95};
  form.StatusBarPanelClick(PanelDelimiter);
  dir.Write("list.dat", Bom + "a,b\r\n");  // a name that names no delimiter
  Open("list.dat");
  EXPECT_EQ(DataCells(form.Grid), (TCells{{u"a", u"b"}}));
  EXPECT_EQ(form.Grid.Col, 1);
  EXPECT_EQ(form.Grid.RowIndex, 1);
  EXPECT_EQ(form.Grid.Selection, (core::TGridRect{1, 1, 1, 1}));
}

// .csv reads commas, .tsv and .txt tabs, whatever the panel showed; other
// names keep the panel's delimiter. The panel then shows the one used.
TEST_F(Form1Test, TheNameDecidesTheDelimiter) {
  struct TCase {
    std::string File;
    bool CommaBefore;
    TCells Cells;
    std::u16string Panel;
  };
  const TCase cases[] = {
      {"a.csv", false, {{u"1", u"2\t3"}}, u","},
      {"a.CSV", false, {{u"1", u"2\t3"}}, u","},
      {"a.tsv", true, {{u"1,2", u"3"}}, u"TAB"},
      {"a.Txt", true, {{u"1,2", u"3"}}, u"TAB"},
      {"a.dat", true, {{u"1", u"2\t3"}}, u","},
      {"a.dat", false, {{u"1,2", u"3"}}, u"TAB"},
      {"a.csv.bak", false, {{u"1,2", u"3"}}, u"TAB"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File + (c.CommaBefore ? " after comma" : " after tab"));
    if ((form.Grid.Delimiter == u',') != c.CommaBefore) form.StatusBarPanelClick(PanelDelimiter);
    dir.Write(c.File, Bom + "1,2\t3\r\n");
    Open(c.File);
    EXPECT_EQ(DataCells(form.Grid), c.Cells);
    EXPECT_EQ(PanelText(PanelDelimiter), c.Panel);
  }
  // Told not to (varnel-batch's --delimiter), the name decides nothing.
  form.DelimiterFromName = false;
  if (form.Grid.Delimiter != u'\t') form.StatusBarPanelClick(PanelDelimiter);
  Open("a.csv");
  EXPECT_EQ(DataCells(form.Grid), (TCells{{u"1,2", u"3"}}));
}

// Nothing of the last file's layout or place stays for the next one.
TEST_F(Form1Test, EveryOpenStartsFromACleanLayout) {
  const std::filesystem::path sample =
      std::filesystem::path(VARNEL_TESTDATA) / "xls" / "57231_MixedGasReport.xls";
  if (std::filesystem::exists(sample)) {
    form.OpenFile(sample.string());
    ASSERT_GT(form.Grid.RowHeight(1), 50);  // the workbook's tall first row
  } else {
    form.Grid.SetRowHeight(1, 110);
    form.Grid.VAlignment = core::TVAlignment::Bottom;
  }
  // What the user may have done in the first file.
  form.Grid.SetDefaultRowHeight(30);
  form.Grid.SetRowHeight(2, 70);
  form.Grid.SetColWidth(0, 90);
  form.Grid.MergeCells(1, 1, 2, 2);
  auto picture = std::make_shared<core::TCellObject>();
  picture->PictureFormat = "png";
  picture->PictureData = {1, 2, 3};
  form.Grid.SetCellObject(1, 3, picture);
  form.Grid.PrintOrientation = core::TPrintOrientation::Landscape;
  form.Grid.Col = 2;
  form.Grid.RowIndex = form.Grid.RowCount() - 1;  // Ctrl+End
  form.Grid.Selection = {2, form.Grid.RowIndex, 2, form.Grid.RowIndex};

  dir.Write("words.csv", Bom + "東京タワー,とうきょう\r\nりんご\r\n");
  Open("words.csv");
  EXPECT_EQ(DataCells(form.Grid), (TCells{{u"東京タワー", u"とうきょう"}, {u"りんご", u""}}));
  for (int r = 0; r < form.Grid.RowCount(); ++r)
    EXPECT_EQ(form.Grid.RowHeight(r), core::Grid::StandardRowHeight) << r;
  EXPECT_EQ(form.Grid.DefaultRowHeight(), core::Grid::StandardRowHeight);
  EXPECT_EQ(form.Grid.ColWidth(0), core::Grid::HeaderColWidth);
  EXPECT_EQ(form.Grid.VAlignment, core::TVAlignment::Center);
  EXPECT_EQ(form.Grid.PrintOrientation, core::TPrintOrientation::Portrait);
  EXPECT_EQ(form.Grid.MergeBaseCount(), 0);
  for (int r = 1; r < form.Grid.RowCount(); ++r)
    for (int c = 1; c < form.Grid.ColCount(); ++c) EXPECT_EQ(form.Grid.CellObject(c, r), nullptr);
  EXPECT_EQ(form.Grid.Col, 1);
  EXPECT_EQ(form.Grid.RowIndex, 1);
  EXPECT_EQ(form.Grid.Selection, (core::TGridRect{1, 1, 1, 1}));
  EXPECT_EQ(platform.Scrolled.back(), (std::pair<int, int>{1, 1}));
  EXPECT_EQ(PanelText(PanelInfo), u"文字数:5(10) 語数:1");
}

// A file named on the command line or dropped on the window goes through the
// open command's guards, without the dialog.
TEST_F(Form1Test, AGivenFileOpensWithTheOpenCommandsGuards) {
  dir.Write("given.tsv", Bom + "a\r\n");
  const std::string given = dir.Path("given.tsv");
  form.ToggleMode();
  form.OpenGivenFile(given);
  EXPECT_EQ(platform.Boxes,
            (std::vector<TBoxShown>{{TBox::Warning, u"編集モードでファイルの読み込みはできません"}}));
  form.ToggleMode();
  form.Grid.SetCell(1, 1, u"unsaved");
  form.Grid.FGridModified = true;
  platform.SaveAnswers = {TSaveAnswer::Cancel, TSaveAnswer::DontSave};
  form.OpenGivenFile(given);  // キャンセル: the changes stay
  EXPECT_EQ(form.Grid.CellString(1, 1), u"unsaved");
  form.OpenGivenFile(given);  // 保存しない
  EXPECT_EQ(form.Grid.CellString(1, 1), u"a");
  EXPECT_EQ(platform.Boxes.size(), 3u);
  EXPECT_EQ(platform.Boxes[1].Text, u"変更を保存しますか？");
  EXPECT_TRUE(platform.OpenDialogs.empty());
  form.OpenGivenFile(dir.Path("missing.tsv"));
  EXPECT_EQ(platform.Boxes.back().Text, u"ファイルが見つかりません\r\n" + dir.Name("missing.tsv"));
}

TEST(FileIo, ExtensionDecidesTheFormat) {
  const std::pair<std::string, bool> cases[] = {
      {"/d/data.xls", true},       {"/d/data.Xls", true},      {"/d/data.XLS", true},
      {"data.old.xLs", true},      {"/d/.xls", true},          {"/d/data.xlsx", false},
      {"/d/data.csv", false},      {"/d/data.txt", false},     {"/d/data", false},
      {"/d/book.xls/data", false}, {"/d/data.xls.csv", false}, {"/d/data.xl", false},
      {"/d/data.ｘｌｓ", false},   {"/d/\x81.xls", true},      {"/d/x.\x81xls", false},
  };
  for (const auto& [name, spreadsheet] : cases)
    EXPECT_EQ(IsSpreadsheetName(name), spreadsheet) << ::testing::PrintToString(name);
  const std::pair<std::string, bool> xlsxCases[] = {
      {"/d/data.xlsx", true},  {"/d/data.XLSX", true},      {"/d/data.xLsM", true},
      {"/d/data.xls", false},  {"/d/data.xlsx.csv", false}, {"/d/book.xlsx/data", false},
      {"/d/data.xlsb", false}, {"/d/xlsx", false},
  };
  for (const auto& [name, xlsx] : xlsxCases)
    EXPECT_EQ(IsXlsxName(name), xlsx) << ::testing::PrintToString(name);
}

// Names that are not UTF-8 are opened and saved under their own bytes and
// shown with U+FFFD; two such names never meet under one shown form.
TEST_F(Form1Test, FileNamesAreBytes) {
  dir.Write("\x82\xA0.tsv", Bom + "a\r\n");  // "あ.tsv" in Shift-JIS
  Open("\x82\xA0.tsv");
  EXPECT_EQ(form.Grid.CellString(1, 1), u"a");
  EXPECT_EQ(platform.Caption, dir.Name("") + u"\uFFFD\uFFFD.tsv - varnel");
  Save("a\x80.tsv");
  form.Grid.SetCell(1, 1, u"b");
  Save("a\x81.tsv");
  EXPECT_EQ(dir.Read("a\x80.tsv"), Bom + "a\r\n");  // UTF-8 with its mark, as opened
  EXPECT_EQ(dir.Read("a\x81.tsv"), Bom + "b\r\n");
  EXPECT_EQ(platform.Caption, dir.Name("") + u"a\uFFFD.tsv - varnel");
  EXPECT_TRUE(platform.Boxes.empty());

  Open("\x83.tsv");  // missing
  EXPECT_EQ(platform.Boxes.back().Text,
            u"ファイルが見つかりません\r\n" + dir.Name("") + u"\uFFFD.tsv");
}

TEST_F(Form1Test, SpreadsheetNamesGoToTheImportAndEverythingElseIsReadAsText) {
  // The delimited reader is never tried for a workbook name, even when the
  // bytes are plain text (the import refuses them); names that only look
  // similar are read as text.
  for (const std::string file : {"data.xls", "data.Xls", "data.XLS"}) {
    dir.Write(file, "a\tb\r\n");
    platform.BusyHistory.clear();
    try {
      form.OpenFile(dir.Path(file));
      ADD_FAILURE() << file;
    } catch (const EFileError& e) {
      EXPECT_EQ(std::string(e.what()), "The file \"" + dir.Path(file) + "\" is invalid") << file;
      EXPECT_EQ(e.Japanese(), u"ファイル「" + std::u16string(file.begin(), file.end()) +
                                  u"」は Excel 97–2003 のブックではありません");
    }
    ExpectRestored();
  }
  // An .xlsx or .xlsm name goes to the .xlsx import, which refuses text.
  for (const std::string file : {"data.xlsx", "data.XLSM"}) {
    dir.Write(file, "a\tb\r\n");
    platform.BusyHistory.clear();
    try {
      form.OpenFile(dir.Path(file));
      ADD_FAILURE() << file;
    } catch (const core::EVarnelError& e) {
      EXPECT_NE(std::string(e.what()).find("is not a valid zip package"), std::string::npos)
          << file << ": " << e.what();
    }
    ExpectRestored();
  }
  for (const std::string file : {"data.xlsx.csv", "data.csv", "data"}) {
    dir.Write(file, Bom + file + "\r\n");
    form.OpenFile(dir.Path(file));
    EXPECT_EQ(form.Grid.CellString(1, 1), std::u16string(file.begin(), file.end()));
  }
}

TEST_F(Form1Test, FailedOpenRestoresCursorAndPanelAndKeepsFlagAndCaption) {
  Fill(form.Grid, {{u"x"}});
  form.Grid.FGridModified = true;
  platform.SaveAnswers = {TSaveAnswer::DontSave};
  dir.Write("book.xls", "not a workbook");
  platform.DialogAnswers.push_back(dir.Path("book.xls"));
  EXPECT_THROW(form.StatusBarPanelClick(PanelOpen), core::EVarnelError);
  ExpectRestored();
  EXPECT_EQ(platform.Caption, u"no file - varnel");
  EXPECT_FALSE(form.Grid.FGridModified);  // given up by the answer
  EXPECT_EQ(form.Grid.CellString(1, 1), u"");
  EXPECT_EQ(form.Grid.CellString(0, 1), u"");  // cleared, not renumbered
  EXPECT_EQ(form.Grid.ColCount(), 2);
  EXPECT_TRUE(form.IsViewMode());
}

TEST_F(Form1Test, SaveGuardsAndCancel) {
  form.StatusBarPanelClick(PanelSave);
  EXPECT_EQ(platform.Boxes,
            (std::vector<TBoxShown>{{TBox::Warning, u"出力するデータがありません"}}));
  EXPECT_TRUE(platform.SaveDialogs.empty());

  Fill(form.Grid, {{u"a"}});
  form.Grid.FGridModified = true;
  platform.DialogAnswers = {std::nullopt};
  form.StatusBarPanelClick(PanelSave);
  ASSERT_EQ(platform.SaveDialogs.size(), 1u);
  EXPECT_EQ(platform.SaveDialogs[0].Title, u"ファイルへ保存する");
  EXPECT_TRUE(form.Grid.FGridModified);
  EXPECT_EQ(form.Grid.RowCount(), 101);
  EXPECT_TRUE(platform.BusyHistory.empty());
}

TEST_F(Form1Test, SaveTrimsWritesWithTheSettingsAndClearsTheFlag) {
  Fill(form.Grid, {{u"a", u"", u"c"}, {}, {u"d"}});
  form.Grid.FGridModified = true;
  form.StatusBarPanelClick(PanelEditMode);
  form.StatusBarPanelClick(PanelDelimiter);
  form.StatusBarPanelClick(PanelEncoding);
  Save("out");  // no extension: delimited text

  EXPECT_EQ(dir.Read("out"), Bom + "a,\"\",c\r\n\"\",\"\",\"\"\r\nd,\"\",\"\"\r\n");
  EXPECT_EQ(form.Grid.RowCount(), 4);
  EXPECT_EQ(form.Grid.ColCount(), 4);
  EXPECT_FALSE(form.Grid.FGridModified);
  EXPECT_TRUE(form.IsEditMode());
  EXPECT_EQ(platform.Caption, dir.Name("out") + u" - varnel");
  ExpectRestored();

  bool canClose = true;
  form.FormCloseQuery(canClose);
  EXPECT_TRUE(canClose);
  EXPECT_TRUE(platform.Boxes.empty());
}

TEST_F(Form1Test, SaveWritesShiftJisByDefault) {
  Fill(form.Grid, {{u"日本", u"x"}});
  Save("out.txt");
  EXPECT_EQ(dir.Read("out.txt"), "\x93\xFA\x96\x7B\tx\r\n");
}

// A complete backup that an interrupted save left beside a file is offered
// when the file is opened: No opens the file as it is and keeps the backup,
// Yes gives the file the backup's content first and removes the backup.
TEST_F(Form1Test, OpeningAFileWithALeftBackupOffersToRestoreIt) {
  dir.Write("list.tsv", "cut");
  dir.Write("list.tsv.varnel-backup", "whole\told\r\n");
  platform.ConfirmAnswers = {false};
  Open("list.tsv");
  ASSERT_EQ(platform.Boxes.size(), 1u);
  EXPECT_EQ(platform.Boxes[0].Kind, TBox::Confirm);
  EXPECT_NE(platform.Boxes[0].Text.find(dir.Name("list.tsv.varnel-backup")), std::u16string::npos);
  EXPECT_EQ(DataCells(form.Grid), (TCells{{u"cut"}}));
  EXPECT_EQ(dir.Read("list.tsv.varnel-backup"), "whole\told\r\n");

  platform.ConfirmAnswers = {true};
  Open("list.tsv");
  EXPECT_EQ(DataCells(form.Grid), (TCells{{u"whole", u"old"}}));
  EXPECT_EQ(dir.Read("list.tsv"), "whole\told\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir.Path("list.tsv.varnel-backup")));
  platform.Boxes.clear();
  Open("list.tsv");
  EXPECT_TRUE(platform.Boxes.empty());
}

// A save into an existing file of a workbook type that does not open as that
// type leaves the file byte for byte as it was, says what the file seems to
// be and offers another name, which then receives the data.
TEST_F(Form1Test, SaveIntoAFileThatIsNoWorkbookOfItsTypeLeavesItAndOffersAnotherName) {
  Fill(form.Grid, {{u"a", u"1"}});
  WriteGridFile(form.Grid, dir.Path("book.xlsx"), true);
  const std::string package = dir.Read("book.xlsx");
  const std::vector<uint8_t> encrypted =
      xls::TOle2Builder::Flat({{u"EncryptionInfo", std::vector<uint8_t>(200, 1)},
                               {u"EncryptedPackage", std::vector<uint8_t>(5000, 2)}})
          .Build()
          .Bytes;
  const std::string encryptedBytes(encrypted.begin(), encrypted.end());
  const struct {
    const char* Name;
    std::string Bytes;
    std::u16string Seems;  // the part of the box that tells what the file seems to be
  } cases[] = {
      {"encrypted.xlsx", encryptedBytes, u"パスワードで保護されたブック"},
      {"encrypted.xls", encryptedBytes, u"パスワードで保護されたブック"},
      {"stub.xlsx", "MZ" + std::string(3000, '\x90') + package, u"自己解凍"},
      {"text.xlsx", "a,b\r\n", u"別の形式のファイル"},
      {"text.xls", "a,b\r\n", u"別の形式のファイル"},
      {"package.xls", package, u"Excel ブック（.xlsx）"},
  };
  int saved = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    dir.Write(c.Name, c.Bytes);
    form.Grid.FGridModified = true;
    platform.Boxes.clear();
    const std::string other = "other" + std::to_string(++saved) + ".xlsx";
    platform.ConfirmAnswers = {true};
    platform.DialogAnswers = {dir.Path(c.Name), dir.Path(other)};
    form.StatusBarPanelClick(PanelSave);
    EXPECT_EQ(dir.Read(c.Name), c.Bytes);
    ASSERT_EQ(platform.Boxes.size(), 1u);
    EXPECT_EQ(platform.Boxes[0].Kind, TBox::Confirm);
    EXPECT_NE(platform.Boxes[0].Text.find(c.Seems), std::u16string::npos);
    EXPECT_NE(platform.Boxes[0].Text.find(u"別の名前で保存しますか？"), std::u16string::npos);
    EXPECT_FALSE(form.Grid.FGridModified);
    EXPECT_EQ(platform.Caption, dir.Name(other) + u" - varnel");
    core::Grid reopened;
    ReadGridFile(reopened, dir.Path(other));
    EXPECT_EQ(reopened.Cell(2, 1), u"1");
  }
  // No to another name, or the same name again: nothing is written anywhere.
  form.Grid.FGridModified = true;
  platform.ConfirmAnswers = {false};
  platform.DialogAnswers = {dir.Path("text.xlsx")};
  form.StatusBarPanelClick(PanelSave);
  platform.ConfirmAnswers = {true};
  platform.DialogAnswers = {dir.Path("text.xlsx"), dir.Path("text.xlsx")};
  EXPECT_THROW(form.StatusBarPanelClick(PanelSave), EFileError);
  EXPECT_EQ(dir.Read("text.xlsx"), "a,b\r\n");
  EXPECT_TRUE(form.Grid.FGridModified);
  ExpectRestored();
}

// Before a Shift-JIS save that would change characters the user is asked,
// No being the default; UTF-8 saves ask nothing.
TEST_F(Form1Test, LossyShiftJisSaveAsksFirst) {
  Fill(form.Grid, {{u"a", u"b"}, {u"\u00A5", u"\U0001F600\u200B"}});
  form.Grid.FGridModified = true;
  const std::u16string question =
      u"Shift-JISで表せない文字が 3 文字あります（最初は 2 行 1 列）\r\n"
      u"「?」などに置き換えて保存しますか？";
  Save("no.txt");  // the fake answers No
  EXPECT_EQ(platform.Boxes, (std::vector<TBoxShown>{{TBox::Confirm, question}}));
  EXPECT_FALSE(std::filesystem::exists(dir.Path("no.txt")));
  EXPECT_TRUE(form.Grid.FGridModified);

  platform.ConfirmAnswers = {true};
  Save("yes.txt");
  EXPECT_EQ(dir.Read("yes.txt"), "a\tb\r\n?\t??\r\n");
  EXPECT_FALSE(form.Grid.FGridModified);

  platform.Boxes.clear();
  form.StatusBarPanelClick(PanelEncoding);
  Save("utf8.txt");
  EXPECT_TRUE(platform.Boxes.empty());
}

// A save's delimiter follows the name written: .csv the comma, .tsv the tab,
// other names (.txt among them) the panel's; the panel shows the one written.
TEST_F(Form1Test, TheSavedNameDecidesTheDelimiter) {
  dir.Write("in.csv", Bom + "a,b\tc\r\n");
  Open("in.csv");
  const struct {
    std::string File;
    std::string Bytes;
    std::u16string Panel;
  } cases[] = {
      {"out.tsv", "a\t\"b\tc\"\r\n", u"TAB"},
      {"out.txt", "a\t\"b\tc\"\r\n", u"TAB"},
      {"out.CSV", "a,b\tc\r\n", u","},
      {"out.dat", "a,b\tc\r\n", u","},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    Save(c.File);
    EXPECT_EQ(dir.Read(c.File), Bom + c.Bytes);
    EXPECT_EQ(PanelText(PanelDelimiter), c.Panel);
  }
}

// Saved again, a file keeps its encoding: UTF-8 with or without its mark as
// it had it, Shift-JIS as Shift-JIS, UTF-16 as UTF-8 with a mark. Choosing
// UTF8 on the bar means UTF-8 with a mark.
TEST_F(Form1Test, TheOutputEncodingStartsAsTheOpenedFiles) {
  const std::string utf8 = "\xE6\x97\xA5,x\r\n";
  const struct {
    std::string Bytes;
    std::u16string Panel;
    std::string Saved;
  } cases[] = {
      {Bom + utf8, u"UTF8", Bom + utf8},
      {utf8, u"UTF8", utf8},
      {"\x93\xFA,x\r\n", u"SJIS", "\x93\xFA,x\r\n"},
      {std::string("\xFF\xFE\xE5\x65,\0x\0", 8), u"UTF8", Bom + utf8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Bytes);
    dir.Write("in.csv", c.Bytes);
    Open("in.csv");
    EXPECT_EQ(PanelText(PanelEncoding), c.Panel);
    Save("out.csv");
    EXPECT_EQ(dir.Read("out.csv"), c.Saved);
  }
  dir.Write("in.csv", utf8);
  Open("in.csv");
  form.StatusBarPanelClick(PanelEncoding);
  form.StatusBarPanelClick(PanelEncoding);
  Save("out.csv");
  EXPECT_EQ(dir.Read("out.csv"), Bom + utf8);
  // Told not to (varnel-batch's --encoding), the file decides nothing.
  form.EncodingFromFile = false;
  form.StatusBarPanelClick(PanelEncoding);
  Open("in.csv");
  EXPECT_EQ(PanelText(PanelEncoding), u"SJIS");
}

// What the reader warns of is shown once the file is open, naming the file
// and the line; the file is read.
TEST_F(Form1Test, ReadingWarningsNameTheFileAndLine) {
  dir.Write("bad.csv", Bom + "a\r\nb\xFF\r\nc,\"open\r\nd\r\n");
  Open("bad.csv");
  EXPECT_EQ(DataCells(form.Grid), (TCells{{u"a", u""}, {u"b\uFFFD", u""}, {u"c", u"open\r\nd\r\n"}}));
  EXPECT_EQ(platform.Boxes,
            (std::vector<TBoxShown>{
                {TBox::Warning, u"ファイル「bad.csv」の 2 行目に文字として読めないバイトがあります。"
                                u"「\uFFFD」に置き換えて読み込みました"},
                {TBox::Warning, u"ファイル「bad.csv」の 3 行目で始まる「\"」が閉じられていません。"
                                u"そこからファイルの終わりまでを最後のセルとして読み込みました"}}));
  EXPECT_EQ(form.ReadWarnings(), 2u);
  EXPECT_FALSE(form.Grid.FGridModified);
}

TEST_F(Form1Test, FailedSaveRestoresCursorAndPanelAndKeepsFlagAndCaption) {
  // Not a formula the .xls export can write; the folder of the text file is missing.
  Fill(form.Grid, {{u"== total =="}});
  form.Grid.FGridModified = true;
  for (const std::string file : {"book.XLS", "no/such/folder/out.csv"}) {
    platform.BusyHistory.clear();
    platform.DialogAnswers.push_back(dir.Path(file));
    EXPECT_THROW(form.StatusBarPanelClick(PanelSave), core::EVarnelError) << file;
    ExpectRestored();
    EXPECT_TRUE(form.Grid.FGridModified);
    EXPECT_EQ(platform.Caption, u"no file - varnel");
    EXPECT_EQ(form.Grid.RowCount(), 2);  // trimmed all the same
  }
  EXPECT_FALSE(std::filesystem::exists(dir.Path("book.XLS")));
}

// The three answers, and 保存 going on only when the save succeeded.
TEST_F(Form1Test, CloseAsksOnlyWithUnsavedChanges) {
  struct TCase {
    const char* Name;
    bool Modified;
    std::optional<TSaveAnswer> Answer;
    std::optional<std::string> SaveAs;  // the Save As dialog's answer
    bool CanClose;
    bool ModifiedAfter;
  };
  const TCase cases[] = {
      {"unchanged", false, std::nullopt, std::nullopt, true, false},
      {"cancel", true, TSaveAnswer::Cancel, std::nullopt, false, true},
      {"don't save", true, TSaveAnswer::DontSave, std::nullopt, true, true},
      {"save, dialog cancelled", true, TSaveAnswer::Save, std::nullopt, false, true},
      {"save", true, TSaveAnswer::Save, "saved.txt", true, false},
  };
  Fill(form.Grid, {{u"a"}});
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    platform.Boxes.clear();
    platform.SaveDialogs.clear();
    if (c.Answer) platform.SaveAnswers = {*c.Answer};
    platform.DialogAnswers = {c.SaveAs ? std::optional(dir.Path(*c.SaveAs)) : std::nullopt};
    form.Grid.FGridModified = c.Modified;
    bool canClose = true;
    form.FormCloseQuery(canClose);
    EXPECT_EQ(canClose, c.CanClose);
    if (c.Answer) {
      EXPECT_EQ(platform.Boxes.front(), (TBoxShown{TBox::AskToSave, u"変更を保存しますか？"}));
    } else {
      EXPECT_TRUE(platform.Boxes.empty());
    }
    EXPECT_EQ(platform.SaveDialogs.size(), c.Answer == TSaveAnswer::Save ? 1u : 0u);
    EXPECT_EQ(form.Grid.FGridModified, c.ModifiedAfter);
  }
  EXPECT_EQ(dir.Read("saved.txt"), "a\r\n");

  // A save that fails keeps the window open: not a formula the .xls export
  // can write.
  TFakePlatform failing;
  TForm1 fresh{failing};
  fresh.FormCreate();
  Fill(fresh.Grid, {{u"== total =="}});
  fresh.Grid.FGridModified = true;
  failing.SaveAnswers = {TSaveAnswer::Save};
  failing.DialogAnswers = {dir.Path("book.xls")};
  bool canClose = true;
  EXPECT_THROW(fresh.FormCloseQuery(canClose), core::EVarnelError);
  EXPECT_FALSE(canClose);
  EXPECT_TRUE(fresh.Grid.FGridModified);
}

TEST_F(Form1Test, SortCommandsOrderRowsRenumberAndSetTheFlag) {
  dir.Write("in.txt", Bom + "bb\t1\r\na a a\t2\r\nc\t3\r\nd d\t4\r\n");
  Open("in.txt");
  struct TCase {
    std::vector<int> Clicks;
    std::vector<std::u16string> Column2;  // the rows' tags, top to bottom
    uint8_t Word, Len;
  };
  const TCase cases[] = {
      {{PanelSortWords}, {u"2", u"4", u"1", u"3"}, 1, 1},
      {{PanelSortChars}, {u"2", u"4", u"1", u"3"}, 0, 1},
      {{PanelCountOrder, PanelSortWords}, {u"3", u"1", u"4", u"2"}, 1, 1},
      {{PanelSortText}, {u"2", u"1", u"3", u"4"}, 0, 0},
      {{PanelTextOrder, PanelSortText}, {u"4", u"3", u"1", u"2"}, 0, 0},
  };
  for (const TCase& c : cases) {
    platform.BusyHistory.clear();
    for (int click : c.Clicks) form.StatusBarPanelClick(click);
    std::vector<std::u16string> tags;
    for (int r = 1; r < form.Grid.RowCount(); ++r) tags.push_back(form.Grid.CellString(2, r));
    EXPECT_EQ(tags, c.Column2) << ::testing::PrintToString(c.Clicks);
    EXPECT_EQ(RowHeaders(form.Grid), (std::vector<std::u16string>{u"1", u"2", u"3", u"4"}));
    EXPECT_EQ(form.SortByWord, c.Word);
    EXPECT_EQ(form.SortByLen, c.Len);
    EXPECT_EQ(platform.BusyHistory, (std::vector<bool>{true, false}));
    EXPECT_TRUE(form.Grid.FGridModified);
  }
  // The same sort again keeps the order.
  form.StatusBarPanelClick(PanelSortText);
  EXPECT_EQ(form.Grid.CellString(2, 1), u"4");
}

// A sort, a moved column and an edit are unsaved work: the title says so
// with a "*" until a save, or undo back to the saved state.
TEST_F(Form1Test, TheModifiedFlagAndTheTitleFollowTheWork) {
  dir.Write("in.csv", "b,1\r\na,2\r\n");
  Open("in.csv");
  const std::u16string title = dir.Name("in.csv") + u" - varnel";
  struct TStep {
    const char* Name;
    std::function<void()> Do;
    bool Modified;
  };
  const std::vector<TStep> steps{
      {"sort", [&] { form.StatusBarPanelClick(PanelSortText); }, true},
      {"undo the sort", [&] { form.Undo(); }, false},
      {"move a column", [&] { form.MoveColumn(2, 1); }, true},
      {"undo the move", [&] { form.Undo(); }, false},
      {"an order toggle alone", [&] { form.StatusBarPanelClick(PanelTextOrder); }, false},
      {"edit", [&] {
         form.StatusBarPanelClick(PanelEditMode);
         form.SetCellText(1, 1, u"c");
       }, true},
      {"Ctrl+S", [&] { EXPECT_TRUE(form.Save()); }, false},
      {"undo past the save", [&] { form.Undo(); }, true},
      {"redo to it", [&] { form.Redo(); }, false},
  };
  for (const TStep& step : steps) {
    step.Do();
    EXPECT_EQ(form.Grid.FGridModified, step.Modified) << step.Name;
    EXPECT_EQ(platform.Caption, (step.Modified ? u"*" : u"") + title) << step.Name;
  }
  EXPECT_TRUE(platform.SaveDialogs.empty());
}

// Ctrl+S writes the open file in the format it was read in, asking nothing;
// Save As starts from the open file's name and the filter of its kind.
TEST_F(Form1Test, CtrlSWritesTheOpenFileBackInItsFormat) {
  struct TCase {
    std::string File;
    std::string Magic;  // how the written file begins
    int Filter;
  };
  const TCase cases[] = {{"list.csv", "x,1", DialogFilterText},
                         {"list.tsv", "x\t1", DialogFilterText},
                         {"book.xls", "\xD0\xCF\x11\xE0", DialogFilterWorkbooks},
                         {"book.xlsx", "PK\x03\x04", DialogFilterWorkbooks}};
  dir.Write("list.csv", "a,1\r\n");
  dir.Write("list.tsv", "a\t1\r\n");
  Fill(form.Grid, {{u"a", u"1"}});
  Save("book.xls");
  Save("book.xlsx");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    Open(c.File);
    form.StatusBarPanelClick(PanelEditMode);
    form.SetCellText(1, 1, u"x");
    platform.SaveDialogs.clear();
    platform.Boxes.clear();
    EXPECT_TRUE(form.Save());
    EXPECT_TRUE(platform.SaveDialogs.empty());
    EXPECT_TRUE(platform.Boxes.empty());
    EXPECT_EQ(dir.Read(c.File).substr(0, c.Magic.size()), c.Magic);
    EXPECT_FALSE(form.Grid.FGridModified);
    form.StatusBarPanelClick(PanelViewMode);
    Open(c.File);
    EXPECT_EQ(form.Grid.CellString(1, 1), u"x");

    platform.DialogAnswers = {std::nullopt};
    EXPECT_FALSE(form.SaveCommand());
    ASSERT_EQ(platform.SaveDialogs.size(), 1u);
    EXPECT_EQ(platform.SaveDialogs[0].StartName, dir.Path(c.File));
    EXPECT_EQ(platform.SaveDialogs[0].StartFilter, c.Filter);
  }
}

// A new document, and a workbook read under a name of another kind (a save
// under that name would write text), go to Save As.
TEST_F(Form1Test, CtrlSAsksForANameWhereTheFileCannotBeWrittenBack) {
  Fill(form.Grid, {{u"a"}});
  platform.DialogAnswers = {std::nullopt};
  EXPECT_FALSE(form.Save());
  EXPECT_EQ(platform.SaveDialogs.size(), 1u);
  EXPECT_EQ(platform.SaveDialogs[0].StartName, "");

  Save("book.xlsx");
  std::filesystem::rename(dir.Path("book.xlsx"), dir.Path("book.dat"));
  Open("book.dat");
  platform.DialogAnswers = {dir.Path("again.xlsx")};
  EXPECT_TRUE(form.Save());
  EXPECT_EQ(platform.SaveDialogs.size(), 3u);
  EXPECT_EQ(platform.SaveDialogs[2].StartName, dir.Path("book.dat"));
  EXPECT_EQ(dir.Read("again.xlsx").substr(0, 2), "PK");
  EXPECT_EQ(form.FileName(), dir.Path("again.xlsx"));
}

// A workbook whose row 1 holds texts above numbers or dates opens with the
// header row on; every sort then leaves it on top. Delimited text opens with
// it off; one click changes it.
TEST_F(Form1Test, AHeaderRowStaysOnTopOfEverySort) {
  const TCells book{{u"単語", u"数", u"日付"},
                    {u"b b", u"2", u"2024/1/2"},
                    {u"a", u"1", u"2024/1/3"},
                    {u"c", u"3", u"2024/1/1"}};
  Fill(form.Grid, book);
  Save("book.xlsx");
  Save("book.csv");
  Open("book.xlsx");
  EXPECT_EQ(form.HeaderRow, 1);
  EXPECT_EQ(PanelText(PanelHeader), u"見出しあり");
  for (int panel : {PanelSortWords, PanelSortChars, PanelSortText}) {
    form.StatusBarPanelClick(panel);
    EXPECT_EQ(form.Grid.CellString(1, 1), u"単語") << panel;
    EXPECT_EQ(form.Grid.CellString(0, 1), u"1") << panel;
  }
  EXPECT_EQ(form.Grid.CellString(1, 2), u"a");
  form.SortByCount();
  EXPECT_EQ(form.Grid.CellString(1, 1), u"単語");

  form.StatusBarPanelClick(PanelHeader);
  EXPECT_EQ(PanelText(PanelHeader), u"見出しなし");
  form.StatusBarPanelClick(PanelSortText);
  EXPECT_EQ(form.Grid.CellString(1, 4), u"単語");

  platform.SaveAnswers = {TSaveAnswer::DontSave};
  Open("book.csv");
  EXPECT_EQ(form.HeaderRow, 0);
  Open("book.xlsx");
  EXPECT_EQ(form.HeaderRow, 1);
  // A row 1 of numbers, or of texts above texts only, is data.
  for (const TCells& cells : {TCells{{u"1", u"2"}, {u"3", u"4"}, {u"5", u"6"}},
                              TCells{{u"単語", u"読み"}, {u"猫", u"ねこ"}, {u"犬", u"いぬ"}}}) {
    form.Grid.Clear();
    Fill(form.Grid, cells);
    Save("data.xls");
    Open("data.xls");
    EXPECT_EQ(form.HeaderRow, 0) << ::testing::PrintToString(cells[0][0]);
  }
}

// The reading order: the toggle, the sort by readings (each command keeps
// its counts first), progress while readings are worked out, and the
// reading in the cell information.
class Form1ReadingTest : public Form1Test {
 protected:
  void SetUp() override {
    try {
      form.ReadingOrder.Analyser();
    } catch (const reading::EReadingUnavailable& e) {
      GTEST_SKIP() << "no reading dictionary: " << e.what();
    }
  }
  std::vector<std::u16string> Column(int col) const {
    std::vector<std::u16string> texts;
    for (int r = 1; r < form.Grid.RowCount(); ++r) texts.push_back(form.Grid.CellString(col, r));
    return texts;
  }
};

TEST_F(Form1ReadingTest, SortsByReadingWhileTheToggleSaysSo) {
  EXPECT_EQ(PanelText(PanelCollation), u"コード順");
  dir.Write("in.txt", Bom + "黄色\r\nみどり\r\n赤\r\n青\r\nアオ\r\nあお\r\n");
  Open("in.txt");
  form.StatusBarPanelClick(PanelSortText);
  EXPECT_EQ(Column(1), (std::vector<std::u16string>{u"あお", u"みどり", u"アオ", u"赤", u"青", u"黄色"}));

  form.StatusBarPanelClick(PanelCollation);
  EXPECT_EQ(form.SortByReading, 1);
  EXPECT_EQ(PanelText(PanelCollation), u"読み順");
  int progressEvents = 0;
  platform.OnPendingEvents = [&] {
    ++progressEvents;
    EXPECT_TRUE(form.FileOperationRunning());
  };
  platform.BusyHistory.clear();
  form.SortProgressAfter = std::chrono::milliseconds(0);
  form.StatusBarPanelClick(PanelSortText);
  // あお, アオ and 青 read alike: hiragana, katakana, then the code order.
  EXPECT_EQ(Column(1), (std::vector<std::u16string>{u"あお", u"アオ", u"青", u"赤", u"黄色", u"みどり"}));
  EXPECT_GT(progressEvents, 0);
  ExpectRestored();
  EXPECT_EQ(RowHeaders(form.Grid), (std::vector<std::u16string>{u"1", u"2", u"3", u"4", u"5", u"6"}));

  // Descending turns the reading order; the counts still come first.
  form.StatusBarPanelClick(PanelTextOrder);
  form.StatusBarPanelClick(PanelSortText);
  EXPECT_EQ(Column(1), (std::vector<std::u16string>{u"みどり", u"黄色", u"赤", u"青", u"アオ", u"あお"}));
  form.StatusBarPanelClick(PanelTextOrder);
  form.StatusBarPanelClick(PanelSortChars);
  EXPECT_EQ(Column(1), (std::vector<std::u16string>{u"みどり", u"あお", u"アオ", u"黄色", u"青", u"赤"}));

  form.StatusBarPanelClick(PanelCollation);
  EXPECT_EQ(PanelText(PanelCollation), u"コード順");
  form.StatusBarPanelClick(PanelSortText);
  EXPECT_EQ(Column(1), (std::vector<std::u16string>{u"あお", u"みどり", u"アオ", u"赤", u"青", u"黄色"}));
}

TEST_F(Form1ReadingTest, TheCellInformationShowsTheReading) {
  Fill(form.Grid, {{u"東京タワー"}, {u""}});
  form.GridSelectCell(1, 1);
  EXPECT_EQ(PanelText(PanelInfo), u"文字数:5(10) 語数:1");
  form.StatusBarPanelClick(PanelCollation);
  form.GridSelectCell(1, 1);
  EXPECT_EQ(PanelText(PanelInfo), u"文字数:5(10) 語数:1 読み: とうきょうタワー");
  form.GridSelectCell(1, 2);
  EXPECT_EQ(PanelText(PanelInfo), u"文字数:0(0) 語数:0");
}

TEST_F(Form1Test, WithoutItsDictionaryTheReadingOrderSaysSoAndCodeOrderStays) {
  form.ReadingOrder = reading::TReadingOrder("/nonexistent/dictionary");
  form.StatusBarPanelClick(PanelCollation);
  EXPECT_EQ(form.SortByReading, 0);
  EXPECT_EQ(PanelText(PanelCollation), u"コード順");
  ASSERT_EQ(platform.Boxes.size(), 1u);
  EXPECT_EQ(platform.Boxes[0].Kind, TBox::Warning);
  EXPECT_TRUE(
      platform.Boxes[0].Text.starts_with(u"読みの辞書を読み込めないため、コード順のままです\r\n"));
  EXPECT_NE(platform.Boxes[0].Text.find(u"/nonexistent/dictionary"), std::u16string::npos);
}

// Furigana stored in a workbook are the cells' readings: the cell
// information shows them as stored (the analyser would give かんじ), and a
// stored reading decides a cell's place over the analyser's.
TEST_F(Form1ReadingTest, StoredFuriganaWinOverTheAnalyser) {
  const std::string sample = std::string(VARNEL_TESTDATA) + "/xls/phonetic_text.xls";
  if (!std::filesystem::exists(sample)) GTEST_SKIP() << "no sample file " << sample;
  form.OpenFile(sample);
  ASSERT_EQ(Column(1), (std::vector<std::u16string>{u"漢字", u"漢字withColor"}));
  form.StatusBarPanelClick(PanelCollation);
  form.GridSelectCell(1, 1);
  EXPECT_EQ(PanelText(PanelInfo), u"文字数:2(4) 語数:1 読み: カンジ");
  form.GridSelectCell(1, 2);
  EXPECT_EQ(PanelText(PanelInfo), u"文字数:11(22) 語数:1 読み: カンジwithColor");

  form.Grid.SetRowCount(5);
  form.Grid.SetCell(1, 3, u"かんじ");
  form.Grid.SetCell(1, 4, u"あ");
  form.StatusBarPanelClick(PanelSortText);
  EXPECT_EQ(Column(1), (std::vector<std::u16string>{u"あ", u"かんじ", u"漢字", u"漢字withColor"}));
  form.Grid.SetStoredReading(1, 3, u"ん");  // 漢字
  form.StatusBarPanelClick(PanelSortText);
  EXPECT_EQ(Column(1), (std::vector<std::u16string>{u"あ", u"かんじ", u"漢字withColor", u"漢字"}));
}

// A sort that outlasts SortProgressAfter shows its progress on panel 16 and
// lets events run, with the grid held from repainting and commands waiting;
// its result is the sort's all the same.
TEST_F(Form1Test, ALongSortShowsProgressAndKeepsTheWindowPainted) {
  constexpr int Rows = 150'000;
  form.Grid.SetRowCount(Rows + 1);
  form.Grid.SetColCount(2);
  std::vector<std::u16string> texts;
  uint32_t seed = 12345;
  for (int r = 1; r <= Rows; ++r) {
    seed = seed * 1103515245 + 12345;
    const std::string text = std::to_string(seed % 1000003);
    texts.emplace_back(text.begin(), text.end());
    form.Grid.SetCell(1, r, texts.back());
  }
  form.SortProgressAfter = std::chrono::milliseconds(0);
  std::vector<int> seen;
  int updateDepth = -1;
  platform.OnPendingEvents = [&] {
    seen.push_back(form.StatusBar.Panel(PanelInfo).Progress);
    EXPECT_EQ(form.StatusBar.Panel(PanelInfo).Style, TPanelStyle::Progress);
    EXPECT_TRUE(form.FileOperationRunning());
    updateDepth = platform.UpdateDepth;
    form.StatusBarPanelClick(PanelDelimiter);  // waits: nothing happens
  };
  form.StatusBarPanelClick(PanelSortText);
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(updateDepth, 1);  // the grid holds its repaint meanwhile
  EXPECT_EQ(platform.UpdateDepth, 0);
  EXPECT_EQ(form.StatusBar.Panel(PanelInfo).Style, TPanelStyle::Html);
  EXPECT_EQ(form.StatusBar.Panel(PanelInfo).Progress, 100);
  EXPECT_FALSE(form.FileOperationRunning());
  EXPECT_FALSE(platform.Busy);
  EXPECT_EQ(PanelText(PanelDelimiter), u"TAB");
  // Digits only: the text order is the code unit order.
  std::sort(texts.begin(), texts.end());
  for (int r = 1; r <= Rows; r += 997) EXPECT_EQ(form.Grid.Cell(1, r), texts[r - 1]) << r;
  EXPECT_EQ(form.Grid.Cell(1, Rows), texts.back());
}

TEST_F(Form1Test, ProgressMovesTheBarAndLetsEventsRun) {
  form.GridFileProgress(40);
  EXPECT_EQ(form.StatusBar.Panel(PanelInfo).Progress, 40);
  EXPECT_EQ(platform.PendingEventRuns, 1);
}

TEST_F(Form1Test, CommandsAndCloseWaitWhileAFileIsRead) {
  std::string big = Bom;
  for (int k = 0; k < 2000; ++k) big += "row " + std::to_string(k) + "\tx\r\n";
  dir.Write("big.txt", big);
  bool canClose = true;
  int tries = 0;
  platform.OnPendingEvents = [&] {
    ++tries;
    form.StatusBarPanelClick(PanelOpen);
    form.StatusBarPanelClick(PanelSave);
    form.StatusBarPanelClick(PanelSortText);
    form.FormCloseQuery(canClose);
  };
  Open("big.txt");
  EXPECT_GT(tries, 0);
  EXPECT_FALSE(canClose);
  EXPECT_EQ(platform.OpenDialogs.size(), 1u);
  EXPECT_TRUE(platform.SaveDialogs.empty());
  EXPECT_EQ(form.Grid.RowCount(), 2001);
  EXPECT_EQ(form.Grid.CellString(1, 2), u"row 1");
}

}  // namespace
}  // namespace app
