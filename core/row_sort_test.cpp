#include "core/row_sort.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/testing/adversarial_rows.h"
#include "core/word_count.h"

namespace core {
namespace {

// ---- The reference: a literal transcription of the grid's sort -------------
// Recursive quicksort, a copy of the pivot row, rows exchanged by copying, and
// the comparison recomputing both counts on every call.

// A caller's collation key for a text, for the reading order's text step.
using TKeyOf = std::function<std::string(std::u16string_view)>;

int LiteralCustomCompare(std::u16string_view str1, std::u16string_view str2, TSortFlags f,
                         const TKeyOf& keyOf = nullptr) {
  if (str1.empty() && str2.empty()) return 0;
  if (str2.empty()) return -1;
  if (str1.empty()) return 1;
  if (f.SortByWord == 1) {
    const int w1 = CountWords(str1), w2 = CountWords(str2);
    if (w1 < w2) return f.SortByMany == 1 ? 1 : -1;
    if (w1 > w2) return f.SortByMany == 1 ? -1 : 1;
  }
  if (f.SortByLen == 1) {
    const int l1 = CountChars(str1), l2 = CountChars(str2);
    if (l1 < l2) return f.SortByMany == 1 ? 1 : -1;
    if (l1 > l2) return f.SortByMany == 1 ? -1 : 1;
  }
  int c = keyOf ? keyOf(str1).compare(keyOf(str2)) : 0;
  if (c == 0) c = CompareText(str1, str2);
  if (c < 0) return f.SortByAsc == 1 ? -1 : 1;
  if (c > 0) return f.SortByAsc == 1 ? 1 : -1;
  return 0;
}

struct TRefRow {
  std::vector<std::u16string> Texts;  // every column
  std::vector<std::shared_ptr<TCellObject>> Objects;
  int Height = 0;
};

std::vector<TRefRow> RowsOf(const Grid& g) {
  std::vector<TRefRow> rows(g.RowCount());
  for (int r = 0; r < g.RowCount(); ++r) {
    for (int c = 0; c < g.ColCount(); ++c) {
      rows[r].Texts.push_back(g.CellString(c, r));
      rows[r].Objects.push_back(g.CellObject(c, r));
    }
    rows[r].Height = g.RowHeight(r);
  }
  return rows;
}

class TLiteralSort {
 public:
  TLiteralSort(std::vector<TRefRow>& rows, int sortDir, bool full, TSortFlags flags,
               TKeyOf keyOf = nullptr)
      : rows_(rows), sortDir_(sortDir), full_(full), flags_(flags), keyOf_(std::move(keyOf)) {}

  void QSort(int column) {
    if (rows_.size() >= 2) SortRowRange(column, 1, static_cast<int>(rows_.size()) - 1);
  }

  long Comparisons = 0;  // cell comparisons made

 private:
  void SortRowRange(int c, int L, int R) {
    const int m = (L + R) / 2;
    const TRefRow pivot = rows_[m];
    int i = L, j = R;
    do {
      while (RowCompare(c, pivot, rows_[i]) == sortDir_ && i < R) ++i;
      while (RowCompare(c, rows_[j], pivot) == sortDir_ && j > L) --j;
      if (i <= j) {
        if (i != j && RowCompare(c, rows_[i], rows_[j]) != 0) SortSwapRows(i, j);
        ++i;
        --j;
      }
    } while (i <= j);
    if (L < j) SortRowRange(c, L, j);
    if (i < R) SortRowRange(c, i, R);
  }

  int RowCompare(int c, const TRefRow& a, const TRefRow& b) {
    const int r = CompareCells(c, a, b);
    const int colCount = static_cast<int>(a.Texts.size());
    if (r == 0 && full_ && c <= colCount - 2) return RowCompare(c + 1, a, b);
    return r;
  }

  int CompareCells(int c, const TRefRow& a, const TRefRow& b) {
    ++Comparisons;
    return LiteralCustomCompare(a.Texts[c], b.Texts[c], flags_, keyOf_);
  }

  void SortSwapRows(int i, int j) {
    const std::vector<std::u16string> texts = rows_[i].Texts;
    const std::vector<std::shared_ptr<TCellObject>> objects = rows_[i].Objects;
    rows_[i].Texts = rows_[j].Texts;
    rows_[i].Objects = rows_[j].Objects;
    rows_[j].Texts = texts;
    rows_[j].Objects = objects;
    if (rows_[i].Height != rows_[j].Height) std::swap(rows_[i].Height, rows_[j].Height);
  }

  std::vector<TRefRow>& rows_;
  const int sortDir_;
  const bool full_;
  const TSortFlags flags_;
  const TKeyOf keyOf_;
};

// ---- Helpers ----------------------------------------------------------------

// Sorts on column 1 by the sort commands' comparison under flags: with keys
// as the main window does, the flags passed to the sort and no event bound;
// without, through the grid's events, whose plain handler the engine then
// calls for every comparison.
std::vector<int32_t> SortByFlags(Grid& g, TSortDirection direction, const TSortFlags& flags,
                                 bool keys) {
  g.OnGetFormat = nullptr;
  g.OnCustomCompare = nullptr;
  if (keys) return Sort(g, 1, direction, flags);
  g.OnGetFormat = [](Grid&, int, TSortStyle& style, std::u16string&, std::u16string&) {
    style = TSortStyle::Custom;
  };
  g.OnCustomCompare = [flags](Grid&, std::u16string_view s1, std::u16string_view s2, int& res) {
    res = CompareCellTexts(s1, s2, flags);
  };
  return Sort(g, 1, direction);
}

void ExpectRowsEqual(const Grid& g, const std::vector<TRefRow>& want, const std::string& where) {
  ASSERT_EQ(g.RowCount(), static_cast<int>(want.size())) << where;
  for (int r = 0; r < g.RowCount(); ++r) {
    for (int c = 0; c < g.ColCount(); ++c) {
      ASSERT_EQ(g.Cell(c, r), want[r].Texts[c]) << where << " row " << r << " col " << c;
      ASSERT_EQ(g.CellObject(c, r), want[r].Objects[c]) << where << " row " << r << " col " << c;
    }
    ASSERT_EQ(g.RowHeight(r), want[r].Height) << where << " row " << r;
  }
}

std::vector<std::u16string> Column1(const Grid& g) {
  std::vector<std::u16string> out;
  for (int r = 1; r < g.RowCount(); ++r) out.push_back(g.CellString(1, r));
  return out;
}

// Runs fn on a thread whose stack is only stackBytes large.
void RunWithStack(size_t stackBytes, const std::function<void()>& fn) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, stackBytes), 0);
  pthread_t thread;
  auto body = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, body, const_cast<std::function<void()>*>(&fn)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

// ---- Tests ------------------------------------------------------------------

// Random small tables full of ties: every command and order setting, both
// ways of binding the comparison, both directions and Full on and off must
// give exactly the rows the literal quicksort gives.
TEST(RowSort, MatchesTheLiteralQuicksortOnRandomTables) {
  const std::u16string pool[] = {
      u"",        u"",         u" ",      u"  ",         u"a",           u"A",
      u"b",       u"B",        u"a b",    u"A B",        u"b a",         u"ab",
      u"AB",      u"\u3042",   u"\u30A2", u"漢字",       u"\uFF41",      u"\uFF21",
      u"\"a b\"", u"\"\"",     u"x\"y",   u"\U0001F600", u"a\U0001F600", u"a\u3000b",
      u"\u0301",  u"a \u0301", u"[",      u"_",          u"a\tb c",
  };
  const TSortFlags commands[] = {{1, 1, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}};
  std::mt19937 rng(20240611);
  auto pick = [&](int n) { return static_cast<int>(rng() % n); };
  for (int round = 0; round < 3000; ++round) {
    const int rowCount = 1 + pick(61), colCount = 2 + pick(4);
    Grid g(colCount, rowCount);
    auto marker = std::make_shared<TCellObject>();
    for (int r = 0; r < rowCount; ++r) {
      g.SetCell(0, r, u"r" + std::u16string(1, char16_t(u'0' + r % 64)));
      g.SetRowHeight(r, 22 + r);
      for (int c = 1; c < colCount; ++c) g.SetCell(c, r, pool[pick(std::size(pool))]);
      if (pick(4) == 0) g.SetCellObject(pick(colCount), r, std::make_shared<TCellObject>());
    }
    TSortFlags flags = commands[round % 3];
    flags.SortByMany = round / 3 % 2;
    flags.SortByAsc = round / 6 % 2;
    const bool full = round % 17 != 0;
    const TSortDirection direction =
        round % 13 == 0 ? TSortDirection::Descending : TSortDirection::Ascending;
    const bool keys = round % 2 == 0;

    std::vector<TRefRow> want = RowsOf(g);
    TLiteralSort(want, direction == TSortDirection::Ascending ? 1 : -1, full, flags).QSort(1);

    g.SortSettings.Full = full;
    SortByFlags(g, direction, flags, keys);
    ExpectRowsEqual(g, want, "round " + std::to_string(round));
    if (HasFatalFailure()) return;
  }
}

// Enough rows that the ranking counts and sorts on two threads; few distinct
// texts, so that ties reach the following columns.
TEST(RowSort, MatchesTheLiteralQuicksortOnManyRows) {
  const std::u16string pool[] = {u"",   u"a b",  u"A b",   u"b",       u"\u3042 \u3044", u"ab",
                                 u"aB", u"漢字", u"x y z", u"\"a b\"", u"\U0001F600",    u" "};
  std::mt19937 rng(3);
  const int rowCount = 60'001;
  Grid g(3, rowCount);
  for (int r = 1; r < rowCount; ++r) {
    g.SetCell(0, r, std::u16string(1, char16_t(u'0' + r % 10)));
    for (int c = 1; c < 3; ++c) g.SetCell(c, r, pool[rng() % std::size(pool)]);
  }
  for (const TSortFlags flags :
       {TSortFlags{1, 1, 1, 1}, TSortFlags{0, 1, 0, 1}, TSortFlags{0, 0, 1, 0}}) {
    std::vector<TRefRow> want = RowsOf(g);
    TLiteralSort(want, 1, true, flags).QSort(1);
    SortByFlags(g, TSortDirection::Ascending, flags, true);
    ExpectRowsEqual(g, want,
                    "flags " + std::to_string(flags.SortByWord) + std::to_string(flags.SortByLen));
    if (HasFatalFailure()) return;
  }
}

// Tens of thousands of distinct texts, more than two bytes can rank, the
// shorter ones several times and in both letter cases (which the text order
// reads as one, so rows differ that compare equal), some with a NUL inside,
// in a single column and with a second column that breaks the ties. Its
// quicksort nests a range of about a hundred rows deeper than 2*log2(rows):
// the heapsort fallback must not take over there.
TEST(RowSort, MatchesTheLiteralQuicksortWithManyDistinctTexts) {
  constexpr int kRows = 100'000;
  const std::u16string units(u"aAbB c\u3042\u6F22\0", 9);
  std::mt19937 rng(11);
  auto text = [&] {
    std::u16string t;
    for (int k = 1 + rng() % 6; k > 0; --k) t += units[rng() % units.size()];
    return t + std::u16string(1, char16_t(u'0' + rng() % 10)) +
           std::u16string(1, char16_t(u'0' + rng() % 10));
  };
  for (const int cols : {2, 3}) {
    Grid g(cols, kRows + 1);
    for (int r = 1; r <= kRows; ++r)
      for (int c = 1; c < cols; ++c) g.SetCell(c, r, text());
    for (const TSortFlags flags :
         {TSortFlags{1, 1, 1, 1}, TSortFlags{0, 1, 0, 0}, TSortFlags{0, 0, 1, 0}}) {
      // Rows numbered in column 0, as after reading a file, and rows with a
      // text there: either way the order returned names the row each
      // position came from, which column 0 tells here.
      const bool numbered = flags.SortByLen == 1;
      auto head = [&](int32_t row) {
        const std::string text = (numbered ? "" : "r") + std::to_string(row);
        return std::u16string(text.begin(), text.end());
      };
      if (numbered) g.RenumberRows();
      for (int r = 1; r <= kRows && !numbered; ++r) g.SetCell(0, r, head(r));
      std::vector<TRefRow> want = RowsOf(g);
      TLiteralSort(want, 1, true, flags).QSort(1);
      const std::vector<int32_t> order = SortByFlags(g, TSortDirection::Ascending, flags, true);
      ExpectRowsEqual(g, want, std::to_string(cols) + " columns");
      if (HasFatalFailure()) return;
      ASSERT_EQ(order.size(), size_t(kRows + 1));
      for (int at = 1; at <= kRows; ++at) ASSERT_EQ(g.Cell(0, at), head(order[at])) << at;
    }
  }
}

// A large ordinary table nests deeper than 2*log2(rows) in places; the
// engine must still give exactly the literal quicksort's rows there.
TEST(RowSort, MatchesTheLiteralQuicksortOnALargeRandomTable) {
  constexpr int kRows = 30'000;
  const TSortFlags words{1, 1, 1, 1};
  std::mt19937 rng(7);
  Grid g(4, kRows + 1);
  for (int r = 1; r <= kRows; ++r) {
    g.SetCell(0, r, std::u16string(1, char16_t(u'A' + r % 50)));
    for (int c = 1; c <= 3; ++c) {
      std::u16string text;
      for (int w = rng() % 3; w >= 0; --w) text += u"あアab "[rng() % 5];
      g.SetCell(c, r, text);
    }
  }
  std::vector<TRefRow> want = RowsOf(g);
  TLiteralSort(want, 1, true, words).QSort(1);
  SortByFlags(g, TSortDirection::Ascending, words, true);
  ExpectRowsEqual(g, want, "large");
}

// With a header row, row 1 stays and the rows below it come exactly as the
// literal quicksort puts them when the header row is not there: small tables
// full of ties (rows numbered as a file just read is, or not, which the
// engine reads differently), and enough rows for two threads.
TEST(RowSort, AHeaderRowStaysAndTheRowsBelowSortAsWithoutIt) {
  const std::u16string pool[] = {u"",   u"a b", u"A b",   u"b",     u"\u3042 \u3044", u"ab",
                                 u"aB", u"漢字", u"x y z", u"\"a b\"", u"単語",         u" "};
  const TSortFlags commands[] = {{1, 1, 1, 1}, {0, 1, 0, 1}, {0, 0, 1, 0}};
  std::mt19937 rng(37);
  auto literal = [](const Grid& g, int sortDir, bool full, const TSortFlags& flags) {
    std::vector<TRefRow> all = RowsOf(g);
    std::vector<TRefRow> below{all[0]};
    below.insert(below.end(), all.begin() + 2, all.end());
    TLiteralSort(below, sortDir, full, flags).QSort(1);
    below.insert(below.begin() + 1, all[1]);
    return below;
  };
  for (int round = 0; round < 600; ++round) {
    const int rowCount = round == 0 ? 60'002 : 2 + static_cast<int>(rng() % 40);
    Grid g(3 + static_cast<int>(rng() % 2), rowCount);
    const bool numbered = round % 2 == 0;
    for (int r = 0; r < rowCount; ++r) {
      g.SetCell(0, r, numbered ? std::u16string() : std::u16string(1, char16_t(u'0' + r % 10)));
      for (int c = 1; c < g.ColCount(); ++c) g.SetCell(c, r, pool[rng() % std::size(pool)]);
    }
    if (numbered) g.RenumberRows();
    g.SetCell(1, 1, u"単語");  // would sort among the rows, were it one
    const TSortFlags flags = commands[round % 3];
    const bool full = round % 7 != 0;
    const TSortDirection direction =
        round % 5 == 0 ? TSortDirection::Descending : TSortDirection::Ascending;
    const std::vector<TRefRow> want =
        literal(g, direction == TSortDirection::Ascending ? 1 : -1, full, flags);
    g.SortSettings.Full = full;
    const std::vector<int32_t> order = Sort(g, 1, direction, flags, {}, nullptr, 2);
    ExpectRowsEqual(g, want, "round " + std::to_string(round));
    if (HasFatalFailure()) return;
    if (!order.empty()) {
      EXPECT_EQ(order[1], 1);
    }
  }
}

TEST(RowSort, CommandExamples) {
  struct Case {
    TSortFlags flags;
    std::vector<std::u16string> in, out;
  };
  const Case cases[] = {
      {{1, 1, 1, 1}, {u"b a", u"c", u"a a", u""}, {u"a a", u"b a", u"c", u""}},
      {{1, 1, 0, 1}, {u"b a", u"c", u"a a", u""}, {u"c", u"a a", u"b a", u""}},
      {{1, 1, 1, 1}, {u"", u"  ", u"a"}, {u"a", u"  ", u""}},
      {{0, 0, 1, 0}, {u"a", u"B", u"c"}, {u"c", u"B", u"a"}},
      {{0, 1, 1, 1}, {u"ab", u"abc", u"\U0001F600"}, {u"abc", u"ab", u"\U0001F600"}},
  };
  for (const Case& c : cases) {
    Grid g(2, static_cast<int>(c.in.size()) + 1);
    for (size_t r = 0; r < c.in.size(); ++r) g.SetCell(1, static_cast<int>(r) + 1, c.in[r]);
    SortByFlags(g, TSortDirection::Ascending, c.flags, true);
    EXPECT_EQ(Column1(g), c.out);
  }
}

// A caller's collation: the keys decide before the text order, which breaks
// their ties, in every column the sort reaches, with every command and
// direction, exactly as the literal quicksort comparing the keys each time.
// One key reads texts backwards (few ties), the other only the first unit's
// low byte (many ties, left to the text order).
TEST(RowSort, CollationKeysDecideBeforeTheTextOrder) {
  const std::u16string pool[] = {u"",   u"a",  u"A",  u"b",  u"ab",  u"ba", u"AB", u"b a",
                                 u"か", u"が", u"カ", u"漢", u"a漢", u"😀",  u"ｶ"};
  // Keys read a-z as A-Z, as the sort asks for one key per text so read.
  auto upper = [](char16_t c) -> char16_t { return c >= u'a' && c <= u'z' ? c - 0x20 : c; };
  const TKeyOf keys[] = {
      [&](std::u16string_view t) {
        std::string key;
        for (size_t k = t.size(); k-- > 0;) key += {char(upper(t[k]) >> 8), char(upper(t[k]))};
        return key;
      },
      [&](std::u16string_view t) {
        return t.empty() ? std::string() : std::string(1, char(upper(t[0])));
      },
  };
  const TSortFlags commands[] = {{1, 1, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}};
  std::mt19937 rng(27);
  auto pick = [&](int n) { return static_cast<int>(rng() % n); };
  for (int round = 0; round < 600; ++round) {
    const int rowCount = 1 + pick(40), colCount = 2 + pick(3);
    Grid g(colCount, rowCount);
    for (int r = 1; r < rowCount; ++r)
      for (int c = 1; c < colCount; ++c) g.SetCell(c, r, pool[pick(std::size(pool))]);
    TSortFlags flags = commands[round % 3];
    flags.SortByMany = round / 3 % 2;
    flags.SortByAsc = round / 6 % 2;
    const TKeyOf& keyOf = keys[round / 12 % 2];
    const TSortDirection direction =
        round % 5 == 0 ? TSortDirection::Descending : TSortDirection::Ascending;
    std::vector<TRefRow> want = RowsOf(g);
    TLiteralSort(want, direction == TSortDirection::Ascending ? 1 : -1, true, flags, keyOf)
        .QSort(1);

    int asked = 0;
    const TCollate collate = [&](const Grid& grid, int col, std::span<const uint32_t> rows,
                                 TCollationKeys& out) {
      ++asked;
      for (uint32_t row : rows) out.Add(keyOf(grid.Cell(col, static_cast<int>(row))));
    };
    Sort(g, 1, direction, flags, collate);
    ExpectRowsEqual(g, want, "round " + std::to_string(round));
    if (HasFatalFailure()) return;
    EXPECT_LE(asked, colCount - 1);  // once per column at most
  }
}

// A collation that fails, or gives too few keys, leaves the rows alone.
TEST(RowSort, AFailingCollationLeavesTheRowsAsTheyWere) {
  for (const bool fewer : {false, true}) {
    Grid g(2, 4);
    g.SetCell(1, 1, u"b");
    g.SetCell(1, 2, u"a");
    g.SetCell(1, 3, u"c");
    const TCollate collate = [&](const Grid&, int, std::span<const uint32_t> rows,
                                 TCollationKeys& out) {
      if (!fewer) throw std::runtime_error("no dictionary");
      out.Add("x");
    };
    EXPECT_ANY_THROW(Sort(g, 1, TSortDirection::Ascending, TSortFlags{0, 0, 1, 1}, collate));
    EXPECT_EQ(Column1(g), (std::vector<std::u16string>{u"b", u"a", u"c"}));
  }
}

TEST(RowSort, TiesInColumn1AreBrokenByTheFollowingColumns) {
  const TSortFlags text{0, 0, 1, 1};
  Grid g(4, 5);
  const std::u16string rows[][3] = {
      {u"abc", u"", u"x"}, {u"", u"b", u""}, {u"ABC", u"a", u"z"}, {u"", u"", u"a"}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) g.SetCell(c + 1, r + 1, rows[r][c]);
  SortByFlags(g, TSortDirection::Ascending, text, true);
  // abc/ABC tie on case, column 2 puts the non-empty "a" first; the empty
  // column-1 cells come last, ordered by column 2, fully empty last of all.
  EXPECT_EQ(Column1(g), (std::vector<std::u16string>{u"ABC", u"abc", u"", u""}));
  EXPECT_EQ(g.Cell(2, 3), u"b");
  EXPECT_EQ(g.Cell(3, 4), u"a");
}

TEST(RowSort, WithoutHandlersTheStartingStyleDecides) {
  Grid g(2, 5);
  const std::u16string in[] = {u"b", u"a", u"B", u"_"};
  for (int r = 0; r < 4; ++r) g.SetCell(1, r + 1, in[r]);
  Sort(g, 1, TSortDirection::Ascending);  // code units
  EXPECT_EQ(Column1(g), (std::vector<std::u16string>{u"B", u"_", u"a", u"b"}));
  g.SortSettings.IgnoreCase = true;  // a-z read as A-Z
  Sort(g, 1, TSortDirection::Descending);
  EXPECT_EQ(Column1(g), (std::vector<std::u16string>{u"_", u"B", u"b", u"a"}));
}

TEST(RowSort, WholeRowsMoveAndTheViewStateStays) {
  Grid g(3, 5);
  const std::u16string keys[] = {u"d", u"c", u"b", u"a"};
  std::vector<std::shared_ptr<TCellObject>> pictures;
  g.SetCell(1, 0, u"1");
  for (int r = 1; r <= 4; ++r) {
    g.SetCell(0, r, std::u16string(1, char16_t(u'0' + r)));
    g.SetCell(1, r, keys[r - 1]);
    g.SetCell(2, r, keys[r - 1] + u"2");
    g.SetRowHeight(r, 30 + r);
    pictures.push_back(std::make_shared<TCellObject>());
    g.SetCellObject(2, r, pictures.back());
  }
  g.Col = 2;
  g.RowIndex = 3;
  g.Selection = {1, 2, 2, 4};
  g.FGridModified = false;
  SortByFlags(g, TSortDirection::Ascending, TSortFlags{0, 0, 1, 1}, true);

  EXPECT_EQ(g.Cell(1, 0), u"1");
  EXPECT_EQ(g.RowHeight(0), Grid::StandardRowHeight);
  for (int r = 1; r <= 4; ++r) {  // row "a" was row 4, and so on
    const int was = 5 - r;
    EXPECT_EQ(g.Cell(0, r), std::u16string(1, char16_t(u'0' + was)));
    EXPECT_EQ(g.Cell(2, r), keys[was - 1] + u"2");
    EXPECT_EQ(g.CellObject(2, r), pictures[was - 1]);
    EXPECT_EQ(g.RowHeight(r), 30 + was);
  }
  EXPECT_EQ(g.Col, 2);
  EXPECT_EQ(g.RowIndex, 3);
  EXPECT_EQ(g.Selection, (TGridRect{1, 2, 2, 4}));
  EXPECT_FALSE(g.FGridModified);
  EXPECT_EQ(g.RowCount(), 5);
  EXPECT_EQ(g.ColCount(), 3);
}

TEST(RowSort, AFailingHandlerLeavesTheRowsAsTheyWere) {
  Grid g(2, 4);
  g.SetCell(1, 1, u"b");
  g.SetCell(1, 2, u"a");
  g.SetCell(1, 3, u"c");
  g.OnGetFormat = [](Grid&, int, TSortStyle& style, std::u16string&, std::u16string&) {
    style = TSortStyle::Custom;
  };
  int calls = 0;
  g.OnCustomCompare = [&](Grid&, std::u16string_view a, std::u16string_view b, int& res) {
    if (++calls == 3) throw std::runtime_error("stop");
    res = a.compare(b);
  };
  EXPECT_THROW(Sort(g, 1, TSortDirection::Ascending), std::runtime_error);
  EXPECT_EQ(Column1(g), (std::vector<std::u16string>{u"b", u"a", u"c"}));
}

TEST(RowSort, NegativeColumnOrFewRowsChangeNothing) {
  for (int rowCount : {0, 1, 2}) {
    Grid g(2, rowCount);
    if (rowCount == 2) g.SetCell(1, 1, u"x");
    Sort(g, 1, TSortDirection::Ascending);
    EXPECT_EQ(g.RowCount(), rowCount);
  }
  Grid g(2, 3);
  g.SetCell(1, 1, u"b");
  g.SetCell(1, 2, u"a");
  Sort(g, -1, TSortDirection::Ascending);
  EXPECT_EQ(Column1(g), (std::vector<std::u16string>{u"b", u"a"}));
}

// A million sorted, reversed or equal rows on a 256 KiB stack.
TEST(RowSort, MillionRowsOnASmallStack) {
  constexpr int kRows = 1'000'000;
  Grid g(2, kRows + 1);
  for (int r = 1; r <= kRows; ++r) {
    std::string digits = std::to_string(r);
    digits.insert(0, 7 - digits.size(), '0');
    g.SetCell(1, r, std::u16string(digits.begin(), digits.end()));
  }
  auto sortAndCheck = [&](const char* shape) {
    RunWithStack(256 * 1024, [&] {
      SortByFlags(g, TSortDirection::Ascending, TSortFlags{0, 0, 1, 1}, true);
    });
    for (int r = 2; r <= kRows; ++r)
      ASSERT_LE(CompareText(g.Cell(1, r - 1), g.Cell(1, r)), 0) << shape << " row " << r;
  };
  sortAndCheck("sorted");
  for (int r = 1; r <= kRows / 2; ++r) g.SwapRows(r, kRows + 1 - r);
  sortAndCheck("reversed");
  for (int r = 1; r <= kRows; ++r) g.SetCell(1, r, g.Cell(1, 1));
  sortAndCheck("equal");
}

// An adversary that decides the order only as the sort asks (McIlroy's "gas"
// comparator) would drive the middle-pivot quicksort into its worst case; the
// engine's depth must stay small, and its heapsort fallback must keep the
// comparisons near n log n.
TEST(RowSort, WorstCaseInputOnASmallStack) {
  constexpr int kRows = 4000;
  Grid g(2, kRows + 1);
  for (int r = 1; r <= kRows; ++r) {
    std::string id = std::to_string(r - 1);
    g.SetCell(1, r, std::u16string(id.begin(), id.end()));
  }
  const int gas = kRows;
  std::vector<int> value(kRows, gas);
  int solid = 0, candidate = -1;
  long comparisons = 0;
  auto id = [](std::u16string_view s) { return std::stoi(std::string(s.begin(), s.end())); };
  g.OnGetFormat = [](Grid&, int, TSortStyle& style, std::u16string&, std::u16string&) {
    style = TSortStyle::Custom;
  };
  g.OnCustomCompare = [&](Grid&, std::u16string_view s1, std::u16string_view s2, int& res) {
    const int x = id(s1), y = id(s2);
    ++comparisons;
    if (value[x] == gas && value[y] == gas) value[x == candidate ? x : y] = solid++;
    if (value[x] == gas)
      candidate = x;
    else if (value[y] == gas)
      candidate = y;
    res = (value[x] > value[y]) - (value[x] < value[y]);
  };
  RunWithStack(128 * 1024, [&] { Sort(g, 1, TSortDirection::Ascending); });
  EXPECT_LT(comparisons, 8L * kRows * 12) << "quadratic: " << comparisons << " comparisons";
  for (int r = 2; r <= kRows; ++r) ASSERT_LE(value[id(g.Cell(1, r - 1))], value[id(g.Cell(1, r))]);
}

// The crafted column really is the literal quicksort's worst case, and the
// engine still sorts it into the one correct order (its texts are distinct).
TEST(RowSort, CraftedWorstCaseSortsCorrectly) {
  const TSortFlags text{0, 0, 1, 1};
  constexpr int kSmall = 2000;
  const std::vector<std::u16string> small = testing::AdversarialColumn(kSmall);
  Grid g(2, kSmall + 1);
  for (int r = 1; r <= kSmall; ++r) g.SetCell(1, r, small[r - 1]);
  std::vector<TRefRow> want = RowsOf(g);
  TLiteralSort literal(want, 1, true, text);
  literal.QSort(1);
  EXPECT_GT(literal.Comparisons, long(kSmall) * kSmall / 8) << "not the worst case";
  SortByFlags(g, TSortDirection::Ascending, text, true);
  ExpectRowsEqual(g, want, "crafted");

  // 200,000 rows: a quadratic sort would take minutes here; the time itself
  // is the benchmark's business.
  constexpr int kLarge = 200'000;
  const std::vector<std::u16string> large = testing::AdversarialColumn(kLarge);
  for (const TSortFlags flags : {TSortFlags{1, 1, 1, 1}, TSortFlags{0, 1, 1, 1}, text}) {
    Grid big(2, kLarge + 1);
    for (int r = 1; r <= kLarge; ++r) big.SetCell(1, r, large[r - 1]);
    SortByFlags(big, TSortDirection::Ascending, flags, true);
    for (int r = 2; r <= kLarge; ++r) ASSERT_LT(CompareText(big.Cell(1, r - 1), big.Cell(1, r)), 0);
  }
}

}  // namespace
// Reporting progress changes nothing in the order, on the paths of one core
// and of two; the percentage only rises, and ends at 100.
TEST(RowSort, ProgressIsReportedWithoutChangingTheOrder) {
  for (const int rows : {5'000, 120'000}) {
    SCOPED_TRACE(rows);
    std::mt19937 rng(rows);
    Grid plain(3, rows + 1), watched(3, rows + 1);
    for (int r = 1; r <= rows; ++r)
      for (int c = 1; c <= 2; ++c) {
        const std::u16string text(1 + rng() % 4, char16_t(u'a' + rng() % 20));
        plain.SetCell(c, r, text);
        watched.SetCell(c, r, text);
      }
    const TSortFlags flags{0, 0, 1, 1};
    TSortProgress progress;
    std::atomic<bool> done{false}, rose{true};
    std::thread watcher([&] {
      for (int last = 0; !done;) {
        const int now = progress.Percent.load();
        rose = rose && now >= last;
        last = now;
        std::this_thread::yield();
      }
    });
    const std::vector<int32_t> order = Sort(watched, 1, TSortDirection::Ascending, flags, {}, &progress);
    done = true;
    watcher.join();
    EXPECT_EQ(order, Sort(plain, 1, TSortDirection::Ascending, flags));
    EXPECT_TRUE(rose);
    EXPECT_EQ(progress.Percent.load(), 100);
  }
}

}  // namespace core
