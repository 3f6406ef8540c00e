#include "core/row_sort.h"

#include <algorithm>
#include <cstdint>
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
// and its key-column key.
struct TSortItem {
  TCellKey Key;
  int32_t Row;
};

// How a column is compared, settled the first time the sort reaches it.
enum class TColumnMode : uint8_t { Unset, Keyed, Handler, Zero, Ordinal, NoCase };

class TRowSorter {
 public:
  explicit TRowSorter(Grid& grid)
      : grid_(grid),
        column_(grid.SortSettings.Column),
        full_(grid.SortSettings.Full),
        sortDir_(grid.SortSettings.Direction == TSortDirection::Ascending ? 1 : -1),
        flags_(grid.OnCustomCompare.Flags ? grid.OnCustomCompare.Flags() : TSortFlags()),
        modes_(std::max(grid.ColCount(), column_ + 1), TColumnMode::Unset),
        tieKeys_(modes_.size()) {}

  void Run() {
    const int last = grid_.RowCount() - 1;
    if (last < 2) return;  // one data row or none: nothing can move
    items_.resize(last + 1);
    const bool keyed = Mode(column_) == TColumnMode::Keyed;
    for (int r = 1; r <= last; ++r) {
      std::u16string_view text = CellView(grid_.Row(r), column_);
      items_[r] = {keyed ? MakeCellKey(text, flags_) : TextKey(text), r};
    }
    SortRowRange(1, last);
    MoveRows();
  }

 private:
  static TCellKey TextKey(std::u16string_view text) {
    return {text.data(), static_cast<uint32_t>(text.size()), 0};
  }

  TColumnMode Mode(int col) {
    TColumnMode& mode = modes_[col];
    if (mode != TColumnMode::Unset) return mode;
    TSortStyle style =
        grid_.SortSettings.IgnoreCase ? TSortStyle::AlphabeticNoCase : TSortStyle::Alphabetic;
    if (grid_.OnGetFormat) {
      std::u16string prefix, suffix;
      grid_.OnGetFormat(grid_, col, style, prefix, suffix);
    }
    const TCustomCompareEvent& custom = grid_.OnCustomCompare;
    switch (style) {
      case TSortStyle::Alphabetic:
        mode = TColumnMode::Ordinal;
        break;
      case TSortStyle::AlphabeticNoCase:
        mode = TColumnMode::NoCase;
        break;
      case TSortStyle::Custom:
        mode = !custom.Handler ? TColumnMode::Zero
               : custom.Flags  ? TColumnMode::Keyed
                               : TColumnMode::Handler;
        break;
    }
    return mode;
  }

  int CompareCells(int col, const TCellKey& a, const TCellKey& b) {
    switch (Mode(col)) {
      case TColumnMode::Keyed:
        return CompareCellKeys(a, b, flags_);
      case TColumnMode::Handler: {
        int res = 0;
        grid_.OnCustomCompare.Handler(grid_, a.Text(), b.Text(), res);
        return Sign(res);
      }
      case TColumnMode::Ordinal:
        return Sign(a.Text().compare(b.Text()));
      case TColumnMode::NoCase:
        return CompareText(a.Text(), b.Text());
      default:
        return 0;
    }
  }

  // Key of a tie-break column's cell, computed the first time it is needed.
  const TCellKey& TieKey(int col, int row) {
    std::vector<TCellKey>& keys = tieKeys_[col];
    if (keys.empty()) keys.assign(items_.size(), TCellKey{nullptr, 0, -1});
    TCellKey& key = keys[row];
    if (key.Words < 0) {
      std::u16string_view text = CellView(grid_.Row(row), col);
      key = Mode(col) == TColumnMode::Keyed ? MakeCellKey(text, flags_) : TextKey(text);
    }
    return key;
  }

  // The key column first; on a tie with Full on, the following columns in turn.
  int RowCompare(const TSortItem& a, const TSortItem& b) {
    int r = CompareCells(column_, a.Key, b.Key);
    const int lastCol = grid_.ColCount() - 1;
    for (int col = column_ + 1; r == 0 && full_ && col <= lastCol; ++col)
      r = CompareCells(col, TieKey(col, a.Row), TieKey(col, b.Row));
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

  // Puts the row that belongs at each position there, following the
  // permutation's cycles so every row moves once.
  void MoveRows() {
    for (int start = 1; start < static_cast<int>(items_.size()); ++start) {
      if (items_[start].Row == start) continue;
      TRow held = std::move(grid_.Row(start));
      int at = start;
      for (;;) {
        const int from = items_[at].Row;
        items_[at].Row = at;  // done
        if (from == start) break;
        grid_.Row(at) = std::move(grid_.Row(from));
        at = from;
      }
      grid_.Row(at) = std::move(held);
    }
  }

  Grid& grid_;
  const int column_;
  const bool full_;
  const int sortDir_;
  const TSortFlags flags_;
  std::vector<TColumnMode> modes_;
  std::vector<TSortItem> items_;                // by position; [0] unused
  std::vector<std::vector<TCellKey>> tieKeys_;  // by column, then by original row
};

}  // namespace

void Sort(Grid& grid, int column, TSortDirection direction) {
  grid.SortSettings.Column = column;
  grid.SortSettings.Direction = direction;
  QSort(grid);
}

void QSort(Grid& grid) {
  if (grid.SortSettings.Column < 0) return;
  TRowSorter(grid).Run();
}

}  // namespace core
