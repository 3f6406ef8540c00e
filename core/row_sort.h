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
// once per column per sort) and, for the custom style, Grid.OnCustomCompare;
// or, when the caller passes sort flags, by CompareCellTexts under them, the
// comparison of the window's sort commands, which raises no event and counts
// each cell once instead of once per comparison.
// The engine sorts a permutation and moves the rows once at the end, so an
// exception from a handler leaves the rows untouched. Its stack depth does not
// grow with the number of rows.
//
// A sort command runs:
//   core::Sort(Grid, 1, core::TSortDirection::Ascending,
//              core::TSortFlags{SortByWord, SortByLen, SortByMany, SortByAsc});
//   Grid.RenumberRows();
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/grid.h"
#include "core/sort_settings.h"

namespace core {

// How far a sort has come, 0 … 100, for a caller that shows it while the
// sort runs on another thread: the sort only raises it, and sets 100 at its
// end. The ranking of the key column and the passes of the quicksort (against
// the n*log2(n) rows partitioned that ordinary input needs) each move it on.
struct TSortProgress {
  std::atomic<int> Percent{0};
  // Moves Percent on to percent, never back.
  void Raise(int percent) {
    int now = Percent.load(std::memory_order_relaxed);
    while (now < percent &&
           !Percent.compare_exchange_weak(now, percent, std::memory_order_relaxed)) {
    }
  }
};

// A hash of the text as the sort's order reads it (a-z as A-Z when fold):
// texts that compare equal hash alike. Keyed per process (core/keyed_hash.h),
// so that no file can make many of its texts share a hash.
uint32_t HashText(std::u16string_view text, bool fold);

// Stores column and direction in grid.SortSettings, then QSort.
std::vector<int32_t> Sort(Grid& grid, int column, TSortDirection direction,
                          std::optional<TSortFlags> flags = std::nullopt,
                          const TCollate& collate = {}, TSortProgress* progress = nullptr,
                          int firstRow = 1);

// Sorts rows firstRow .. RowCount-1 by grid.SortSettings (firstRow 2 keeps a
// header row in row 1; the rows below it come in the order a grid without
// that row would give them), every column compared by
// CompareCellTexts under flags when they are given (with collate, when set,
// deciding texts the counts leave tied), else through the grid's events;
// nothing when the sort column is negative. Returns the order the rows
// were put in (see MoveRows), or nothing when no row could move.
std::vector<int32_t> QSort(Grid& grid, std::optional<TSortFlags> flags = std::nullopt,
                           const TCollate& collate = {}, TSortProgress* progress = nullptr,
                           int firstRow = 1);

// Rearranges the rows: order[at] is the row that goes to position `at`, for
// positions 1 .. order.size() - 1 (order[0] is unused; row 0 stays). order must
// be a permutation of those rows.
void MoveRows(Grid& grid, const std::vector<int32_t>& order);

}  // namespace core
