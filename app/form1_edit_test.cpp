// Edit and view modes, the row keys, the grid's own row and column changes,
// the cell information and the alignment rule.
#include <gtest/gtest.h>

#include "app/form1.h"
#include "app/testing/fake_platform.h"
#include "core/testing/grid_cells.h"
#include "core/testing/temp_dir.h"

namespace app {
namespace {

using core::testing::DataCells;
using core::testing::Fill;
using core::testing::RowHeaders;
using core::testing::TCells;
using testing::TFakePlatform;

std::u16string Tag(int n) {
  // The number is written as two digits: 7 gives "r07" and 10 gives "r10".
  return u"r" + std::u16string(1, u'0' + n / 10) + char16_t(u'0' + n % 10);
}

// Rows r01 … rNN in column 1, with `cols` data columns.
TCells TaggedRows(int rows, int cols = 3) {
  TCells out;
  for (int r = 1; r <= rows; ++r) {
    out.push_back({Tag(r)});
    // Every column after the first holds "x", so only column 1 tells rows apart.
    for (int c = 2; c <= cols; ++c) out.back().push_back(u"x");
  }
  return out;
}

// These are the header texts "1".."count" that renumbered headers are compared with.
std::vector<std::u16string> Numbers(int count) {
  std::vector<std::u16string> out;
  for (int k = 1; k <= count; ++k) {
    std::string n = std::to_string(k);
    // The ASCII digits are widened char by char into a u16string.
    out.emplace_back(n.begin(), n.end());
  }
  return out;
}

class Form1EditTest : public ::testing::Test {
 protected:
  // Each test gets a form that has been created and activated on its own fake platform.
  Form1EditTest() {
    form.FormCreate();
    form.FormActivate();
  }

  // A grid of `rows` data rows and `cols` data columns, in edit mode.
  void Start(int rows, int cols = 3) {
    // One more row than the data rows, for the header row, and likewise one more column.
    form.Grid.SetRowCount(rows + 1);
    form.Grid.SetColCount(cols + 1);
    Fill(form.Grid, TaggedRows(rows, cols));
    form.Grid.RenumberHeaders();
    // The form starts in view mode, so one toggle enters edit mode.
    form.ToggleMode();
    ASSERT_TRUE(form.IsEditMode());
  }
  void SelectRows(int top, int bottom) {
    // The selection and current cell are set directly, without the notifications that
    // form.SelectRows sends.
    form.Grid.Selection = {1, top, form.Grid.ColCount() - 1, bottom};
    form.Grid.Col = 1;
    form.Grid.RowIndex = top;
  }
  void SelectCell(int col, int row) {
    form.Grid.Selection = {col, row, col, row};
    form.Grid.Col = col;
    form.Grid.RowIndex = row;
  }
  std::vector<std::u16string> Column1() const {
    std::vector<std::u16string> out;
    for (const auto& row : DataCells(form.Grid)) out.push_back(row.at(0));
    return out;
  }

  TFakePlatform platform;
  TForm1 form{platform};
};

TEST_F(Form1EditTest, ToggleModeSwitchesPanelsPictureAndArrowAppend) {
  struct TState {
    bool Edit;
    int Panel12, Panel13, Image;
  };
  // The expected panel widths and image index for each mode.
  const TState view{false, 70, 0, 3}, edit{true, 0, 70, 2};
  // Each click count gets a fresh form, so the states do not carry over between rows.
  for (const auto& [clicks, expected] : {std::pair{0, view}, {1, edit}, {2, view}, {3, edit}}) {
    TFakePlatform fresh;
    TForm1 f(fresh);
    f.FormCreate();
    // Clicks alternate between the two mode panels, starting with the edit-mode one, as the
    // visible panel would be clicked.
    for (int k = 0; k < clicks; ++k) f.StatusBarPanelClick(k % 2 ? PanelViewMode : PanelEditMode);
    EXPECT_EQ(f.IsEditMode(), expected.Edit) << clicks;
    EXPECT_EQ(f.IsViewMode(), !expected.Edit);
    EXPECT_EQ(f.Grid.Editing, expected.Edit);
    EXPECT_EQ(f.AppendOnArrowDown, expected.Edit);
    EXPECT_EQ(f.StatusBar.Panel(12).Width, expected.Panel12);
    EXPECT_EQ(f.StatusBar.Panel(13).Width, expected.Panel13);
    EXPECT_EQ(f.ModeImageIndex(), expected.Image);
  }
}

TEST_F(Form1EditTest, ViewModeCutsTrailingEmptyRowsButNotColumns) {
  Start(3);
  // Five empty rows are added and the grid is widened to 10 columns. Leaving edit mode trims the
  // rows back to header plus 3 but keeps all 10 columns.
  form.Grid.InsertRows(4, 5);
  form.Grid.SetColCount(10);
  form.ToggleMode();
  EXPECT_EQ(form.Grid.RowCount(), 4);
  EXPECT_EQ(form.Grid.ColCount(), 10);

  // An all-empty grid keeps its size.
  TFakePlatform fresh;
  TForm1 empty(fresh);
  empty.FormCreate();
  empty.ToggleMode();
  empty.ToggleMode();
  // An untouched form keeps its starting row count through two toggles, because an all-empty grid
  // is not trimmed.
  EXPECT_EQ(empty.Grid.RowCount(), 101);
}

TEST_F(Form1EditTest, InsertOnOneWholeRowPutsAnEmptyRowThere) {
  Start(10);
  // The flag is cleared so that only the insert can set it.
  form.Grid.FGridModified = false;
  SelectRows(5, 5);
  form.GridKeyDown(KeyInsert, {});

  std::vector<std::u16string> expected = {Tag(1), Tag(2), Tag(3), Tag(4), u""};
  for (int r = 5; r <= 10; ++r) expected.push_back(Tag(r));
  EXPECT_EQ(Column1(), expected);
  EXPECT_EQ(RowHeaders(form.Grid), Numbers(11));
  EXPECT_EQ(form.Grid.Selection, (core::TGridRect{1, 5, 3, 5}));
  EXPECT_EQ(form.Grid.Col, 1);
  EXPECT_EQ(form.Grid.RowIndex, 5);
  EXPECT_TRUE(form.Grid.FGridModified);
  // The fake records one platform insert of one row at row 5.
  EXPECT_EQ(platform.Inserted, (std::vector<std::pair<int, int>>{{5, 1}}));
  EXPECT_EQ(platform.Scrolled.back(), (std::pair{1, 5}));
  // The update depth is back to 0 and there was exactly one update pair.
  EXPECT_EQ(platform.UpdateDepth, 0);
  EXPECT_EQ(platform.Updates, 1);
}

// Ctrl+- and 行を削除: the rows the selection spans, whole rows or not.
TEST_F(Form1EditTest, DeleteRowsRemovesTheSelectedRowsAndSelectsTheNextOne) {
  struct TCase {
    int Top, Bottom;
    // Tag numbers of the remaining rows, in order.
    std::vector<int> Left;  // tags of the rows that stay, 0 for an empty row
    int Selected;
  };
  const TCase cases[] = {
      {3, 5, {1, 2, 6, 7, 8, 9, 10}, 3},
      {9, 10, {1, 2, 3, 4, 5, 6, 7, 8}, 8},
      {1, 10, {0}, 1},
      {1, 1, {2, 3, 4, 5, 6, 7, 8, 9, 10}, 1},
      {4, 4, {1, 2, 3, 5, 6, 7, 8, 9, 10}, 4},  // one cell: its row
  };
  for (const TCase& c : cases) {
    TFakePlatform fresh;
    TForm1 f(fresh);
    f.FormCreate();
    f.Grid.SetRowCount(11);
    f.Grid.SetColCount(4);
    Fill(f.Grid, TaggedRows(10));
    f.ToggleMode();
    // Single-row cases select one cell in column 2 rather than the whole row, to show that the
    // spanned row is deleted either way.
    f.Grid.Selection = {c.Top == c.Bottom ? 2 : 1, c.Top, c.Top == c.Bottom ? 2 : 3, c.Bottom};
    f.DeleteSelectedRows();

    std::vector<std::u16string> expected;
    for (int tag : c.Left) expected.push_back(tag ? Tag(tag) : u"");
    std::vector<std::u16string> column1;
    for (const auto& row : DataCells(f.Grid)) column1.push_back(row.at(0));
    EXPECT_EQ(column1, expected) << c.Top << "-" << c.Bottom;
    EXPECT_EQ(RowHeaders(f.Grid), Numbers(static_cast<int>(c.Left.size())));
    EXPECT_EQ(f.Grid.Selection, (core::TGridRect{1, c.Selected, 3, c.Selected}));
    EXPECT_EQ(f.Grid.RowIndex, c.Selected);
    EXPECT_TRUE(f.Grid.FGridModified);
    EXPECT_EQ(fresh.UpdateDepth, 0);
  }
}

// Ctrl++ and 行を挿入: as many rows as the selection spans, above it; each
// row command is one change for undo.
TEST_F(Form1EditTest, InsertRowsPutsAsManyRowsAboveTheSelection) {
  Start(5);
  // The selection covers columns 2–3, not whole rows, yet two rows go in above row 2 and become
  // the selection.
  form.Grid.Selection = {2, 2, 3, 3};
  form.InsertRowsAboveSelection();
  EXPECT_EQ(Column1(), (std::vector<std::u16string>{Tag(1), u"", u"", Tag(2), Tag(3), Tag(4),
                                                     Tag(5)}));
  EXPECT_EQ(RowHeaders(form.Grid), Numbers(7));
  EXPECT_EQ(form.Grid.Selection, (core::TGridRect{1, 2, 3, 3}));
  EXPECT_TRUE(form.Grid.FGridModified);
  form.Undo();
  // One undo restores the rows and clears the flag.
  EXPECT_EQ(DataCells(form.Grid), TaggedRows(5));
  EXPECT_FALSE(form.Grid.FGridModified);

  // View mode changes nothing.
  form.ToggleMode();
  form.InsertRowsAboveSelection();
  form.DeleteSelectedRows();
  EXPECT_EQ(DataCells(form.Grid), TaggedRows(5));
}

// Delete empties the selected cells, whatever they are, as one change.
TEST_F(Form1EditTest, DeleteEmptiesTheSelectedCells) {
  Start(3);
  // A 2×2 block is emptied, leaving the third column's "x".
  form.Grid.Selection = {1, 1, 2, 2};
  form.GridKeyDown(KeyDelete, {});
  EXPECT_EQ(DataCells(form.Grid),
            (TCells{{u"", u"", u"x"}, {u"", u"", u"x"}, {Tag(3), u"x", u"x"}}));
  EXPECT_TRUE(form.Grid.FGridModified);
  SelectRows(3, 3);
  // Delete on a whole row empties it but keeps it: the row count stays 4.
  form.GridKeyDown(KeyDelete, {});
  EXPECT_EQ(form.Grid.RowCount(), 4);
  EXPECT_EQ(DataCells(form.Grid)[2], (std::vector<std::u16string>{u"", u"", u""}));
  // Each Delete is its own change, so two undos restore the original rows.
  form.Undo();
  form.Undo();
  EXPECT_EQ(DataCells(form.Grid), TaggedRows(3));
  EXPECT_FALSE(form.Grid.FGridModified);
}

TEST_F(Form1EditTest, DownArrowOnTheLastRowAppendsWithoutSettingTheFlag) {
  Start(4);
  form.Grid.FGridModified = false;
  SelectCell(2, 4);
  form.GridKeyDown(KeyDown, {});
  // Four data rows give RowCount 5, and the append makes it 6. The flag stays clear.
  EXPECT_EQ(form.Grid.RowCount(), 6);
  EXPECT_EQ(RowHeaders(form.Grid), Numbers(5));
  EXPECT_FALSE(form.Grid.FGridModified);
  EXPECT_EQ(platform.EditorsOpened, 0);
  EXPECT_EQ(platform.UpdateDepth, 0);

  // Down on any other row appends nothing.
  SelectCell(2, 3);  // not the last row
  form.GridKeyDown(KeyDown, {});
  EXPECT_EQ(form.Grid.RowCount(), 6);
}

TEST_F(Form1EditTest, KeysThatChangeNothing) {
  struct TCase {
    const char* Name;
    bool View;
    core::TGridRect Selection;
    int Key;
  };
  const TCase cases[] = {
      {"view mode, Insert on a whole row", true, {1, 2, 3, 2}, KeyInsert},
      {"view mode, Delete on a whole row", true, {1, 2, 3, 2}, KeyDelete},
      {"view mode, Delete on a cell", true, {2, 2, 2, 2}, KeyDelete},
      {"view mode, letter", true, {2, 2, 2, 2}, 'A'},
      {"view mode, down on the last row", true, {2, 4, 2, 4}, KeyDown},
      {"several whole rows, Insert", false, {1, 1, 3, 3}, KeyInsert},
      {"one cell, Insert", false, {2, 2, 2, 2}, KeyInsert},
      {"one cell, key below the character keys", false, {2, 2, 2, 2}, 47},
      {"block of cells, letter", false, {1, 1, 2, 2}, 'A'},
      {"whole row, letter", false, {1, 2, 3, 2}, 'A'},
  };
  for (const TCase& c : cases) {
    TFakePlatform fresh;
    TForm1 f(fresh);
    f.FormCreate();
    // A header row plus four tagged rows.
    f.Grid.SetRowCount(5);
    f.Grid.SetColCount(4);
    Fill(f.Grid, TaggedRows(4));
    // The fresh form is in view mode unless the case asks for edit mode.
    if (!c.View) f.ToggleMode();
    f.Grid.Selection = c.Selection;
    const TCells before = DataCells(f.Grid);
    f.GridKeyDown(c.Key, {});
    EXPECT_EQ(DataCells(f.Grid), before) << c.Name;
    EXPECT_FALSE(f.Grid.FGridModified) << c.Name;
    EXPECT_EQ(fresh.EditorsOpened, 0) << c.Name;
  }
}

TEST_F(Form1EditTest, CharacterKeysOpenTheEditorOnOneCell) {
  Start(3);
  SelectCell(2, 2);
  for (int key : {48, int('A'), int('Z'), 112 /* F1 */, 222})
    form.GridKeyDown(key, {false, true, false});
  EXPECT_EQ(platform.EditorsOpened, 5);
  EXPECT_FALSE(form.Grid.FGridModified);
}

TEST_F(Form1EditTest, OneDataColumnCountsAsAWholeRow) {
  // Three rows with one data column, so any single cell spans every data column.
  Start(3, 1);
  form.Grid.FGridModified = false;
  SelectCell(1, 3);
  // As a whole row, the cell takes neither the append nor the editor.
  form.GridKeyDown(KeyDown, {});  // no append, no editor
  form.GridKeyDown('A', {});
  EXPECT_EQ(form.Grid.RowCount(), 4);
  EXPECT_EQ(platform.EditorsOpened, 0);

  // Insert on that cell inserts above row 3.
  form.GridKeyDown(KeyInsert, {});
  EXPECT_EQ(Column1(), (std::vector<std::u16string>{Tag(1), Tag(2), u"", Tag(3)}));
  EXPECT_TRUE(form.Grid.FGridModified);
  // The deletion removes the inserted row, which is still selected, and row 3 stays selected.
  form.DeleteSelectedRows();
  EXPECT_EQ(Column1(), (std::vector<std::u16string>{Tag(1), Tag(2), Tag(3)}));
  EXPECT_EQ(form.Grid.Selection, (core::TGridRect{1, 3, 1, 3}));
}

TEST_F(Form1EditTest, AppendedRowsAndMovedColumnsAreRenumbered) {
  Start(3);
  form.Grid.FGridModified = false;
  // The grid grows by itself, as its own auto-added row would, and the handler only renumbers and
  // repaints.
  form.Grid.InsertRows(4, 1);
  form.GridAutoAddRow(4);
  EXPECT_EQ(RowHeaders(form.Grid), Numbers(4));

  // The grid moves the column by itself. The handler renumbers the column headers, and r01 is then
  // in column 3.
  form.Grid.MoveColumn(1, 3);
  form.GridColumnMoved(1, 3);
  EXPECT_EQ(core::testing::ColHeaders(form.Grid), Numbers(3));
  EXPECT_EQ(form.Grid.CellString(3, 1), Tag(1));
}

TEST_F(Form1EditTest, SelectedCellInformationInViewModeOnly) {
  // The emoji counts as two characters.
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"", u"文字数:0(0) 語数:0"},
      {u"あいうえお", u"文字数:5(10) 語数:1"},
      {u"abc def", u"文字数:7(14) 語数:2"},
      {u"\U0001F600", u"文字数:2(4) 語数:1"},
  };
  for (const auto& [text, info] : cases) {
    form.Grid.SetCell(2, 3, text);
    form.GridSelectCell(2, 3);
    EXPECT_EQ(form.StatusBar.Panel(PanelInfo).Text, info);
  }

  // With the busy cursor up, the panel stays empty.
  platform.Busy = true;
  form.GridSelectCell(2, 3);
  EXPECT_EQ(form.StatusBar.Panel(PanelInfo).Text, u"");
  platform.Busy = false;
  form.GridSelectCell(2, 3);
  // After switching to edit mode the panel is empty too.
  form.ToggleMode();
  form.GridSelectCell(2, 3);
  EXPECT_EQ(form.StatusBar.Panel(PanelInfo).Text, u"");
}

TEST_F(Form1EditTest, AlignmentByPlace) {
  // Each case gives a row, a column and the expected alignment.
  const std::tuple<int, int, THAlign> cases[] = {{0, 0, THAlign::Center},
                                                 {0, 5, THAlign::Center},
                                                 {3, 0, THAlign::Right},
                                                 {3, 4, THAlign::Left}};
  for (const auto& [row, col, align] : cases) EXPECT_EQ(form.GridGetAlignment(row, col), align);
}

// A paste that reaches beyond the last row or column grows the grid: nothing
// pasted is dropped, and one undo takes back the growth and the texts.
TEST_F(Form1EditTest, PasteGrowsTheGridAsOneChange) {
  struct TCase {
    const char* Name;
    int Col, Row;
    TCells Clipboard, After;
  };
  const TCase cases[] = {
      {"two rows on the last row", 1, 2, {{u"p", u"q"}, {u"s", u"t"}},
       {{u"r01", u"x"}, {u"p", u"q"}, {u"s", u"t"}}},
      {"three columns from the last column", 2, 1, {{u"p", u"q", u"w"}},
       {{u"r01", u"p", u"q", u"w"}, {u"r02", u"x", u"", u""}}},
      {"both ways at once", 2, 2, {{u"p"}, {u"s", u"t"}},
       {{u"r01", u"x", u""}, {u"r02", u"p", u""}, {u"", u"s", u"t"}}},
      {"inside the grid", 1, 1, {{u"p"}}, {{u"p", u"x"}, {u"r02", u"x"}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case starts from two data rows and two data columns, with an empty history marked as
    // saved, so one undo returns to an unmodified grid.
    form.Grid.SetRowCount(3);
    form.Grid.SetColCount(3);
    form.Grid.Clear();
    Fill(form.Grid, TaggedRows(2, 2));
    form.Grid.RenumberHeaders();
    form.Editor.ClearHistory();
    form.Editor.MarkSaved();
    if (form.IsViewMode()) form.ToggleMode();
    SelectCell(c.Col, c.Row);
    form.PasteCells(c.Clipboard);
    EXPECT_EQ(DataCells(form.Grid), c.After);
    // Growth renumbers both the row and the column headers.
    EXPECT_EQ(RowHeaders(form.Grid), Numbers(form.Grid.RowCount() - 1));
    EXPECT_EQ(core::testing::ColHeaders(form.Grid), Numbers(form.Grid.ColCount() - 1));
    EXPECT_TRUE(form.Grid.FGridModified);
    form.Undo();
    EXPECT_EQ(DataCells(form.Grid), TaggedRows(2, 2));
    EXPECT_FALSE(form.Grid.FGridModified);
    form.Redo();
    EXPECT_EQ(DataCells(form.Grid), c.After);
  }
}

// View mode takes back sorts and moved columns, never an edit's texts.
TEST_F(Form1EditTest, ViewModeUndoesOnlyWhatKeepsTheTexts) {
  Start(3, 2);
  // The edit is made in edit mode; the sort and the column move follow in view mode.
  form.SetCellText(1, 1, u"z");  // an edit, in edit mode
  form.ToggleMode();
  ASSERT_TRUE(form.IsViewMode());
  const TCells edited{{u"z", u"x"}, {u"r02", u"x"}, {u"r03", u"x"}};
  form.StatusBarPanelClick(PanelSortText);
  const TCells sorted{{u"r02", u"x"}, {u"r03", u"x"}, {u"z", u"x"}};
  ASSERT_EQ(DataCells(form.Grid), sorted);
  form.MoveColumn(2, 1);
  struct TStep {
    const char* Name;
    void (TForm1::*Do)();
    TCells After;
  };
  // The third undo would take back the edit's text, so view mode refuses it and the grid stays as
  // edited.
  const TStep steps[] = {
      {"undo the move", &TForm1::Undo, sorted},
      {"undo the sort", &TForm1::Undo, edited},
      {"the edit stays", &TForm1::Undo, edited},
      {"redo the sort", &TForm1::Redo, sorted},
      {"redo the move", &TForm1::Redo, {{u"x", u"r02"}, {u"x", u"r03"}, {u"x", u"z"}}},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.Name);
    (form.*step.Do)();
    EXPECT_EQ(DataCells(form.Grid), step.After);
    // The edit is never undone in this loop, so the flag stays set throughout.
    EXPECT_TRUE(form.Grid.FGridModified);
  }
  // A redo that would bring back an edit waits for edit mode too.
  form.ToggleMode();
  // Back in edit mode, three undos take back the move, the sort and the edit.
  form.Undo(), form.Undo(), form.Undo();
  EXPECT_EQ(DataCells(form.Grid), TaggedRows(3, 2));
  form.ToggleMode();
  // In view mode, the next redo would restore the edit's text, so it is refused.
  form.Redo();
  EXPECT_EQ(DataCells(form.Grid), TaggedRows(3, 2));
}

TEST_F(Form1EditTest, AboutPanelOpensTheAboutBox) {
  form.StatusBarPanelClick(PanelAbout);
  EXPECT_EQ(platform.AboutBoxes, 1);
}

// Sequences of edits from an opened file, each step checked for the grid,
// the modified flag and the caption. An open in-place editor (the fake's
// OnCommitEditor) is confirmed before every command.
class Form1HistoryTest : public ::testing::Test {
 protected:
  Form1HistoryTest() {
    form.FormCreate();
    form.FormActivate();
    // The file holds three tab-separated rows, and the queued dialog answer names it for the open.
    dir.Write("words.txt", "c\tz\nb\ty\na\tx\n");
    platform.DialogAnswers.push_back(dir.Path("words.txt"));
    form.StatusBarPanelClick(PanelOpen);
    // The caption is expected to be the file name and the suffix, with "*" in front while
    // modified.
    caption = dir.Name("words.txt") + u" - varnel";
  }

  struct TStep {
    const char* Name;
    std::function<void()> Do;
    TCells Cells;
    bool Modified;
  };
  // After each step, the test checks the cells, the flag, the caption and the row headers.
  void Run(const std::vector<TStep>& steps) {
    for (const TStep& step : steps) {
      SCOPED_TRACE(step.Name);
      step.Do();
      EXPECT_EQ(DataCells(form.Grid), step.Cells);
      EXPECT_EQ(form.Grid.FGridModified, step.Modified);
      EXPECT_EQ(form.Caption(), (step.Modified ? u"*" : u"") + caption);
      EXPECT_EQ(RowHeaders(form.Grid), Numbers(form.Grid.RowCount() - 1));
    }
  }
  // The user types `text` into (col, row) and leaves the editor open.
  std::function<void()> Type(int col, int row, std::u16string text) {
    // The text is only written when a command commits the in-place editor. Until then the grid
    // does not hold it.
    return [=, this] { platform.OnCommitEditor = [=, this] { form.SetCellText(col, row, text); }; };
  }
  std::function<void()> Click(int panel) {
    return [=, this] { form.StatusBarPanelClick(panel); };
  }
  std::function<void()> Key(int key, core::TGridRect selection) {
    return [=, this] {
      // The selection and current cell are set as a click would set them, and then the key is
      // sent.
      form.Grid.Selection = selection;
      form.Grid.Col = selection.Left;
      form.Grid.RowIndex = selection.Top;
      form.GridKeyDown(key, {});
    };
  }
  std::function<void()> Undo() {
    return [this] { form.Undo(); };
  }
  std::function<void()> Redo() {
    return [this] { form.Redo(); };
  }

  core::testing::TTempDir dir;
  TFakePlatform platform;
  TForm1 form{platform};
  std::u16string caption;
};

const TCells Opened{{u"c", u"z"}, {u"b", u"y"}, {u"a", u"x"}};

TEST_F(Form1HistoryTest, TypedTextIsKeptWhateverCommandFollows) {
  // In edit mode, each command panel confirms the editor before it runs.
  const int panels[] = {PanelDelimiter,  PanelEncoding,  PanelOpen,     PanelSave,
                        PanelCountOrder, PanelTextOrder, PanelSortText, PanelSearch,
                        PanelViewMode,   PanelAbout,     PanelInfo};
  for (int panel : panels) {
    SCOPED_TRACE(panel);
    if (form.IsViewMode()) form.ToggleMode();
    // Each round clears column 2 and marks the grid saved, so the flag can come only from the
    // typing.
    form.Editor.ClearCells({2, 1, 2, form.Grid.RowCount() - 1});
    form.Editor.MarkSaved();
    Type(2, 2, u"typed")();
    form.StatusBarPanelClick(panel);
    // The commit has been taken, so the fake's pending commit is gone.
    EXPECT_EQ(platform.OnCommitEditor, nullptr);
    bool kept = false;
    // Any row may hold the text, because some panels such as the sort move rows.
    for (int r = 1; r < form.Grid.RowCount(); ++r) kept |= form.Grid.Cell(2, r) == u"typed";
    EXPECT_TRUE(kept);
    EXPECT_TRUE(form.Grid.FGridModified);
  }
  // Closing confirms it too, and then asks.
  Type(1, 1, u"last")();
  bool canClose = true;
  // Closing commits the typed text first. The unsaved change then keeps the close query from
  // allowing the close.
  form.FormCloseQuery(canClose);
  EXPECT_FALSE(canClose);
  EXPECT_EQ(form.Grid.Cell(1, 1), u"last");
}

TEST_F(Form1HistoryTest, EditsUndoAndRedoWithTheModifiedFlag) {
  // Row 2 as a whole row, and rows 1–2.
  const core::TGridRect row2{1, 2, 2, 2}, rows1to2{1, 1, 2, 2};
  Run({
      {"open", [] {}, Opened, false},
      {"edit mode", Click(PanelEditMode), Opened, false},
      {"undo with nothing to undo", Undo(), Opened, false},
      {"type, then sort by text",
       [&] { Type(1, 1, u"d")(), Click(PanelSortText)(); },
       {{u"a", u"x"}, {u"b", u"y"}, {u"d", u"z"}},
       true},
      {"undo the sort", Undo(), {{u"d", u"z"}, {u"b", u"y"}, {u"a", u"x"}}, true},
      {"undo the typing", Undo(), Opened, false},
      {"redo both", [&] { Redo()(), Redo()(); }, {{u"a", u"x"}, {u"b", u"y"}, {u"d", u"z"}}, true},
      {"paste over a selection",
       [&] {
         // Two cells in column 2 get one line each.
         form.Grid.Selection = {2, 2, 2, 3};
         form.PasteCells({{u"p"}, {u"q"}});
       },
       {{u"a", u"x"}, {u"b", u"p"}, {u"d", u"q"}},
       true},
      {"cut a row",
       [&] { form.Grid.Selection = row2, form.CutCells(); },
       {{u"a", u"x"}, {u"", u""}, {u"d", u"q"}},
       true},
      {"delete two rows",
       [&] { form.Grid.Selection = rows1to2, form.DeleteSelectedRows(); },
       {{u"d", u"q"}},
       true},
      {"undo the delete", Undo(), {{u"a", u"x"}, {u"", u""}, {u"d", u"q"}}, true},
      {"insert a row",
       Key(KeyInsert, row2),
       {{u"a", u"x"}, {u"", u""}, {u"", u""}, {u"d", u"q"}},
       true},
      {"undo insert, cut, paste",
       [&] { Undo()(), Undo()(), Undo()(); },
       {{u"a", u"x"}, {u"b", u"y"}, {u"d", u"z"}},
       true},
      {"save",
       [&] {
         platform.DialogAnswers.push_back(dir.Path("saved.txt"));
         form.StatusBarPanelClick(PanelSave);
         caption = dir.Name("saved.txt") + u" - varnel";
       },
       {{u"a", u"x"}, {u"b", u"y"}, {u"d", u"z"}},
       false},
      {"move a column",
       [&] { form.MoveColumn(2, 1); },
       {{u"x", u"a"}, {u"y", u"b"}, {u"z", u"d"}},
       true},
      {"append on the last row",
       Key(KeyDown, {1, 3, 1, 3}),
       {{u"x", u"a"}, {u"y", u"b"}, {u"z", u"d"}, {u"", u""}},
       true},
      {"undo append and move",
       [&] { Undo()(), Undo()(); },
       {{u"a", u"x"}, {u"b", u"y"}, {u"d", u"z"}},
       false},
      // Sorting is a modification, as the typing is.
      {"undo the sort past the save", Undo(), {{u"d", u"z"}, {u"b", u"y"}, {u"a", u"x"}}, true},
      {"undo the typing past the save", Undo(), Opened, true},
  });
  // Opening a file forgets the history.
  form.ToggleMode();
  // The form is back in view mode. The changes are discarded and the same file is opened again,
  // which clears the history, so the undo after it changes nothing.
  platform.SaveAnswers.push_back(TSaveAnswer::DontSave);
  platform.DialogAnswers.push_back(dir.Path("words.txt"));
  form.StatusBarPanelClick(PanelOpen);
  form.ToggleMode();
  form.Undo();
  EXPECT_EQ(DataCells(form.Grid), Opened);
  EXPECT_FALSE(form.Grid.FGridModified);
}

}  // namespace
}  // namespace app
