#include "core/grid.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/row_sort.h"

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

TEST(Grid, PicturesAndMergedAreasAreUsed) {
  // A picture in an otherwise empty cell is content: trimming before a save
  // must keep it, and the whole merged area it is drawn into; so must it
  // keep every merged area whole, also one over empty cells.
  Grid g;
  g.SetCell(1, 1, u"a");
  auto picture = std::make_shared<TCellObject>();
  picture->PictureFormat = "png";
  picture->PictureData = {1};
  g.SetCellObject(4, 2, picture);
  g.MergeCells(4, 2, 2, 3);
  auto font = std::make_shared<TCellObject>();
  font->Bold = true;
  g.SetCellObject(9, 9, font);  // display properties alone are no content
  EXPECT_EQ(g.UsedRowCount(), 4);
  EXPECT_EQ(g.UsedColCount(), 5);
  g.MergeCells(1, 1, 7, 1);  // a text's area reaching over empty columns
  g.MergeCells(2, 6, 1, 2);  // an area of empty cells
  EXPECT_EQ(g.UsedRowCount(), 7);
  EXPECT_EQ(g.UsedColCount(), 7);
  g.TrimRows();
  g.TrimCols();
  EXPECT_EQ(g.MergedArea(1, 1), (TGridRect{1, 1, 7, 1}));
  EXPECT_EQ(g.MergedArea(2, 6), (TGridRect{2, 6, 2, 7}));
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
  int defaultHeight = Grid::StandardRowHeight;  // what new rows get
  struct TModelRow {
    std::vector<std::u16string> Texts;
    std::vector<std::shared_ptr<TCellObject>> Objects;
    int Height;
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
  std::vector<TModelRow> model(40, TModelRow{{}, {}, defaultHeight});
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
        model.resize(count, TModelRow{{}, {}, defaultHeight});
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
          TModelRow fresh{{}, {}, defaultHeight};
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
          const int r = pick(rows), h = pick(2) ? defaultHeight : 10 + pick(40);
          model[r].Height = h;
          g.SetRowHeight(r, h);
        }
        if (pick(100) == 0) {  // a workbook's default height: every row takes it
          defaultHeight = 10 + pick(40);
          for (TModelRow& row : model) row.Height = defaultHeight;
          g.SetDefaultRowHeight(defaultHeight);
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

// ---- Merged areas ------------------------------------------------------------

using TAreas = std::vector<TGridRect>;

TEST(GridMerge, AnAreaIsFoundFromEveryCellItCovers) {
  Grid g(6, 6);
  EXPECT_EQ(g.MergedArea(2, 2), (TGridRect{2, 2, 2, 2}));
  g.MergeCells(2, 2, 2, 3);
  for (int r = 0; r < 7; ++r)
    for (int c = 0; c < 7; ++c) {
      const bool inside = c >= 2 && c <= 3 && r >= 2 && r <= 4;
      const TGridRect want = inside ? TGridRect{2, 2, 3, 4} : TGridRect{c, r, c, r};
      EXPECT_EQ(g.MergedArea(c, r), want) << c << "," << r;
    }
  EXPECT_EQ(g.CellObject(2, 2)->MergeCols, 2);
  EXPECT_EQ(g.CellObject(2, 2)->MergeRows, 3);
  EXPECT_EQ(g.MergeBaseCount(), 1);
}

TEST(GridMerge, MergingClipsToTheGridAndTheLastMergeWins) {
  struct Case {
    const char* what;
    std::vector<TGridRect> merges;  // Left, Top, column count, row count
    TAreas want;
  };
  const Case cases[] = {
      {"clipped at the edges", {{4, 4, 9, 9}}, {{4, 4, 5, 5}}},
      {"1 x 1 removes", {{2, 2, 2, 2}, {2, 2, 1, 1}}, {}},
      {"counts below 1 remove", {{2, 2, 2, 2}, {2, 2, 0, -3}}, {}},
      {"a later area over an earlier base", {{2, 2, 2, 2}, {1, 1, 2, 2}}, {{1, 1, 2, 2}}},
      {"a later base inside an earlier area", {{1, 1, 3, 3}, {3, 3, 2, 1}}, {{3, 3, 4, 3}}},
      {"apart, both stay", {{1, 1, 2, 1}, {1, 2, 2, 1}}, {{1, 1, 2, 1}, {1, 2, 2, 2}}},
      {"a base merged again", {{1, 1, 2, 2}, {1, 1, 3, 1}}, {{1, 1, 3, 1}}},
  };
  for (const Case& c : cases) {
    Grid g(6, 6);
    for (const TGridRect& m : c.merges) g.MergeCells(m.Left, m.Top, m.Right, m.Bottom);
    EXPECT_EQ(g.MergedAreas(), c.want) << c.what;
    EXPECT_EQ(g.MergeBaseCount(), static_cast<int>(c.want.size())) << c.what;
  }
  Grid g(6, 6);
  EXPECT_THROW(g.MergeCells(0, 1, 2, 2), std::out_of_range);  // the headers never merge
  EXPECT_THROW(g.MergeCells(1, 6, 1, 1), std::out_of_range);
}

TEST(GridMerge, AreasAddedAtOnceMatchOneByOneWhereTheyDoNotOverlap) {
  std::vector<TGridRect> areas;
  Grid one(60, 600);
  for (int r = 1; r + 2 < 600; r += 3)
    for (int c = 1; c + 2 < 60; c += 4) {
      areas.push_back({c, r, c + 1 + (r % 2), r + 1});
      one.MergeCells(c, r, 2 + (r % 2), 2);
    }
  Grid many(60, 600);
  many.AddMergedAreas(areas);
  EXPECT_EQ(many.MergedAreas(), one.MergedAreas());
  EXPECT_EQ(many.MergeBaseCount(), one.MergeBaseCount());

  // Overlapping and outlying areas still give areas inside the grid that
  // overlap none other, every base visible.
  Grid g(6, 6);
  g.AddMergedAreas(std::vector<TGridRect>{{1, 1, 3, 3}, {2, 2, 9, 9}, {0, 1, 2, 2}, {3, 6, 4, 7}});
  EXPECT_EQ(g.MergedAreas(), (TAreas{{1, 1, 3, 1}, {2, 2, 5, 5}}));
}

// A span change sets a copy: an object the undo history holds keeps its span,
// and the picture stays with the cell.
TEST(GridMerge, MergingKeepsThePictureAndLeavesTheOldObjectAlone) {
  Grid g(4, 4);
  auto picture = std::make_shared<TCellObject>();
  picture->PictureFormat = "png";
  picture->PictureData = {1, 2, 3};
  g.SetCellObject(1, 1, picture);
  g.MergeCells(1, 1, 2, 2);
  EXPECT_EQ(g.CellObject(1, 1)->PictureData, picture->PictureData);
  EXPECT_EQ(picture->MergeCols, 1);
  g.RemoveRows(2, 1);
  EXPECT_EQ(g.MergedArea(1, 1), (TGridRect{1, 1, 2, 1}));
  g.SetCellObject(1, 1, picture);  // what undo does: the old object, its old span
  EXPECT_EQ(g.MergeBaseCount(), 0);
  EXPECT_EQ(g.MergedAreas(), TAreas{});
}

// A stored reading travels with its row, survives the same text written
// again, and goes when the text changes; the object the undo history holds is
// never changed.
TEST(Grid, StoredReadingStaysWithItsTextOnly) {
  Grid g(3, 4);
  g.SetCell(1, 1, u"東京");
  g.SetCell(1, 2, u"大阪");
  EXPECT_EQ(g.StoredReading(1, 1), u"");
  EXPECT_EQ(g.CellObject(1, 1), nullptr);  // no reading, no object
  g.SetStoredReading(1, 1, u"トウキョウ");
  const std::shared_ptr<TCellObject> held = g.CellObject(1, 1);
  g.SwapRows(1, 2);
  EXPECT_EQ(g.StoredReading(1, 2), u"トウキョウ");
  EXPECT_EQ(g.StoredReading(1, 1), u"");
  g.SetCell(1, 2, u"東京");
  EXPECT_EQ(g.StoredReading(1, 2), u"トウキョウ");
  g.SetCell(1, 2, u"京都");
  EXPECT_EQ(g.StoredReading(1, 2), u"");
  EXPECT_EQ(held->Reading, u"トウキョウ");
  g.SetCellObject(1, 2, held);  // what undo does after restoring the text
  EXPECT_EQ(g.StoredReading(1, 2), u"トウキョウ");
  g.SetCell(2, 2, u"x");  // another cell of the row keeps it
  EXPECT_EQ(g.StoredReading(1, 2), u"トウキョウ");
}

// One area, B2:C4 of a 7-row grid, through each row change.
TEST(GridMerge, RowChangesMoveLengthenShortenAndRemoveAreas) {
  struct Case {
    const char* what;
    std::function<void(Grid&)> change;
    TAreas want;
  };
  const Case cases[] = {
      {"insert inside", [](Grid& g) { g.InsertRows(3, 2); }, {{2, 2, 3, 6}}},
      {"insert at the last row", [](Grid& g) { g.InsertRows(4, 1); }, {{2, 2, 3, 5}}},
      {"insert below", [](Grid& g) { g.InsertRows(5, 1); }, {{2, 2, 3, 4}}},
      {"insert at the base moves it", [](Grid& g) { g.InsertRows(2, 1); }, {{2, 3, 3, 5}}},
      {"insert above moves it", [](Grid& g) { g.InsertRows(1, 2); }, {{2, 4, 3, 6}}},
      {"append", [](Grid& g) { g.InsertRows(8, 3); }, {{2, 2, 3, 4}}},
      {"remove inside", [](Grid& g) { g.RemoveRows(3, 1); }, {{2, 2, 3, 3}}},
      {"remove all but the base row", [](Grid& g) { g.RemoveRows(3, 2); }, {{2, 2, 3, 2}}},
      {"remove across the bottom", [](Grid& g) { g.RemoveRows(4, 3); }, {{2, 2, 3, 3}}},
      {"remove the base", [](Grid& g) { g.RemoveRows(2, 1); }, {}},
      {"remove above", [](Grid& g) { g.RemoveRows(1, 1); }, {{2, 1, 3, 3}}},
      {"fewer rows", [](Grid& g) { g.SetRowCount(4); }, {{2, 2, 3, 3}}},
      {"fewer rows and more again",
       [](Grid& g) {
         g.SetRowCount(4);
         g.SetRowCount(8);
       },
       {{2, 2, 3, 3}}},
      {"fewer columns", [](Grid& g) { g.SetColCount(3); }, {{2, 2, 2, 4}}},
      {"fewer columns and more again",
       [](Grid& g) {
         g.SetColCount(3);
         g.SetColCount(5);
       },
       {{2, 2, 2, 4}}},
      {"no column left beside the base", [](Grid& g) { g.SetColCount(2); }, {}},
      {"the base's column moves", [](Grid& g) { g.MoveColumn(2, 4); }, {{4, 2, 4, 4}}},
      {"a column moves under the area", [](Grid& g) { g.MoveColumn(4, 1); }, {{3, 2, 4, 4}}},
      {"swap the base down", [](Grid& g) { g.SwapRows(2, 6); }, {{2, 6, 3, 7}}},
      {"clear", [](Grid& g) { g.Clear(); }, {}},
  };
  for (const Case& c : cases) {
    Grid g(5, 8);
    g.MergeCells(2, 2, 2, 3);
    c.change(g);
    EXPECT_EQ(g.MergedAreas(), c.want) << c.what;
    for (const TGridRect& a : c.want) EXPECT_EQ(g.MergedArea(a.Right, a.Bottom), a) << c.what;
  }
}

// Rows sorted by column 1: each area goes with its base row; an area that
// would reach a base below stops above it, one that would leave the grid is
// cut at its last row. The spans asked for stay, so putting the rows back
// (as undo does) brings the areas back.
TEST(GridMerge, SortCarriesAreasWithTheirBaseRows) {
  Grid g(4, 7);
  const std::u16string keys[] = {u"f", u"b", u"e", u"a", u"d", u"c"};
  for (int r = 1; r <= 6; ++r) g.SetCell(1, r, keys[r - 1]);
  g.MergeCells(2, 1, 2, 2);  // "f": B1:C2
  g.MergeCells(2, 3, 1, 3);  // "e": B3:B5
  g.MergeCells(3, 4, 1, 2);  // "a": C4:C5
  const TAreas before = g.MergedAreas();
  const std::vector<int32_t> order = Sort(g, 1, TSortDirection::Ascending);
  EXPECT_EQ(g.Cell(1, 1), u"a");
  EXPECT_EQ(g.Cell(1, 5), u"e");
  EXPECT_EQ(g.Cell(1, 6), u"f");
  // "a" C1:C2. "e" B5 asks for B5:B7 but f's base is B6: one cell, no area.
  // "f" B6 asks for B6:C7, the grid ends at row 6.
  EXPECT_EQ(g.MergedAreas(), (TAreas{{3, 1, 3, 2}, {2, 6, 3, 6}}));
  Sort(g, 1, TSortDirection::Descending);  // f e d c b a
  // "f" B1 stops above e's base B2; "e" B2:B4; "a" C6 asks for C6:C7: one cell.
  EXPECT_EQ(g.MergedAreas(), (TAreas{{2, 1, 3, 1}, {2, 2, 2, 4}}));
  Sort(g, 1, TSortDirection::Ascending);
  std::vector<int32_t> back(order.size());
  for (size_t at = 0; at < order.size(); ++at) back[order[at]] = static_cast<int32_t>(at);
  MoveRows(g, back);
  EXPECT_EQ(g.Cell(1, 1), u"f");
  EXPECT_EQ(g.MergedAreas(), before);
}

// Random merges and row and column changes: whatever they do, the areas stay
// in the data area, never overlap, never hide a base cell, and MergedArea finds
// for every cell what a plain scan of the areas finds.
TEST(GridMerge, AreasStaySoundThroughRandomChanges) {
  std::mt19937 rng(11);
  auto pick = [&](int n) { return n > 0 ? static_cast<int>(rng() % n) : 0; };
  Grid g(8, 30);
  for (int step = 0; step < 3000; ++step) {
    const int rows = g.RowCount(), cols = g.ColCount();
    switch (pick(9)) {
      case 0:
        g.InsertRows(pick(rows + 1), pick(3));
        break;
      case 1:
        if (rows > 1) {
          const int at = 1 + pick(rows - 1);
          g.RemoveRows(at, std::min(pick(3), rows - at));
        }
        break;
      case 2:
        if (rows > 2) g.SwapRows(1 + pick(rows - 1), 1 + pick(rows - 1));
        break;
      case 3:
        if (cols > 1) g.MoveColumn(1 + pick(cols - 1), 1 + pick(cols - 1));
        break;
      case 4:
        g.SetRowCount(2 + pick(40));
        break;
      case 5:
        g.SetColCount(2 + pick(9));
        break;
      default:
        if (cols > 1 && rows > 1)
          g.MergeCells(1 + pick(cols - 1), 1 + pick(rows - 1), 1 + pick(4), 1 + pick(6));
    }
    std::vector<int> owner(g.RowCount() * g.ColCount(), -1);
    const TAreas& areas = g.MergedAreas();
    for (int k = 0; k < static_cast<int>(areas.size()); ++k) {
      const TGridRect& a = areas[k];
      ASSERT_TRUE(a.Left >= 1 && a.Top >= 1 && a.Right < g.ColCount() && a.Bottom < g.RowCount() &&
                  a.Left <= a.Right && a.Top <= a.Bottom && (a.Left < a.Right || a.Top < a.Bottom))
          << step;
      for (int r = a.Top; r <= a.Bottom; ++r)
        for (int c = a.Left; c <= a.Right; ++c) {
          ASSERT_EQ(owner[r * g.ColCount() + c], -1) << "overlap at step " << step;
          owner[r * g.ColCount() + c] = k;
        }
    }
    int bases = 0;
    for (int r = 0; r < g.RowCount(); ++r)
      for (int c = 0; c < g.ColCount(); ++c) {
        const int k = owner[r * g.ColCount() + c];
        const TGridRect want = k < 0 ? TGridRect{c, r, c, r} : areas[k];
        ASSERT_EQ(g.MergedArea(c, r), want) << step;
        auto o = g.CellObject(c, r);
        if (o && (o->MergeCols > 1 || o->MergeRows > 1)) {
          ++bases;
          ASSERT_TRUE(k < 0 || (areas[k].Left == c && areas[k].Top == r)) << "hidden base " << step;
        }
      }
    ASSERT_EQ(g.MergeBaseCount(), bases) << step;
  }
}

}  // namespace
}  // namespace core
