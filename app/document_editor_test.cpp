// The history of changes on its own: undo and redo restore the document
// exactly, the modified flag follows the saved state, memory stays bounded.
#include "app/document_editor.h"

#include <gtest/gtest.h>

#include <numeric>

#include "core/row_sort.h"
#include "core/testing/grid_cells.h"

namespace app {
namespace {

using core::testing::DataCells;
using core::testing::Fill;
using core::testing::TCells;

class DocumentEditorTest : public ::testing::Test {
 protected:
  DocumentEditorTest() {
    grid.SetRowCount(4);
    grid.SetColCount(3);
    Fill(grid, {{u"a1", u"a2"}, {u"b1", u"b2"}, {u"c1", u"c2"}});
  }

  core::Grid grid;
  TDocumentEditor editor{grid};
};

// Every kind of change, undone and redone through the whole history: each
// state comes back exactly, cell objects and row heights included.
TEST_F(DocumentEditorTest, UndoAndRedoWalkTheWholeHistory) {
  auto object = std::make_shared<core::TCellObject>();
  grid.SetCellObject(2, 2, object);
  grid.SetRowHeight(2, 40);
  std::vector<TCells> states{DataCells(grid)};
  auto done = [&] { states.push_back(DataCells(grid)); };

  editor.SetCells(1, 1, {{u"x"}});
  done();
  editor.SetCells(2, 3, {{u"p", u"beyond the edge"}, {u"below the last row"}});
  done();
  editor.ClearCells({1, 1, 2, 1});
  done();
  editor.RemoveRows(2, 1);
  done();
  editor.InsertRows(1, 2);
  done();
  editor.AppendRow();
  done();
  editor.MoveColumn(2, 1);
  done();
  std::vector<int32_t> order{0, 5, 4, 3, 2, 1};
  core::MoveRows(grid, order);
  editor.RecordSort(order);
  done();

  EXPECT_EQ(states[2][2], (std::vector<std::u16string>{u"c1", u"p"}));
  for (size_t k = states.size() - 1; k > 0; --k) {
    ASSERT_TRUE(editor.Undo()) << k;
    EXPECT_EQ(DataCells(grid), states[k - 1]) << k;
  }
  EXPECT_FALSE(editor.CanUndo());
  EXPECT_EQ(grid.CellObject(2, 2), object);
  EXPECT_EQ(grid.RowHeight(2), 40);
  for (size_t k = 1; k < states.size(); ++k) {
    ASSERT_TRUE(editor.Redo()) << k;
    EXPECT_EQ(DataCells(grid), states[k]) << k;
  }
  EXPECT_FALSE(editor.CanRedo());
}

TEST_F(DocumentEditorTest, WritingTheSameTextIsNoChange) {
  EXPECT_FALSE(editor.SetCells(1, 1, {{u"a1", u"a2"}}));
  EXPECT_FALSE(editor.SetCells(1, 9, {{u"outside"}}));
  EXPECT_TRUE(editor.ClearCells({1, 3, 2, 3}));
  EXPECT_FALSE(editor.ClearCells({1, 3, 2, 3}));
  EXPECT_TRUE(grid.FGridModified);
  editor.Undo();
  EXPECT_FALSE(editor.CanUndo());
  EXPECT_FALSE(grid.FGridModified);
}

// The flag is set exactly while a modifying change separates the document
// from its saved state; appends never set it, column moves and sorts do.
TEST_F(DocumentEditorTest, ModifiedFlagFollowsTheSavedState) {
  struct TStepCase {
    const char* Name;
    std::function<void()> Do;
    bool Modified;
  };
  const std::vector<TStepCase> steps{
      {"append", [&] { editor.AppendRow(); }, false},
      {"move column", [&] { editor.MoveColumn(1, 2); }, true},
      {"undo the move", [&] { editor.Undo(); }, false},
      {"sort", [&] {
         const std::vector<int32_t> order{0, 3, 2, 1, 4};
         core::MoveRows(grid, order);
         editor.RecordSort(order);
       }, true},
      {"undo the sort", [&] { editor.Undo(); }, false},
      {"edit", [&] { editor.SetCells(1, 1, {{u"new"}}); }, true},
      {"undo the edit", [&] { editor.Undo(); }, false},
      {"redo the edit", [&] { editor.Redo(); }, true},
      {"save", [&] { editor.MarkSaved(); }, false},
      {"undo past the save", [&] { editor.Undo(); }, true},
      {"back to the save", [&] { editor.Redo(); }, false},
      {"undo twice", [&] { editor.Undo(), editor.Undo(); }, true},
      // A new change ends the branch that held the saved state.
      {"another edit", [&] { editor.SetCells(2, 2, {{u"other"}}); }, true},
      {"undo it", [&] { editor.Undo(); }, true},
  };
  for (const TStepCase& step : steps) {
    step.Do();
    EXPECT_EQ(grid.FGridModified, step.Modified) << step.Name;
  }
}

TEST_F(DocumentEditorTest, TrimsAreUndoneWithTheChangeBeforeThem) {
  editor.AppendRow();
  editor.AppendRow();
  editor.SetCells(1, 5, {{u"last"}});
  editor.SetCells(1, 5, {{u""}});
  editor.TrimRows();
  editor.TrimCols();
  EXPECT_EQ(grid.RowCount(), 4);
  EXPECT_EQ(grid.ColCount(), 3);
  // One undo brings the trimmed rows and the cleared text back.
  editor.Undo();
  EXPECT_EQ(grid.RowCount(), 6);
  EXPECT_EQ(grid.Cell(1, 5), u"last");
  editor.Redo();
  EXPECT_EQ(grid.RowCount(), 4);
  EXPECT_FALSE(editor.CanRedo());
  editor.Undo();
  editor.Undo();
  editor.Undo();
  editor.Undo();
  EXPECT_EQ(grid.RowCount(), 4);
  EXPECT_FALSE(editor.CanUndo());
}

TEST_F(DocumentEditorTest, GroupUndoesAsOne) {
  editor.BeginGroup();
  editor.InsertRows(1, 1);
  editor.RemoveRows(2, 3);
  editor.EndGroup();
  EXPECT_EQ(DataCells(grid), (TCells{{u"", u""}}));
  editor.Undo();
  EXPECT_EQ(DataCells(grid), (TCells{{u"a1", u"a2"}, {u"b1", u"b2"}, {u"c1", u"c2"}}));
  EXPECT_FALSE(editor.CanUndo());
}

TEST(DocumentEditorMemory, OldestChangesGoFirstAndATooLargeOneIsNotRecorded) {
  core::Grid grid(3, 101);
  TDocumentEditor editor(grid, 4096);
  const std::u16string text(200, u'x');  // about 450 bytes a cell edit
  for (int r = 1; r <= 40; ++r) editor.SetCells(1, r, {{text}});
  EXPECT_LE(editor.MemoryUsed(), 4096u);
  int undone = 0;
  while (editor.Undo()) ++undone;
  EXPECT_GT(undone, 3);
  EXPECT_LT(undone, 40);
  EXPECT_EQ(grid.Cell(1, 1), text);  // forgotten: stays
  EXPECT_TRUE(grid.FGridModified);   // the saved state is out of reach

  editor.MarkSaved();
  editor.SetCells(1, 1, {{std::u16string(5000, u'y')}});
  EXPECT_FALSE(editor.CanUndo());
  EXPECT_TRUE(grid.FGridModified);
  EXPECT_EQ(editor.MemoryUsed(), 0u);
}

// A sort of a million rows costs four bytes a row, not a copy of the grid.
TEST(DocumentEditorMemory, SortIsRecordedAsTheOrderOfItsRows) {
  const int rows = 1'000'000;
  core::Grid grid(3, rows + 1);
  for (int r = 1; r <= rows; ++r) grid.SetCell(1, r, r % 2 ? u"odd row text" : u"even");
  TDocumentEditor editor(grid);
  std::vector<int32_t> order(rows + 1);
  std::iota(order.begin(), order.end(), 0);
  std::reverse(order.begin() + 1, order.end());
  core::MoveRows(grid, order);
  editor.RecordSort(order);
  EXPECT_LT(editor.MemoryUsed(), size_t(rows) * 4 + 1024);
  editor.Undo();
  EXPECT_EQ(grid.Cell(1, 1), u"odd row text");
  EXPECT_EQ(grid.Cell(1, rows), u"even");
  EXPECT_FALSE(grid.FGridModified);
}

// Merged areas and pictures come back with the rows and columns undo restores,
// spans that the changes lengthened or shortened included.
TEST(DocumentEditorMerges, UndoAndRedoRestoreAreasAndPictures) {
  core::Grid grid(5, 10);
  Fill(grid, {{u"f"}, {u"e"}, {u"d"}, {u"c"}, {u"b"}, {u"a"}});
  auto picture = std::make_shared<core::TCellObject>();
  picture->PictureFormat = "png";
  grid.SetCellObject(2, 2, picture);
  grid.MergeCells(2, 2, 2, 3);  // the picture over B2:C4
  grid.MergeCells(1, 5, 4, 4);  // A5:D8, beyond the used rows and columns
  TDocumentEditor editor(grid);
  using TState = std::pair<TCells, std::vector<core::TGridRect>>;
  std::vector<TState> states;
  auto done = [&] { states.emplace_back(DataCells(grid), grid.MergedAreas()); };
  done();

  editor.RemoveRows(3, 1);  // shortens B2, moves A5 up
  done();
  editor.InsertRows(3, 2);  // lengthens B2, moves A4 down
  done();
  editor.AppendRow();
  done();
  editor.MoveColumn(1, 3);
  done();
  std::vector<int32_t> order{0, 6, 5, 4, 3, 2, 1, 7, 8, 9, 10, 11};
  core::MoveRows(grid, order);
  editor.RecordSort(order);
  done();
  editor.RemoveRows(5, 1);  // the picture's base row
  done();
  editor.SetCells(1, 1, {{u"z"}});
  editor.TrimRows();
  editor.TrimCols();
  done();
  EXPECT_EQ(states[1].second, (std::vector<core::TGridRect>{{2, 2, 3, 3}, {1, 4, 4, 7}}));
  EXPECT_EQ(states[2].second, (std::vector<core::TGridRect>{{2, 2, 3, 5}, {1, 6, 4, 9}}));

  for (size_t k = states.size() - 1; k > 0; --k) {
    ASSERT_TRUE(editor.Undo()) << k;
    EXPECT_EQ(TState(DataCells(grid), grid.MergedAreas()), states[k - 1]) << k;
  }
  EXPECT_EQ(grid.CellObject(2, 2)->PictureFormat, "png");
  for (size_t k = 1; k < states.size(); ++k) {
    ASSERT_TRUE(editor.Redo()) << k;
    EXPECT_EQ(TState(DataCells(grid), grid.MergedAreas()), states[k]) << k;
  }
}

}  // namespace
}  // namespace app
