// The column search bar: matching, search from scratch, next and previous.
#include <gtest/gtest.h>

#include "app/cell_matcher.h"
#include "app/form1.h"
#include "app/testing/fake_platform.h"
#include "core/testing/grid_cells.h"

namespace app {
namespace {

using core::testing::Fill;
using testing::TFakePlatform;

// Matching is a case-blind substring test after upper-casing, which covers full-width, German and
// Greek letters. Empty text matches nothing. Two double quotes alone match only an empty cell, not
// those characters in a cell, while a single quote is an ordinary character.
TEST(CellMatcher, UpperCasedSubstringAndTheEmptyCellMarker) {
  struct TCase {
    std::u16string Search, Cell;
    bool Match;
  };
  const TCase cases[] = {
      {u"APP", u"pineapple", true},   {u"app", u"APPLE", true},     {u"ä", u"ÄRGER", true},
      {u"ａｂｃ", u"ＸＡＢＣ", true},  // full-width letters
      {u"strasse", u"Straße", true},   // ß upper-cases to SS
      {u"ω", u"ΩΜΕΓΑ", true},         {u"grape", u"grap", false},   {u"", u"", false},
      {u"", u"anything", false},      {u"\"\"", u"", true},         {u"\"\"", u"x", false},
      {u"\"\"", u"say \"\"", false},  {u"\"", u"say \"hi\"", true},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(TCellMatcher(c.Search).Matches(c.Cell), c.Match)
        << ::testing::PrintToString(std::u16string(c.Search)) << " in "
        << ::testing::PrintToString(c.Cell);
}

// Six rows and three columns: row 0 and column 0 are headers, leaving five data rows in columns 1
// and 2. Clicking the search panel shows the bar before each test.
class Form1SearchTest : public ::testing::Test {
 protected:
  Form1SearchTest() {
    form.FormCreate();
    form.FormActivate();
    form.Grid.SetRowCount(6);
    form.Grid.SetColCount(3);
    Fill(form.Grid, {{u"Apple", u"other"},
                     {u"pineapple", u"apple"},
                     {u"grape", u""},
                     {u"", u"x"},
                     {u"crabapple", u"y"}});
    form.Grid.RenumberHeaders();
    form.SearchBar.OnChange = [this] { ++changes; };
    form.StatusBarPanelClick(PanelSearch);
  }
  int Row() const { return form.Grid.RowIndex; }

  TFakePlatform platform;
  TForm1 form{platform};
  int changes = 0;
};

// Past the last match the same press goes on from row 1 and says so.
TEST_F(Form1SearchTest, FindsDownwardAndWrapsOnTheFirstPressPastTheEnd) {
  EXPECT_TRUE(form.SearchBar.Visible);
  form.Grid.RowIndex = 3;
  form.SearchTextChanged(u"APP");
  EXPECT_EQ(Row(), 1);  // from scratch: row 1 on, whatever the current row
  EXPECT_TRUE(form.SearchBar.ButtonsEnabled);
  // APP matches rows 1, 2 and 5 of column 1. The third Next starts at 6, which is past the end,
  // and wraps to 1.
  form.SearchNext();
  EXPECT_EQ(Row(), 2);
  form.SearchNext();
  EXPECT_EQ(Row(), 5);
  EXPECT_EQ(form.StatusBar.Panel(PanelInfo).Text, u"文字数:9(18) 語数:1");
  form.SearchNext();
  EXPECT_EQ(Row(), 1);
  EXPECT_EQ(form.SearchBar.LastFoundRow, 1);
  EXPECT_FALSE(form.SearchBar.NotFound);
  EXPECT_EQ(form.Grid.Selection, (core::TGridRect{1, 1, 1, 1}));
  EXPECT_EQ(platform.Scrolled.back(), (std::pair{1, 1}));
  // The wrap notice replaces the cell information, and the next ordinary press puts the cell
  // information back.
  EXPECT_EQ(form.StatusBar.Panel(PanelInfo).Text, u"末尾まで検索したので、先頭から検索しました");
  form.SearchNext();
  EXPECT_EQ(Row(), 2);
  EXPECT_EQ(form.StatusBar.Panel(PanelInfo).Text, u"文字数:9(18) 語数:1");
}

TEST_F(Form1SearchTest, FindsUpwardFromTheLastRowWithoutARememberedCell) {
  form.SearchTextChanged(u"apple");
  form.SearchBar.LastFoundRow.reset();
  // With nothing remembered, Prev starts at the last row, 5. From row 1, the next Prev wraps back
  // to 5.
  form.SearchPrev();
  EXPECT_EQ(Row(), 5);
  form.SearchPrev();
  EXPECT_EQ(Row(), 2);
  form.SearchPrev();
  EXPECT_EQ(Row(), 1);
  form.SearchPrev();
  EXPECT_EQ(Row(), 5);
  EXPECT_EQ(form.StatusBar.Panel(PanelInfo).Text, u"先頭まで検索したので、末尾から検索しました");
}

TEST_F(Form1SearchTest, NoMatchTurnsTheBoxRedAndKeepsTheCell) {
  form.Grid.RowIndex = 3;
  form.SearchTextChanged(u"g");
  EXPECT_EQ(Row(), 3);
  // No match clears the remembered row and keeps the selection on row 3.
  form.SearchTextChanged(u"gx");
  EXPECT_TRUE(form.SearchBar.NotFound);
  EXPECT_FALSE(form.SearchBar.LastFoundRow);
  form.Grid.RowIndex = 4;
  form.SearchTextChanged(u"g");
  EXPECT_FALSE(form.SearchBar.NotFound);
  EXPECT_EQ(Row(), 3);
}

TEST_F(Form1SearchTest, EmptyTextFindsNothingAndDisablesTheButtons) {
  form.SearchTextChanged(u"grape");
  form.SearchTextChanged(u"");
  EXPECT_FALSE(form.SearchBar.ButtonsEnabled);
  EXPECT_FALSE(form.SearchBar.NotFound);
  const int selections = platform.SelectionChanges;
  // With empty text, both searches find nothing, the wrapped retry included, so no cell is
  // selected.
  form.SearchNext();
  form.SearchPrev();
  EXPECT_EQ(Row(), 3);
  EXPECT_EQ(platform.SelectionChanges, selections);
}

TEST_F(Form1SearchTest, SearchesOnlyTheCurrentColumnAndNeverTheHeaders) {
  // Only column 1 is searched, so column 2's text and the header numbers are not found.
  form.SearchTextChanged(u"other");
  EXPECT_TRUE(form.SearchBar.NotFound);
  form.SearchTextChanged(u"1");  // the header column and row hold 1
  EXPECT_TRUE(form.SearchBar.NotFound);

  form.SearchTextChanged(u"\"\"");
  // The empty-cell marker finds row 4, the only empty cell in column 1.
  EXPECT_EQ(Row(), 4);

  // After moving to column 2, the next press goes on from the row of the last match.
  form.SearchTextChanged(u"apple");
  form.Grid.Col = 2;
  // Starts at row 2, one past the last match in column 1, and finds column 2's apple there. The
  // next press wraps and finds it again.
  form.SearchNext();
  EXPECT_EQ(Row(), 2);
  EXPECT_EQ(form.Grid.Col, 2);
  form.SearchNext();  // the only match, found again from row 1
  EXPECT_EQ(Row(), 2);
  EXPECT_EQ(form.SearchBar.LastFoundRow, 2);
}

TEST_F(Form1SearchTest, HidingEmptiesTheTextButTheCloseButtonKeepsIt) {
  form.SearchTextChanged(u"zzz");
  // Closing keeps the text and the not-found flag, unlike hiding by toggle below.
  form.SearchClose();
  EXPECT_FALSE(form.SearchBar.Visible);
  form.ToggleSearchBar();
  EXPECT_TRUE(form.SearchBar.Visible);
  EXPECT_EQ(form.SearchBar.Text, u"zzz");
  EXPECT_TRUE(form.SearchBar.NotFound);

  form.ToggleSearchBar();
  EXPECT_FALSE(form.SearchBar.Visible);
  form.ToggleSearchBar();
  EXPECT_EQ(form.SearchBar.Text, u"");
  EXPECT_FALSE(form.SearchBar.ButtonsEnabled);
  EXPECT_FALSE(form.SearchBar.NotFound);
  EXPECT_GT(changes, 0);
}

}  // namespace
}  // namespace app
