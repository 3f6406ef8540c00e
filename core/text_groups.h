// Duplicates and counts on the grid: the data rows grouped by "the same
// text" in a column, under keys the caller works out (text/ folds the texts,
// reading/ reads them), as the reading order hands its keys to the sort. The
// core knows no folding and no dictionary.
#pragma once

#include <cstdint>
#include <vector>

#include "core/grid.h"
#include "core/row_sort.h"
#include "core/sort_settings.h"

namespace core {

// Keys of "the same text", in the shape of a collation: keys(grid, col, rows,
// out) adds one key for the text of each (col, rows[k]); it is asked once per
// distinct text, and texts whose keys are equal are the same. May throw: the
// grid then stays as it was.
using TSameTextKeys = TCollate;

inline constexpr int32_t NoGroup = -1;

struct TTextGroups {
  // By row (1 .. RowCount - 1; [0] unused): the row's group, or NoGroup for
  // a row whose text is empty (an empty cell is no word and is never counted
  // or removed).
  std::vector<int32_t> Group;
  // By group, groups numbered in the order of their first rows: its rows.
  std::vector<uint32_t> Sizes;
};

// Groups the data rows by their texts in column col: without keys, equal
// texts; with keys, texts whose keys are equal.
TTextGroups GroupRows(const Grid& grid, int col, const TSameTextKeys& keys = {});

// The order, as MoveRows takes it, that keeps the rows without a group and
// the first row of each group at the top, in the order they had, and puts
// the other rows (the duplicates) after them, in theirs; kept receives how
// many rows stay on top (rows 1 .. kept).
std::vector<int32_t> KeepFirstOrder(const TTextGroups& groups, int& kept);

// Sorts the data rows by the size of their group in column 1 (larger groups
// first when flags.SortByMany is 1), groups of one size by the text order of
// their texts (CompareText, or the collation's keys where given; SortByAsc
// turns it), the rows of a group together in the order they had, and rows
// with an empty column-1 text last, in the text sort's order. Returns the
// order the rows were put in, as Sort does (empty when no row could move).
// Rows before firstRow (a header row) stay in place and count as no word.
std::vector<int32_t> SortByCount(Grid& grid, const TSortFlags& flags, const TCollate& collate,
                                 const TSameTextKeys& keys, TSortProgress* progress = nullptr,
                                 int firstRow = 1);

}  // namespace core
