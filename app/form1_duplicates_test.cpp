// The 同一視 toggle, the 重複 panel's commands in the window and the search
// bar under the same-word levels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/cell_matcher.h"
#include "app/form1.h"
#include "app/testing/fake_platform.h"
#include "core/testing/grid_cells.h"
#include "reading/analyser.h"

namespace app {
namespace {

using core::testing::DataCells;
using core::testing::Fill;
using core::testing::TCells;
using testing::TBox;
using testing::TFakePlatform;

class Form1DuplicatesTest : public ::testing::Test {
 protected:
  Form1DuplicatesTest() {
    form.FormCreate();
    form.FormActivate();
  }
  void Load(const TCells& rows) {
    form.Grid.SetRowCount(static_cast<int>(rows.size()) + 1);
    form.Grid.SetColCount(3);
    Fill(form.Grid, rows);
    form.Grid.RenumberHeaders();
    form.Editor.MarkSaved();
  }
  // Clicks the same-word toggle until it shows `text`.
  void FoldTo(std::u16string_view text) {
    for (int k = 0; k < 3 && form.StatusBar.Panel(PanelFold).Text != text; ++k)
      form.StatusBarPanelClick(PanelFold);
    ASSERT_EQ(form.StatusBar.Panel(PanelFold).Text, text);
  }
  void Choose(int item) {
    form.StatusBarPanelClick(PanelDuplicates);
    ASSERT_EQ(platform.MenuPanel, PanelDuplicates);
    platform.ChooseMenuItem(item);
  }
  std::u16string Info() const { return form.StatusBar.Panel(PanelInfo).Text; }

  TFakePlatform platform;
  TForm1 form{platform};
};

const TCells Words = {{u"ねこ", u"1"}, {u"ネコ", u"2"}, {u"いぬ", u"3"}, {u"ｶﾞｯｺｳ", u"4"},
                      {u"", u"5"},    {u"ねこ", u"6"}, {u"がっこう", u"7"}, {u"ﾈｺ", u"8"}};

TEST_F(Form1DuplicatesTest, MenuOffersTheThreeCommands) {
  form.StatusBarPanelClick(PanelDuplicates);
  EXPECT_EQ(platform.MenuItems,
            (std::vector<std::u16string>{u"出現数を付ける", u"重複を削除", u"出現数順に並べ替え"}));
  EXPECT_EQ(form.StatusBar.Panel(PanelFold).Text, u"完全一致");
}

// Each command is one change: it marks the document changed, says what it
// did, and one undo brings back the grid exactly, one redo the result.
TEST_F(Form1DuplicatesTest, EachCommandIsOneUndoableChange) {
  struct TCase {
    int Item;
    std::u16string Fold;
    TCells After;
    std::u16string Info;
  } cases[] = {
      {ItemAddCounts,
       u"かな・幅",
       {{u"ねこ", u"1", u"4"},
        {u"ネコ", u"2", u"4"},
        {u"いぬ", u"3", u"1"},
        {u"ｶﾞｯｺｳ", u"4", u"2"},
        {u"", u"5", u""},
        {u"ねこ", u"6", u"4"},
        {u"がっこう", u"7", u"2"},
        {u"ﾈｺ", u"8", u"4"}},
       u"出現数を 3 列目に付けました"},
      {ItemRemoveDuplicates,
       u"完全一致",
       {{u"ねこ", u"1"},
        {u"ネコ", u"2"},
        {u"いぬ", u"3"},
        {u"ｶﾞｯｺｳ", u"4"},
        {u"", u"5"},
        {u"がっこう", u"7"},
        {u"ﾈｺ", u"8"}},
       u"重複 1 行を削除しました"},
      {ItemRemoveDuplicates,
       u"かな・幅",
       {{u"ねこ", u"1"}, {u"いぬ", u"3"}, {u"ｶﾞｯｺｳ", u"4"}, {u"", u"5"}},
       u"重複 4 行を削除しました"},
      {ItemSortByCount,
       u"かな・幅",
       {{u"ねこ", u"1"},
        {u"ネコ", u"2"},
        {u"ねこ", u"6"},
        {u"ﾈｺ", u"8"},
        {u"ｶﾞｯｺｳ", u"4"},
        {u"がっこう", u"7"},
        {u"いぬ", u"3"},
        {u"", u"5"}},
       u"出現数順に並べ替えました"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Item);
    Load(Words);
    FoldTo(c.Fold);
    if (form.IsViewMode()) form.StatusBarPanelClick(PanelEditMode);
    const TCells before = DataCells(form.Grid);
    Choose(c.Item);
    TCells after = DataCells(form.Grid);
    for (auto& row : after) row.resize(c.After[0].size());
    EXPECT_EQ(after, c.After);
    EXPECT_EQ(Info(), c.Info);
    EXPECT_TRUE(form.Grid.FGridModified);
    form.Undo();
    EXPECT_EQ(DataCells(form.Grid), before);
    EXPECT_EQ(form.Grid.ColCount(), 3);
    EXPECT_FALSE(form.Grid.FGridModified);
    form.Redo();
    after = DataCells(form.Grid);
    for (auto& row : after) row.resize(c.After[0].size());
    EXPECT_EQ(after, c.After);
  }
}

// Counts and removals change texts: view mode refuses them with a warning;
// the sort by count runs there and is undone there, as the other sorts.
TEST_F(Form1DuplicatesTest, ViewModeSortsButChangesNoTexts) {
  Load(Words);
  ASSERT_TRUE(form.IsViewMode());
  const TCells before = DataCells(form.Grid);
  for (const int item : {ItemAddCounts, ItemRemoveDuplicates}) {
    Choose(item);
    ASSERT_FALSE(platform.Boxes.empty());
    EXPECT_EQ(platform.Boxes.back().Kind, TBox::Warning);
    EXPECT_EQ(DataCells(form.Grid), before);
  }
  Choose(ItemSortByCount);
  EXPECT_NE(DataCells(form.Grid), before);
  form.Undo();
  EXPECT_EQ(DataCells(form.Grid), before);
}

TEST_F(Form1DuplicatesTest, NothingToRemoveSaysSo) {
  Load({{u"a", u"1"}, {u"b", u"2"}});
  form.StatusBarPanelClick(PanelEditMode);
  Choose(ItemRemoveDuplicates);
  EXPECT_EQ(Info(), u"重複はありません");
  EXPECT_FALSE(form.Grid.FGridModified);
  EXPECT_FALSE(form.Editor.CanUndo());
}

// The search bar follows the level: あ finds ア and ｱ under かな・幅 only.
TEST(CellMatcher, SameWordLevels) {
  struct TCase {
    std::u16string Search, Cell;
    text::TFold Fold;
    bool Match;
  } cases[] = {
      {u"あ", u"アイ", text::TFold::Exact, false},   {u"あ", u"アイ", text::TFold::KanaWidth, true},
      {u"あ", u"ｱｲ", text::TFold::KanaWidth, true},   {u"ガ", u"ｶﾞｯｺｳ", text::TFold::KanaWidth, true},
      {u"ＡＢ", u"xab", text::TFold::KanaWidth, true}, {u"ab", u"ＡＢ", text::TFold::Exact, false},
      {u"\"\"", u"", text::TFold::KanaWidth, true},   {u"", u"x", text::TFold::KanaWidth, false},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(TCellMatcher(c.Search, c.Fold).Matches(c.Cell), c.Match)
        << ::testing::PrintToString(c.Search) << " in " << ::testing::PrintToString(c.Cell);
  // At the reading level a cell's reading is asked only when its text does not match.
  const TCellMatcher byReading(u"ねこ", text::TFold::Reading, u"ねこ");
  int asked = 0;
  EXPECT_TRUE(byReading.Matches(u"猫", [&] { return ++asked, std::u16string(u"ネコ"); }));
  EXPECT_TRUE(byReading.Matches(u"ﾈｺ", [&] { return ++asked, std::u16string(); }));
  EXPECT_EQ(asked, 1);
}

TEST_F(Form1DuplicatesTest, SearchBarFindsUnderTheLevel) {
  Load(Words);
  form.StatusBarPanelClick(PanelSearch);
  form.SearchTextChanged(u"ガッコウ");
  EXPECT_TRUE(form.SearchBar.NotFound);
  form.StatusBarPanelClick(PanelFold);  // かな・幅 searches again
  EXPECT_FALSE(form.SearchBar.NotFound);
  EXPECT_EQ(form.Grid.RowIndex, 4);
  form.SearchNext();
  EXPECT_EQ(form.Grid.RowIndex, 7);
}

// The reading level, with words whose readings a person gives (the reading
// order's tests read them so): 猫 = ねこ = ネコ = ﾈｺ, 東京 = とうきょう.
TEST_F(Form1DuplicatesTest, ReadingLevelGroupsWordsThatReadAlike) {
  try {
    form.ReadingOrder.Analyser();
  } catch (const reading::EReadingUnavailable& e) {
    GTEST_SKIP() << "no reading dictionary: " << e.what();
  }
  Load({{u"猫", u"1"},
        {u"ねこ", u"2"},
        {u"東京", u"3"},
        {u"ネコ", u"4"},
        {u"とうきょう", u"5"},
        {u"犬", u"6"},
        {u"ﾈｺ", u"7"}});
  form.Grid.SetStoredReading(1, 6, u"ねこ");  // a stored reading is taken as it is
  FoldTo(u"読み");
  form.StatusBarPanelClick(PanelEditMode);
  Choose(ItemAddCounts);
  const TCells counts = DataCells(form.Grid);
  std::vector<std::u16string> column;
  for (const auto& row : counts) column.push_back(row[2]);
  EXPECT_EQ(column, (std::vector<std::u16string>{u"5", u"5", u"2", u"5", u"2", u"5", u"5"}));
  form.StatusBarPanelClick(PanelSearch);
  form.SearchTextChanged(u"ねこ");
  EXPECT_EQ(form.Grid.RowIndex, 1);  // 猫 by its reading
}

}  // namespace
}  // namespace app
