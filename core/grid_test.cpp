#include "core/grid.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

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

// The grid against a plain model (a vector of rows of strings) under random
// edits, enough of them that the text arena and the cell list are compacted
// several times: every cell, height and object must read back as the model has it.
TEST(Grid, MatchesAPlainModelThroughEditsAndCompaction) {
  struct TModelRow {
    std::vector<std::u16string> Texts;
    std::vector<std::shared_ptr<TCellObject>> Objects;
    int Height = Grid::DefaultRowHeight;
  };
  std::mt19937 rng(7);
  auto pick = [&](int n) { return static_cast<int>(rng() % n); };
  auto randomText = [&] {
    const int length = pick(4) == 0 ? 8000 : pick(12);  // now and then a long one
    std::u16string text(length, u'a');
    for (char16_t& ch : text)
      ch = pick(3) ? char16_t(u'a' + pick(26)) : char16_t(0x3042 + pick(80));
    return text;
  };
  int cols = 5;
  std::vector<TModelRow> model(40);
  auto resizeModel = [&] {
    for (TModelRow& row : model) {
      row.Texts.resize(cols);
      row.Objects.resize(cols);
    }
  };
  resizeModel();
  Grid g(cols, static_cast<int>(model.size()));
  auto check = [&](int step) {
    ASSERT_EQ(g.RowCount(), static_cast<int>(model.size())) << step;
    ASSERT_EQ(g.ColCount(), cols) << step;
    for (int r = 0; r < g.RowCount(); ++r) {
      for (int c = 0; c < cols; ++c) {
        ASSERT_EQ(g.Cell(c, r), model[r].Texts[c]) << "step " << step << " cell " << c << "," << r;
        ASSERT_EQ(g.CellObject(c, r), model[r].Objects[c]) << step;
      }
      ASSERT_EQ(g.RowHeight(r), model[r].Height) << step;
    }
  };
  for (int step = 0; step < 20000; ++step) {
    const int rows = static_cast<int>(model.size());
    switch (pick(20)) {
      case 0: {  // rows
        const int count = pick(60);
        model.resize(count);
        cols = std::max(cols, 0);
        resizeModel();
        g.SetRowCount(count);
        break;
      }
      case 1: {  // columns
        cols = pick(9);
        resizeModel();
        g.SetColCount(cols);
        break;
      }
      case 2:
        if (rows > 0) {
          const int at = pick(rows + 1), n = pick(4);
          TModelRow fresh;
          fresh.Texts.resize(cols);
          fresh.Objects.resize(cols);
          model.insert(model.begin() + at, n, fresh);
          g.InsertRows(at, n);
        }
        break;
      case 3:
        if (rows > 0) {
          const int at = pick(rows), n = pick(rows - at + 1);
          model.erase(model.begin() + at, model.begin() + at + n);
          g.RemoveRows(at, n);
        }
        break;
      case 4:
        if (rows > 1) {
          const int a = pick(rows), b = pick(rows);
          std::swap(model[a], model[b]);
          g.SwapRows(a, b);
        }
        break;
      case 5:
        if (cols > 2) {
          const int from = 1 + pick(cols - 1), to = 1 + pick(cols - 1);
          for (TModelRow& row : model) {
            auto move = [&](auto& v) {
              auto item = v[from];
              v.erase(v.begin() + from);
              v.insert(v.begin() + to, item);
            };
            move(row.Texts);
            move(row.Objects);
          }
          g.MoveColumn(from, to);
        }
        break;
      case 6:
        if (rows > 0 && cols > 0) {
          const int r = pick(rows), c = pick(cols);
          auto object = pick(2) ? std::make_shared<TCellObject>() : nullptr;
          model[r].Objects[c] = object;
          g.SetCellObject(c, r, object);
        }
        break;
      case 7:
        if (rows > 0) {
          const int r = pick(rows), h = pick(2) ? Grid::DefaultRowHeight : 10 + pick(40);
          model[r].Height = h;
          g.SetRowHeight(r, h);
        }
        break;
      case 8:
        if (cols > 0) {
          for (int r = 1; r < rows; ++r) {
            const std::string n = std::to_string(r);
            model[r].Texts[0] = std::u16string(n.begin(), n.end());
          }
          g.RenumberRows();
        }
        break;
      case 9:
        if (pick(1000) == 0) {
          for (TModelRow& row : model) {
            row = TModelRow{std::vector<std::u16string>(cols), {}, row.Height};
            row.Objects.resize(cols);
          }
          g.Clear();
        }
        break;
      case 10:
        if (rows > 0 && cols > 0) {  // a cell's text copied from another cell
          const int r = pick(rows), c = pick(cols), r2 = pick(rows), c2 = pick(cols);
          model[r].Texts[c] = model[r2].Texts[c2];
          g.SetCell(c, r, g.Cell(c2, r2));
        }
        break;
      default:
        if (rows > 0 && cols > 0) {
          const int r = pick(rows), c = pick(cols);
          const std::u16string text = pick(4) ? randomText() : u"";
          model[r].Texts[c] = text;
          g.SetCell(c, r, text);
        }
    }
    if (step % 97 == 0) check(step);
    if (HasFatalFailure()) return;
  }
  check(-1);
}

TEST(Grid, RowNumbersAcrossTheirBlocks) {
  Grid g(2, 3000);
  g.RenumberRows();
  for (int r : {1, 9, 10, 1023, 1024, 1025, 2047, 2999}) {
    const std::string n = std::to_string(r);
    EXPECT_EQ(g.Cell(0, r), std::u16string(n.begin(), n.end()));
  }
  g.SwapRows(1, 2999);
  EXPECT_EQ(g.Cell(0, 1), u"2999");  // numbers travel with their rows until renumbered
  EXPECT_EQ(g.Cell(0, 0), u"");
}

}  // namespace
}  // namespace core
