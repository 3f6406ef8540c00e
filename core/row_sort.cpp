#include "core/row_sort.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <unordered_map>
#include <utility>
#include <vector>

namespace core {
namespace {

int Sign(int value) {
  return (value > 0) - (value < 0);
}

std::u16string_view CellView(const TRow& row, int col) {
  return col < static_cast<int>(row.Cells.size()) ? row.Cells[col].View() : std::u16string_view();
}

// A row position during the sort: the row that stood there when the sort began
// and its ranks in the key column and, where that column has ties, the next
// column, high and low half: comparing Rank compares those columns in turn.
struct TSortItem {
  uint64_t Rank;
  int32_t Row;
};

// How a column is compared, settled the first time the sort reaches it.
enum class TColumnMode : uint8_t { Unset, Keyed, Handler, Zero, Ordinal, NoCase };

struct TColumn {
  TColumnMode Mode = TColumnMode::Unset;
  // For the modes whose order is a fixed total preorder of the texts (Keyed,
  // Ordinal, NoCase): per original row, a number that compares as the cell
  // does. Filled when the sort first compares in this column.
  std::vector<uint32_t> Ranks;
  uint32_t RankCount = 0;  // distinct ranks
};

class TRowSorter {
 public:
  explicit TRowSorter(Grid& grid)
      : grid_(grid),
        column_(grid.SortSettings.Column),
        lastCol_(grid.ColCount() - 1),
        full_(grid.SortSettings.Full),
        sortDir_(grid.SortSettings.Direction == TSortDirection::Ascending ? 1 : -1),
        flags_(grid.OnCustomCompare.Flags ? grid.OnCustomCompare.Flags() : TSortFlags()),
        columns_(std::max(grid.ColCount(), column_ + 1)) {}

  std::vector<int32_t> Run() {
    const int last = grid_.RowCount() - 1;
    if (last < 2) return {};  // one data row or none: nothing can move
    rowCount_ = last + 1;
    const TColumn& key = Column(column_);
    keyRanked_ = !key.Ranks.empty();
    tieCol_ = column_ + 1;
    const std::vector<uint32_t>* next = nullptr;
    if (keyRanked_ && key.RankCount < static_cast<uint32_t>(last) && full_ && tieCol_ <= lastCol_ &&
        !Column(tieCol_).Ranks.empty())
      next = &columns_[tieCol_++].Ranks;
    items_.resize(rowCount_);
    for (int r = 1; r <= last; ++r)
      items_[r] = {keyRanked_ ? uint64_t(key.Ranks[r]) << 32 | (next ? (*next)[r] : 0) : 0, r};
    SortRowRange(1, last);
    return MoveRows();
  }

 private:
  TColumn& Column(int col) {
    TColumn& column = columns_[col];
    if (column.Mode == TColumnMode::Unset) {
      column.Mode = AskMode(col);
      if (column.Mode == TColumnMode::Keyed || column.Mode == TColumnMode::Ordinal ||
          column.Mode == TColumnMode::NoCase)
        Rank(col, column);
    }
    return column;
  }

  TColumnMode AskMode(int col) {
    TSortStyle style =
        grid_.SortSettings.IgnoreCase ? TSortStyle::AlphabeticNoCase : TSortStyle::Alphabetic;
    if (grid_.OnGetFormat) {
      std::u16string prefix, suffix;
      grid_.OnGetFormat(grid_, col, style, prefix, suffix);
    }
    const TCustomCompareEvent& custom = grid_.OnCustomCompare;
    switch (style) {
      case TSortStyle::Alphabetic:
        return TColumnMode::Ordinal;
      case TSortStyle::AlphabeticNoCase:
        return TColumnMode::NoCase;
      case TSortStyle::Custom:
        return !custom.Handler ? TColumnMode::Zero
               : custom.Flags  ? TColumnMode::Keyed
                               : TColumnMode::Handler;
    }
    return TColumnMode::Zero;
  }

  // Ranks column col's cells: each distinct text is keyed (and counted) once,
  // the distinct keys are ordered by the column's comparison, and texts that
  // compare equal share a rank. Comparing ranks then gives exactly what
  // comparing the texts gives, without touching them again.
  void Rank(int col, TColumn& column) {
    const TColumnMode mode = column.Mode;
    std::vector<uint32_t> ids(rowCount_);
    std::vector<TCellKey> distinct;
    std::unordered_map<std::u16string_view, uint32_t> idOf;
    for (int r = 1; r < rowCount_; ++r) {
      const std::u16string_view text = CellView(grid_.Row(r), col);
      auto [it, added] = idOf.try_emplace(text, static_cast<uint32_t>(distinct.size()));
      if (added)
        distinct.push_back(mode == TColumnMode::Keyed
                               ? MakeCellKey(text, flags_)
                               : TCellKey{text.data(), static_cast<uint32_t>(text.size()), 0});
      ids[r] = it->second;
    }
    auto compare = [&](const TCellKey& a, const TCellKey& b) {
      switch (mode) {
        case TColumnMode::Keyed:
          return CompareCellKeys(a, b, flags_);
        case TColumnMode::Ordinal:
          return Sign(a.Text().compare(b.Text()));
        default:
          return CompareText(a.Text(), b.Text());
      }
    };
    std::vector<uint32_t> order(distinct.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](uint32_t a, uint32_t b) { return compare(distinct[a], distinct[b]) < 0; });
    std::vector<uint32_t> rankOf(distinct.size());
    uint32_t rank = 0;
    for (size_t k = 0; k < order.size(); ++k) {
      if (k > 0 && compare(distinct[order[k - 1]], distinct[order[k]]) != 0) ++rank;
      rankOf[order[k]] = rank;
    }
    for (int r = 1; r < rowCount_; ++r) ids[r] = rankOf[ids[r]];
    column.Ranks = std::move(ids);
    column.RankCount = distinct.empty() ? 0 : rank + 1;
  }

  // Column col of original rows a and b.
  int CompareCells(int col, int a, int b) {
    const TColumn& column = Column(col);
    if (!column.Ranks.empty())
      return (column.Ranks[a] > column.Ranks[b]) - (column.Ranks[a] < column.Ranks[b]);
    if (column.Mode != TColumnMode::Handler) return 0;
    int res = 0;
    grid_.OnCustomCompare.Handler(grid_, CellView(grid_.Row(a), col), CellView(grid_.Row(b), col),
                                  res);
    return Sign(res);
  }

  // The key column first; on a tie with Full on, the following columns in turn.
  int RowCompare(const TSortItem& a, const TSortItem& b) {
    int r =
        keyRanked_ ? (a.Rank > b.Rank) - (a.Rank < b.Rank) : CompareCells(column_, a.Row, b.Row);
    for (int col = tieCol_; r == 0 && full_ && col <= lastCol_; ++col)
      r = CompareCells(col, a.Row, b.Row);
    return r;
  }

  // The grid's quicksort over positions left..right. Of the two ranges a pass
  // leaves, the smaller is sorted next and the larger waits on an explicit
  // stack, which therefore never holds more than log2(rows) ranges. The ranges
  // are disjoint, so the order they are sorted in does not change the result.
  void SortRowRange(int left, int right) {
    std::vector<std::pair<int, int>> pending;
    for (;;) {
      if (left >= right) {
        if (pending.empty()) return;
        std::tie(left, right) = pending.back();
        pending.pop_back();
        continue;
      }
      const TSortItem pivot = items_[(left + right) / 2];
      int i = left, j = right;
      do {
        while (RowCompare(pivot, items_[i]) == sortDir_ && i < right) ++i;
        while (RowCompare(items_[j], pivot) == sortDir_ && j > left) --j;
        if (i <= j) {
          if (i != j && RowCompare(items_[i], items_[j]) != 0) std::swap(items_[i], items_[j]);
          ++i;
          --j;
        }
      } while (i <= j);
      // Next: [left, j] and [i, right]; an empty or single-row range is done.
      if (j - left < right - i) {
        if (i < right) pending.emplace_back(i, right);
        right = j;
      } else {
        if (left < j) pending.emplace_back(left, j);
        left = i;
      }
    }
  }

  // Puts the row that belongs at each position there; the sort's other lists
  // are released first to keep the peak low.
  std::vector<int32_t> MoveRows() {
    std::vector<int32_t> order(rowCount_);
    for (int at = 1; at < rowCount_; ++at) order[at] = items_[at].Row;
    items_ = {};
    columns_ = {};
    core::MoveRows(grid_, order);
    return order;
  }

  Grid& grid_;
  const int column_;
  const int lastCol_;
  const bool full_;
  const int sortDir_;
  const TSortFlags flags_;
  int rowCount_ = 0;
  bool keyRanked_ = false;  // items carry the key column's ranks
  int tieCol_ = 0;          // the first column RowCompare consults beyond the items' ranks
  std::vector<TColumn> columns_;
  std::vector<TSortItem> items_;  // by position; [0] unused
};

}  // namespace

std::vector<int32_t> Sort(Grid& grid, int column, TSortDirection direction) {
  grid.SortSettings.Column = column;
  grid.SortSettings.Direction = direction;
  return QSort(grid);
}

std::vector<int32_t> QSort(Grid& grid) {
  if (grid.SortSettings.Column < 0) return {};
  return TRowSorter(grid).Run();
}

// Gathering into a scratch list reads the rows independently of each other,
// so their cache misses overlap; following the permutation's cycles in place
// would make every read wait for the one before.
void MoveRows(Grid& grid, const std::vector<int32_t>& order) {
  const int count = static_cast<int>(order.size());
  std::vector<TRow> moved(count);
  for (int at = 1; at < count; ++at) moved[at] = std::move(grid.Row(order[at]));
  for (int at = 1; at < count; ++at) grid.Row(at) = std::move(moved[at]);
}

}  // namespace core
