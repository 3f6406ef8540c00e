/*
 * Checks the grouping, the keep-first order and the sort by count against plain loops over seeded
 * random words, with and without case-folding keys. It then checks that failing keys leave the
 * grid as it was, and that grids without words give no groups. Column 2 of each generated row
 * holds an id built from its row number, so a moved row can be traced back to its source.
 */
#include "core/text_groups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/testing/grid_cells.h"

namespace core {
namespace {

// Keys that read a text's ASCII letters in lower case: "Ab" and "aB" are
// the same word.
void LowerKeys(const Grid& grid, int col, std::span<const uint32_t> rows, TCollationKeys& keys) {
  // Adds one key per asked row, in the order of rows, because GroupRows checks that the count
  // matches.
  for (const uint32_t row : rows) {
    std::string key;
    for (const char16_t c : grid.Cell(col, static_cast<int>(row)))
      key += static_cast<char>(c >= u'A' && c <= u'Z' ? c + 0x20 : c);
    keys.Add(key);
  }
}

// Applies the same folding as LowerKeys, and the test's own maps use it to work out the expected
// keys.
std::string Lower(std::u16string_view text) {
  std::string out;
  for (const char16_t c : text) out += static_cast<char>(c >= u'A' && c <= u'Z' ? c + 0x20 : c);
  return out;
}

// A column of short words in both cases, with empty cells among them.
Grid RandomWords(unsigned seed, int rows) {
  std::mt19937 random(seed);
  Grid grid(3, rows + 1);
  for (int r = 1; r <= rows; ++r) {
    std::u16string word;
    // Row 0 stays a header. About one cell in ten is left empty, and the others get one or two
    // letters from a-c in either case, so duplicates are frequent.
    if (random() % 10 != 0)
      for (int n = 1 + random() % 2; n-- > 0;) word += char16_t((random() % 2 ? u'a' : u'A') + random() % 3);
    grid.SetCell(1, r, word);
    // The id puts r % 10 before r / 10 % 10, so it repeats every 100 rows; it is only compared
    // between a moved row and its source.
    grid.SetCell(2, r, u"id" + std::u16string(1, char16_t(u'0' + r % 10)) +
                           std::u16string(1, char16_t(u'0' + r / 10 % 10)));
  }
  return grid;
}

// Groups, kept rows and the order by count against plain loops over the
// rows: a map of keys, and a stable sort by (size, first place in the text
// sort, row).
TEST(TextGroups, MatchALiteralCountOverRandomWords) {
  for (unsigned seed = 1; seed <= 5; ++seed) {
    SCOPED_TRACE(seed);
    const Grid original = RandomWords(seed, 300);
    for (const bool withKeys : {false, true}) {
      const TSameTextKeys keys = withKeys ? TSameTextKeys(LowerKeys) : nullptr;
      // Without keys, the UTF-16 text is narrowed unit by unit, which works for these ASCII words.
      auto key = [&](int row) {
        const std::u16string_view text = original.Cell(1, row);
        return withKeys ? Lower(text) : std::string(text.begin(), text.end());
      };
      std::map<std::string, uint32_t> sizes;
      for (int r = 1; r < original.RowCount(); ++r)
        if (!original.Cell(1, r).empty()) ++sizes[key(r)];

      const TTextGroups groups = GroupRows(original, 1, keys);
      std::vector<int32_t> firstRows;  // by group
      for (int r = 1; r < original.RowCount(); ++r) {
        const int32_t group = groups.Group[r];
        if (original.Cell(1, r).empty()) {
          EXPECT_EQ(group, NoGroup);
          continue;
        }
        ASSERT_NE(group, NoGroup);
        EXPECT_EQ(groups.Sizes[group], sizes[key(r)]);
        // A group number equal to the count of groups seen so far marks a new first row; any
        // larger number would mean the groups are not numbered in first-row order.
        if (group == static_cast<int32_t>(firstRows.size())) firstRows.push_back(r);
        ASSERT_LT(group, static_cast<int32_t>(firstRows.size())) << "numbered by first row";
        EXPECT_EQ(key(firstRows[group]), key(r));
      }
      EXPECT_EQ(firstRows.size(), sizes.size());

      int kept = 0;
      const std::vector<int32_t> order = KeepFirstOrder(groups, kept);
      // dropped starts with a placeholder 0 that the insert below skips, while literal's 0 stands
      // for the header, which does not move.
      std::vector<int32_t> keptRows, dropped{0};
      std::map<std::string, bool> seen;
      for (int r = 1; r < original.RowCount(); ++r) {
        const bool empty = original.Cell(1, r).empty();
        if (empty || !seen[key(r)]) keptRows.push_back(r);
        else dropped.push_back(r);
        if (!empty) seen[key(r)] = true;
      }
      ASSERT_EQ(kept, static_cast<int>(keptRows.size()));
      std::vector<int32_t> literal{0};
      literal.insert(literal.end(), keptRows.begin(), keptRows.end());
      literal.insert(literal.end(), dropped.begin() + 1, dropped.end());
      EXPECT_EQ(order, literal);

      for (const uint8_t many : {0, 1}) {
        Grid grid = RandomWords(seed, 300);
        const TSortFlags flags{0, 0, many, 1};
        const std::vector<int32_t> sorted = SortByCount(grid, flags, nullptr, keys);
        Grid byText = RandomWords(seed, 300);
        // The plain text sort on a fresh copy gives each key its first place, and that place
        // orders groups of equal size.
        std::vector<int32_t> textOrder = Sort(byText, 1, TSortDirection::Ascending, flags);
        std::map<std::string, int> firstPlace;
        for (int at = 1; at < byText.RowCount(); ++at)
          if (!byText.Cell(1, at).empty()) firstPlace.try_emplace(key(textOrder[at]), at);
        std::vector<int32_t> expected(textOrder.begin() + 1, textOrder.end());
        // The expected order puts rows with empty text last, in their text-sort order. The other
        // rows go by group size (descending when many), then by the first place of their key in
        // the text sort, then by original row, so each group keeps its rows in the order they had.
        std::stable_sort(expected.begin(), expected.end(), [&](int32_t a, int32_t b) {
          const bool ea = original.Cell(1, a).empty(), eb = original.Cell(1, b).empty();
          if (ea || eb) return !ea && eb;
          const long sa = sizes[key(a)], sb = sizes[key(b)];
          if (sa != sb) return many ? sa > sb : sa < sb;
          if (key(a) != key(b)) return firstPlace[key(a)] < firstPlace[key(b)];
          return a < b;
        });
        expected.insert(expected.begin(), 0);
        EXPECT_EQ(sorted, expected);
        // Column 2 must follow column 1, which shows that whole rows were moved.
        for (int at = 1; at < grid.RowCount(); ++at)
          ASSERT_EQ(grid.Cell(2, at), original.Cell(2, sorted[at]));
      }
    }
  }
}

// Keys that fail after the text sort has moved the rows leave them as they were.
TEST(TextGroups, FailingKeysLeaveTheRowsAsTheyWere) {
  Grid grid = RandomWords(7, 50);
  const testing::TCells before = testing::DataCells(grid);
  const TSameTextKeys failing = [](const Grid&, int, std::span<const uint32_t>, TCollationKeys&) {
    throw std::runtime_error("no keys");
  };
  // The keys fail only after the text sort has moved the rows, so unchanged cells show that
  // SortByCount moved them back before rethrowing.
  EXPECT_THROW(SortByCount(grid, TSortFlags{}, nullptr, failing), std::runtime_error);
  EXPECT_EQ(testing::DataCells(grid), before);
  // Keys that add nothing come back in a different count than the texts.
  const TSameTextKeys short_ = [](const Grid&, int, std::span<const uint32_t>, TCollationKeys&) {};
  EXPECT_THROW(GroupRows(grid, 1, short_), std::logic_error);
}

TEST(TextGroups, GridsWithoutWords) {
  // A grid with only the header row has no data rows, so SortByCount returns empty.
  Grid empty(2, 1);
  EXPECT_TRUE(GroupRows(empty, 1).Sizes.empty());
  EXPECT_TRUE(SortByCount(empty, TSortFlags{}, nullptr, nullptr).empty());
  Grid blank(2, 4);
  const TTextGroups groups = GroupRows(blank, 1);
  EXPECT_TRUE(groups.Sizes.empty());
  int kept = 0;
  // With no groups, every row counts as kept and stays in place.
  EXPECT_EQ(KeepFirstOrder(groups, kept), (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(kept, 3);
}

}  // namespace
}  // namespace core
