// The row sort engine: reorders the data rows 1 .. RowCount-1 of a grid by its
// sort settings with the grid's quicksort (middle pivot, equal rows never
// exchanged with each other), so ties land exactly where that quicksort puts
// them; the sort is not stable. Once the quicksort has partitioned
// 4*rows*log2(rows) rows (only crafted input does), the ranges left are
// finished by heapsort, so no input makes the sort quadratic. Whole rows move: every cell including
// column 0, the cell objects and the row height. Row 0, RowCount, ColCount, the current cell, the
// selection and FGridModified stay as they were. The caller renumbers column 0 afterwards.
//
// Each column is compared with the style that Grid.OnGetFormat gives it (asked
// once per column per sort) and, for the custom style, Grid.OnCustomCompare.
// The engine sorts a permutation and moves the rows once at the end, so an
// exception from a handler leaves the rows untouched. Its stack depth does not
// grow with the number of rows.
//
// How a window binds its handlers (once, at creation):
//   Grid.OnGetFormat = [this](core::Grid& g, int col, core::TSortStyle& style,
//                             std::u16string& prefix, std::u16string& suffix) {
//     GridGetFormat(g, col, style, prefix, suffix);  // sets style = Custom
//   };
//   Grid.OnCustomCompare.Handler = [this](core::Grid& g, std::u16string_view s1,
//                                         std::u16string_view s2, int& res) {
//     GridCustomCompare(g, s1, s2, res);  // res = core::CompareCellTexts(s1, s2, flags)
//   };
// and a sort command runs:
//   SortByWord = w; SortByLen = l; (busy cursor)
//   // the fast path: counts once per cell
//   Grid.OnCustomCompare.Flags = core::TSortFlags{SortByWord, SortByLen, SortByMany, SortByAsc};
//   core::Sort(Grid, 1, core::TSortDirection::Ascending); Grid.RenumberRows();
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/grid.h"
#include "core/sort_settings.h"

namespace core {

// A hash of the text as the sort's order reads it (a-z as A-Z when fold):
// texts that compare equal hash alike. Keyed per process (core/keyed_hash.h),
// so that no file can make many of its texts share a hash.
uint32_t HashText(std::u16string_view text, bool fold);

// Stores column and direction in grid.SortSettings, then QSort.
std::vector<int32_t> Sort(Grid& grid, int column, TSortDirection direction);

// Sorts rows 1 .. RowCount-1 by grid.SortSettings; nothing when its column is
// negative. Returns the order the rows were put in (see MoveRows), or nothing
// when no row could move.
std::vector<int32_t> QSort(Grid& grid);

// Rearranges the rows: order[at] is the row that goes to position `at`, for
// positions 1 .. order.size() - 1 (order[0] is unused; row 0 stays). order must
// be a permutation of those rows.
void MoveRows(Grid& grid, const std::vector<int32_t>& order);

}  // namespace core
