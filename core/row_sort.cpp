#include "core/row_sort.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/word_count.h"

namespace core {
namespace {

int Sign(int value) {
  return (value > 0) - (value < 0);
}

// A row position during the sort: the row that stood there when the sort began
// and its ranks in the key column and, where that column has ties, the next
// column, high and low half: comparing Rank compares those columns in turn.
struct TSortItem {
  uint64_t Rank;
  int32_t Row;
};

// One row's cell while a column is ranked: the first two code units of its
// text (a-z read as A-Z where the order does so), its counts and its row.
struct TRankItem {
  uint32_t Prefix;
  uint32_t Length;
  int32_t Words;
  uint32_t Row;
};

// The first two code units packed so that comparing prefixes compares the
// texts' starts; a missing unit packs as 0, below every unit, so a text and
// its proper prefix only tie here and are told apart by the full comparison.
uint32_t TextPrefix(std::u16string_view text, bool upper) {
  auto unit = [&](size_t k) -> uint32_t {
    if (k >= text.size()) return 0;
    const char16_t c = text[k];
    return upper && c >= u'a' && c <= u'z' ? c - 0x20 : c;
  };
  return unit(0) << 16 | unit(1);
}

// Runs first here and second on another thread when there are enough rows
// for a thread to pay; one after the other otherwise.
template <class TFirst, class TSecond>
void RunBoth(size_t rows, TFirst&& first, TSecond&& second) {
  std::thread other;
  if (rows >= 50'000) {
    try {
      other = std::thread(second);
    } catch (const std::system_error&) {
    }
  }
  if (!other.joinable()) second();
  first();
  if (other.joinable()) other.join();
}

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

constexpr int kHeapSortMin = 64;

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

  void Run() {
    const int last = grid_.RowCount() - 1;
    if (last < 2) return;  // one data row or none: nothing can move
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
    MoveRows();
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

  // Ranks column col's cells: each row's counts, and the first two code units
  // that the text order reads, are taken once, the rows are sorted by the
  // column's comparison, and rows whose texts compare equal share a rank.
  // Comparing ranks then gives exactly what comparing the texts gives, without
  // touching them again. Counting and sorting run on two cores, each on half
  // of the rows; merging the halves hands out the ranks.
  void Rank(int col, TColumn& column) {
    const TColumnMode mode = column.Mode;
    const size_t n = rowCount_ - 1, half = n / 2;
    const bool counted = mode == TColumnMode::Keyed && flags_.SortByWord == 1;
    std::vector<TRankItem> items(n);
    auto fill = [&](size_t from, size_t to) {
      for (size_t k = from; k < to; ++k) {
        const int row = static_cast<int>(k) + 1;
        const std::u16string_view text = grid_.Cell(col, row);
        items[k] = {TextPrefix(text, mode != TColumnMode::Ordinal),
                    static_cast<uint32_t>(text.size()),
                    counted && !text.empty() ? CountWords(text) : 0, static_cast<uint32_t>(row)};
      }
    };
    // The texts' order: CompareText reads a-z as A-Z; the prefixes read the same.
    auto compareTexts = [&](const TRankItem& a, const TRankItem& b) {
      if (a.Prefix != b.Prefix) return a.Prefix < b.Prefix ? -1 : 1;
      const std::u16string_view ta = grid_.Cell(col, a.Row), tb = grid_.Cell(col, b.Row);
      return mode == TColumnMode::Ordinal ? Sign(ta.compare(tb)) : CompareText(ta, tb);
    };
    auto compare = [&](const TRankItem& a, const TRankItem& b) {
      if (mode != TColumnMode::Keyed) return compareTexts(a, b);
      const int c = CompareCellCounts(a.Length, a.Words, b.Length, b.Words, flags_);
      return c != TextDecides ? c : OrderText(compareTexts(a, b), flags_);
    };
    auto less = [&](const TRankItem& a, const TRankItem& b) { return compare(a, b) < 0; };
    RunBoth(
        n,
        [&] {
          fill(0, half);
          std::sort(items.begin(), items.begin() + half, less);
        },
        [&] {
          fill(half, n);
          std::sort(items.begin() + half, items.end(), less);
        });
    std::vector<uint32_t> ranks(rowCount_);
    uint32_t rank = 0;
    const TRankItem* last = nullptr;
    for (size_t i = 0, j = half; i < half || j < n;) {
      const TRankItem* next =
          j == n || (i < half && compare(items[i], items[j]) <= 0) ? &items[i++] : &items[j++];
      if (last && compare(*last, *next) != 0) ++rank;
      ranks[next->Row] = rank;
      last = next;
    }
    column.Ranks = std::move(ranks);
    column.RankCount = n == 0 ? 0 : rank + 1;
  }

  // Column col of original rows a and b.
  int CompareCells(int col, int a, int b) {
    const TColumn& column = Column(col);
    if (!column.Ranks.empty())
      return (column.Ranks[a] > column.Ranks[b]) - (column.Ranks[a] < column.Ranks[b]);
    if (column.Mode != TColumnMode::Handler) return 0;
    int res = 0;
    grid_.OnCustomCompare.Handler(grid_, grid_.Cell(col, a), grid_.Cell(col, b), res);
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
  //
  // A middle pivot can be driven to split off one row per pass (crafted input
  // makes the sort quadratic). As in introsort, a range nested deeper than
  // 2*log2(rows) passes is finished by heapsort instead, in O(n log n); only
  // rows that compare equal in every column may then be placed differently
  // among themselves. Ranges of fewer than kHeapSortMin rows go on with the
  // quicksort whatever their depth: that costs at most a constant per row, and
  // it keeps the quicksort's exact order on ordinary input, whose few deep
  // ranges are all small.
  void SortRowRange(int left, int right) {
    struct TRange {
      int Left, Right, Depth;
    };
    const int maxDepth = 2 * std::bit_width(static_cast<unsigned>(right - left + 1));
    std::vector<TRange> pending;
    int depth = 0;
    for (;;) {
      if (left >= right) {
        if (pending.empty()) return;
        const TRange next = pending.back();
        pending.pop_back();
        left = next.Left;
        right = next.Right;
        depth = next.Depth;
        continue;
      }
      if (depth > maxDepth && right - left + 1 >= kHeapSortMin) {
        HeapSort(left, right);
        left = right;  // done; take the next pending range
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
      ++depth;
      if (j - left < right - i) {
        if (i < right) pending.push_back({i, right, depth});
        right = j;
      } else {
        if (left < j) pending.push_back({left, j, depth});
        left = i;
      }
    }
  }

  // Sorts positions left..right in the sort's direction. Heapsort only ever
  // touches positions inside the range, so even a handler whose answers
  // contradict each other cannot lead it astray.
  void HeapSort(int left, int right) {
    auto before = [this](const TSortItem& a, const TSortItem& b) {
      return RowCompare(a, b) == -sortDir_;
    };
    std::make_heap(items_.begin() + left, items_.begin() + right + 1, before);
    std::sort_heap(items_.begin() + left, items_.begin() + right + 1, before);
  }

  // Puts the row that belongs at each position there. Gathering into a
  // scratch list reads the rows independently of each other, so their cache
  // misses overlap; following the permutation's cycles in place would make
  // every read wait for the one before.
  // The sort's other lists are released first to keep the peak low.
  void MoveRows() {
    std::vector<int32_t> order(rowCount_);
    for (int at = 1; at < rowCount_; ++at) order[at] = items_[at].Row;
    items_ = {};
    columns_ = {};
    std::vector<TRow> sorted(rowCount_);
    for (int at = 1; at < rowCount_; ++at) sorted[at] = std::move(grid_.Row(order[at]));
    for (int at = 1; at < rowCount_; ++at) grid_.Row(at) = std::move(sorted[at]);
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
