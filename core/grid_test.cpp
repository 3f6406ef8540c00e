#include "core/grid.h"

#include <gtest/gtest.h>

namespace core {
namespace {

TEST(Grid, StartsAsTheWindowCreatesIt) {
  Grid g;
  EXPECT_EQ(g.RowCount(), 101);
  EXPECT_EQ(g.ColCount(), 101);
  EXPECT_EQ(g.ColWidth(0), 45);
  EXPECT_EQ(g.ColWidth(1), 64);
  EXPECT_EQ(g.RowHeight(100), 22);
  EXPECT_FALSE(g.FGridModified);
  EXPECT_EQ(g.Cell(5, 5), u"");
}

TEST(Grid, UsedExtentAndTrim) {
  struct Case {
    std::vector<std::tuple<int, int, std::u16string>> cells;  // col, row, text
    int usedRows, usedCols;
  };
  const Case cases[] = {
      {{}, 0, 0},
      {{{1, 1, u"a"}, {3, 5, u"b"}}, 5, 3},
      {{{2, 3, u"   "}}, 3, 2},              // blanks make a cell used
      {{{0, 9, u"9"}, {9, 0, u"9"}}, 0, 0},  // headers never count
  };
  for (const Case& c : cases) {
    Grid g;
    for (auto& [col, row, text] : c.cells) g.SetCell(col, row, text);
    EXPECT_EQ(g.UsedRowCount(), c.usedRows);
    EXPECT_EQ(g.UsedColCount(), c.usedCols);
    g.TrimRows();
    g.TrimCols();
    EXPECT_EQ(g.RowCount(), c.usedRows ? c.usedRows + 1 : 101);
    EXPECT_EQ(g.ColCount(), c.usedCols ? c.usedCols + 1 : 101);
  }
}

TEST(Grid, RenumberNeverWritesTheCorner) {
  Grid g(4, 3);
  g.SetCell(0, 1, u"7");
  g.RenumberHeaders();
  EXPECT_EQ(g.Cell(0, 0), u"");
  EXPECT_EQ(g.Cell(0, 1), u"1");
  EXPECT_EQ(g.Cell(0, 2), u"2");
  EXPECT_EQ(g.Cell(3, 0), u"3");
}

TEST(Grid, ShrinkingDropsCellsAndGrowingBringsThemBackEmpty) {
  Grid g(4, 4);
  g.SetCell(3, 3, u"x");
  g.SetColCount(3);
  g.SetRowCount(3);
  g.SetColCount(4);
  g.SetRowCount(4);
  EXPECT_EQ(g.Cell(3, 3), u"");
  EXPECT_THROW(g.SetCell(4, 0, u"x"), std::out_of_range);
}

TEST(Grid, MoveColumnCarriesCellsObjectsAndWidths) {
  Grid g(5, 3);
  for (int c = 1; c < 5; ++c) g.SetCell(c, 1, std::u16string(1, u'a' + c));
  g.SetColWidth(1, 99);
  g.SetCellObject(1, 1, std::make_shared<TCellObject>());
  g.MoveColumn(1, 3);
  EXPECT_EQ(g.Cell(1, 1), u"c");
  EXPECT_EQ(g.Cell(2, 1), u"d");
  EXPECT_EQ(g.Cell(3, 1), u"b");
  EXPECT_EQ(g.ColWidth(3), 99);
  EXPECT_NE(g.CellObject(3, 1), nullptr);
  g.MoveColumn(3, 1);
  EXPECT_EQ(g.Cell(1, 1), u"b");
  EXPECT_EQ(g.Cell(4, 1), u"e");
}

TEST(Grid, ClearKeepsTheCounts) {
  Grid g(3, 3);
  g.SetCell(0, 0, u"x");
  g.SetCell(2, 2, u"y");
  g.Clear();
  EXPECT_EQ(g.Cell(0, 0), u"");
  EXPECT_EQ(g.Cell(2, 2), u"");
  EXPECT_EQ(g.RowCount(), 3);
}

}  // namespace
}  // namespace core
