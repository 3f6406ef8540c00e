#include "core/row_sort.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/keyed_hash.h"
#include "core/run_both.h"
#include "core/text_kinds.h"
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

// The first four bytes of a collation key, packed the same way: a missing
// byte packs as 0, which no byte is below.
uint32_t KeyPrefix(std::string_view key) {
  uint32_t prefix = 0;
  for (size_t k = 0; k < 4; ++k)
    prefix = prefix << 8 | (k < key.size() ? static_cast<uint8_t>(key[k]) : 0);
  return prefix;
}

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


// How a column is compared, settled the first time the sort reaches it.
enum class TColumnMode : uint8_t { Unset, Keyed, Handler, Zero, Ordinal, NoCase };

struct TColumn {
  TColumnMode Mode = TColumnMode::Unset;
  // For the modes whose order is a fixed total preorder of the texts (Keyed,
  // Ordinal, NoCase): per original row, a number that compares as the cell
  // does. Filled when the sort first compares in this column.
  std::vector<int32_t> Ranks;
  uint32_t RankCount = 0;  // distinct ranks
};

constexpr int kHeapSortMin = 64;

// Moves a TSortProgress from `From` to `To` percent as the quicksort's passes
// partition rows, against `Expected` rows in all. Each thread adds what it
// partitioned in blocks, so the shared count is touched rarely.
class TPartitionMeter {
 public:
  static constexpr long Block = 1 << 16;

  TPartitionMeter(TSortProgress* progress, long rows, int from, int to)
      : progress_(progress),
        expected_(std::max(1L, rows * static_cast<long>(std::bit_width(static_cast<unsigned long>(rows))))),
        from_(from),
        to_(to) {}

  void Add(long rows) {
    if (!progress_ || rows == 0) return;
    const long done = std::min(done_.fetch_add(rows, std::memory_order_relaxed) + rows, expected_);
    Raise(*progress_, from_ + static_cast<int>((to_ - from_) * done / expected_));
  }

  static void Raise(TSortProgress& progress, int percent) { progress.Raise(percent); }

 private:
  TSortProgress* progress_;
  const long expected_;
  const int from_, to_;
  std::atomic<long> done_{0};
};

// Sorts positions left..right in the sort's direction: order.Key(at) is what
// position at is compared by, order.Compare(a, b) compares two of those, and
// order.Swap(i, j) exchanges two positions. Heapsort only ever touches
// positions inside the range, so even a handler whose answers contradict each
// other cannot lead it astray.
template <class TOrder>
void HeapSort(TOrder& order, int left, int right, int sortDir) {
  const int n = right - left + 1;
  auto before = [&](int a, int b) {
    return order.Compare(order.Key(left + a), order.Key(left + b)) == -sortDir;
  };
  // A heap whose root belongs last of its range.
  auto siftDown = [&](int root, int size) {
    for (int child; (child = 2 * root + 1) < size; root = child) {
      if (child + 1 < size && before(child, child + 1)) ++child;
      if (!before(root, child)) return;
      order.Swap(left + root, left + child);
    }
  };
  for (int k = n / 2; k-- > 0;) siftDown(k, n);
  for (int end = n - 1; end > 0; --end) {
    order.Swap(left, left + end);
    siftDown(0, end);
  }
}

// One pass of the grid's quicksort over positions left..right: the middle
// row as pivot, rows that compare equal never exchanged with each other.
// Returns where the two ranges left to sort begin and end: [left, j] and
// [i, right].
template <class TOrder>
std::pair<int, int> Partition(TOrder& order, int left, int right, int sortDir) {
  const auto pivot = order.Key((left + right) / 2);
  int i = left, j = right;
  do {
    while (order.Compare(pivot, order.Key(i)) == sortDir && i < right) ++i;
    while (order.Compare(order.Key(j), pivot) == sortDir && j > left) --j;
    if (i <= j) {
      if (i != j && order.Compare(order.Key(i), order.Key(j)) != 0) order.Swap(i, j);
      ++i;
      --j;
    }
  } while (i <= j);
  return {i, j};
}

// The grid's quicksort over positions left..right (order as for HeapSort). Of
// the two ranges a pass leaves, the smaller is sorted next and the larger waits
// on an explicit stack, which therefore never holds more than log2(rows)
// ranges. The ranges are disjoint, so the order they are sorted in does not
// change the result.
//
// A middle pivot can be driven to split off one row per pass (crafted input
// makes the sort quadratic). So the passes share a budget of 4*n*log2(n)
// rows partitioned; once it is spent, every range still to sort is finished
// by heapsort instead, in O(n log n); only rows that compare equal in every
// column may then be placed differently among themselves. Ranges of fewer
// than kHeapSortMin rows go on with the quicksort: that costs at most a
// constant per row. Ordinary input, even input whose ties make the quicksort
// nest ranges of a hundred rows 50 passes deep, partitions under 2*n*log2(n)
// rows and so keeps the quicksort's exact order; a limit on the depth alone
// would not.
template <class TOrder>
void SortRowRange(TOrder& order, int left, int right, int sortDir,
                  TPartitionMeter* meter = nullptr) {
  struct TRange {
    int Left, Right;
  };
  const long rows = right - left + 1;
  long budget = 4 * rows * std::bit_width(static_cast<unsigned long>(rows));
  long unreported = 0;  // rows partitioned since the meter last heard
  std::vector<TRange> pending;
  for (;;) {
    if (meter && unreported >= TPartitionMeter::Block) meter->Add(std::exchange(unreported, 0));
    if (left >= right) {
      if (pending.empty()) {
        if (meter) meter->Add(unreported);
        return;
      }
      const TRange next = pending.back();
      pending.pop_back();
      left = next.Left;
      right = next.Right;
      continue;
    }
    if (budget < 0 && right - left + 1 >= kHeapSortMin) {
      HeapSort(order, left, right, sortDir);
      left = right;  // done; take the next pending range
      continue;
    }
    budget -= right - left + 1;
    unreported += right - left + 1;
    const auto [i, j] = Partition(order, left, right, sortDir);
    // Next: [left, j] and [i, right]; an empty or single-row range is done.
    if (j - left < right - i) {
      if (i < right) pending.push_back({i, right});
      right = j;
    } else {
      if (left < j) pending.push_back({left, j});
      left = i;
    }
  }
}

// SortRowRange with the two ranges of the first pass sorted on two cores.
// They are disjoint and each is sorted as it would be otherwise, so only the
// time changes. For an order whose Compare and Swap touch nothing but the
// positions they are given (no handler, no ranking on demand).
template <class TOrder>
void SortRowRangeOnTwoCores(TOrder& order, int left, int right, int sortDir,
                            TPartitionMeter* meter) {
  if (static_cast<size_t>(right - left + 1) < ParallelItems)
    return SortRowRange(order, left, right, sortDir, meter);
  const std::pair<int, int> split = Partition(order, left, right, sortDir);
  if (meter) meter->Add(right - left + 1);
  RunBoth(
      true, [&] { SortRowRange(order, left, split.second, sortDir, meter); },
      [&] { SortRowRange(order, split.first, right, sortDir, meter); });
}

class TRowSorter {
 public:
  TRowSorter(Grid& grid, std::optional<TSortFlags> flags, const TCollate& collate,
             TSortProgress* progress, int firstRow)
      : grid_(grid),
        progress_(progress),
        first_(firstRow),
        column_(grid.SortSettings.Column),
        lastCol_(grid.ColCount() - 1),
        full_(grid.SortSettings.Full),
        sortDir_(grid.SortSettings.Direction == TSortDirection::Ascending ? 1 : -1),
        keyed_(flags.has_value()),
        flags_(flags.value_or(TSortFlags())),
        collate_(collate),
        columns_(std::max(grid.ColCount(), column_ + 1)) {}

  std::vector<int32_t> Run() {
    const int last = grid_.RowCount() - 1;
    if (last <= first_) return {};  // one row to sort or none: nothing can move
    rowCount_ = last + 1;
    const TColumn& key = Column(column_);
    Report(RankedPercent);
    TPartitionMeter meter(progress_, last, RankedPercent, SortedPercent);
    keyRanked_ = !key.Ranks.empty();
    tieCol_ = column_ + 1;
    const std::vector<int32_t>* next = nullptr;
    if (keyRanked_ && key.RankCount < static_cast<uint32_t>(last) && full_ && tieCol_ <= lastCol_ &&
        !Column(tieCol_).Ranks.empty())
      next = &columns_[tieCol_++].Ranks;
    // When the ranks decide every comparison, the rows themselves are sorted
    // beside their ranks: no handler can fail half way, and no list of all
    // rows is needed to move them afterwards.
    if (keyRanked_ && !(full_ && tieCol_ <= lastCol_)) {
      std::vector<int32_t>& keyRanks = columns_[column_].Ranks;
      if (!next) {
        std::vector<int32_t> ranks = std::move(keyRanks);
        columns_ = std::vector<TColumn>();
        return SortInPlace(std::move(ranks), meter);
      }
      std::vector<uint64_t> ranks(rowCount_);
      for (int r = 1; r <= last; ++r)
        ranks[r] = uint64_t(keyRanks[r]) << 32 | static_cast<uint32_t>((*next)[r]);
      columns_ = std::vector<TColumn>();
      return SortInPlace(std::move(ranks), meter);
    }
    items_.resize(rowCount_);
    for (int r = 1; r <= last; ++r)
      items_[r] = {
          keyRanked_ ? uint64_t(key.Ranks[r]) << 32 | (next ? static_cast<uint32_t>((*next)[r]) : 0)
                     : 0,
          r};
    TItemOrder order{*this};
    SortRowRange(order, first_, last, sortDir_, &meter);
    Report(SortedPercent);
    return MoveRows();
  }

 private:
  // Shares of the progress: ranking the key column up to RankedPercent, the
  // quicksort's passes up to SortedPercent, moving the rows the rest.
  static constexpr int RankedPercent = 30, SortedPercent = 95;

  void Report(int percent) {
    if (progress_) TPartitionMeter::Raise(*progress_, percent);
  }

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
    if (keyed_) return TColumnMode::Keyed;
    TSortStyle style =
        grid_.SortSettings.IgnoreCase ? TSortStyle::AlphabeticNoCase : TSortStyle::Alphabetic;
    if (grid_.OnGetFormat) {
      std::u16string prefix, suffix;
      grid_.OnGetFormat(grid_, col, style, prefix, suffix);
    }
    switch (style) {
      case TSortStyle::Alphabetic:
        return TColumnMode::Ordinal;
      case TSortStyle::AlphabeticNoCase:
        return TColumnMode::NoCase;
      case TSortStyle::Custom:
        return grid_.OnCustomCompare ? TColumnMode::Handler : TColumnMode::Zero;
    }
    return TColumnMode::Zero;
  }

  // Ranks column col's cells. Equal texts are gathered first, by a hash of
  // the text as the column's order reads it (a-z as A-Z unless Ordinal) and a
  // table of the distinct texts; only one text of each kind is then counted
  // and sorted by the column's comparison, so a list where each text occurs
  // many times costs little beyond one pass over its rows. Texts that compare
  // equal are exactly the equal texts (the counts follow from the text), so
  // each kind gets a rank of its own and comparing ranks gives exactly what
  // comparing the texts gives. Hashing and sorting the kinds run on two cores.
  void Rank(int col, TColumn& column) {
    const TColumnMode mode = column.Mode;
    const bool fold = mode != TColumnMode::Ordinal;
    const size_t n = rowCount_ - 1;
    // ranks[row] holds the row's kind, then its rank.
    TTextKinds gathered = GatherKinds(grid_, col, fold);
    std::vector<int32_t> ranks = std::move(gathered.Kind);
    const std::vector<uint32_t> kinds = std::move(gathered.FirstRows);

    // The caller's collation keys, one per kind (key k for kinds[k]).
    const bool collated = mode == TColumnMode::Keyed && collate_;
    TCollationKeys keys;
    if (collated) {
      collate_(grid_, col, kinds, keys);
      if (keys.Count() != kinds.size())
        throw std::logic_error("the collation gave a key count other than the text count");
    }

    // One item per kind, for its first row; ranks[that row] is the kind.
    const bool counted = mode == TColumnMode::Keyed && flags_.SortByWord == 1;
    const size_t m = kinds.size(), half = m / 2;
    std::vector<TRankItem> items(m);
    auto fill = [&](size_t from, size_t to) {
      for (size_t k = from; k < to; ++k) {
        const std::u16string_view text = grid_.Cell(col, static_cast<int>(kinds[k]));
        items[k] = {collated ? KeyPrefix(keys.Key(k)) : TextPrefix(text, fold),
                    static_cast<uint32_t>(text.size()),
                    counted && !text.empty() ? CountWords(text) : 0, kinds[k]};
      }
    };
    // The texts' order: CompareText reads a-z as A-Z; the prefixes read the same.
    auto compareTexts = [&](const TRankItem& a, const TRankItem& b) {
      if (a.Prefix != b.Prefix) return a.Prefix < b.Prefix ? -1 : 1;
      const std::u16string_view ta = grid_.Cell(col, a.Row), tb = grid_.Cell(col, b.Row);
      return mode == TColumnMode::Ordinal ? Sign(ta.compare(tb)) : CompareText(ta, tb);
    };
    // Collated: the keys (their prefixes first), then CompareText.
    auto compareKeys = [&](const TRankItem& a, const TRankItem& b) {
      if (a.Prefix != b.Prefix) return a.Prefix < b.Prefix ? -1 : 1;
      const int c = Sign(keys.Key(ranks[a.Row]).compare(keys.Key(ranks[b.Row])));
      return c != 0 ? c : CompareText(grid_.Cell(col, a.Row), grid_.Cell(col, b.Row));
    };
    auto compare = [&](const TRankItem& a, const TRankItem& b) {
      if (mode != TColumnMode::Keyed) return compareTexts(a, b);
      const int c = CompareCellCounts(a.Length, a.Words, b.Length, b.Words, flags_);
      if (c != TextDecides) return c;
      return OrderText(collated ? compareKeys(a, b) : compareTexts(a, b), flags_);
    };
    auto less = [&](const TRankItem& a, const TRankItem& b) { return compare(a, b) < 0; };
    RunBoth(
        col != 0 && m >= ParallelItems,
        [&] {
          fill(0, half);
          std::sort(items.begin(), items.begin() + half, less);
        },
        [&] {
          fill(half, m);
          std::sort(items.begin() + half, items.end(), less);
        });
    std::vector<int32_t> kindRanks(m);
    int32_t rank = 0;
    const TRankItem* last = nullptr;
    for (size_t i = 0, j = half; i < half || j < m;) {
      const TRankItem* next =
          j == m || (i < half && compare(items[i], items[j]) <= 0) ? &items[i++] : &items[j++];
      if (last && compare(*last, *next) != 0) ++rank;
      kindRanks[ranks[next->Row]] = rank;
      last = next;
    }
    items = std::vector<TRankItem>();
    keys = TCollationKeys();
    for (size_t row = 1; row < static_cast<size_t>(rowCount_); ++row)
      ranks[row] = kindRanks[ranks[row]];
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
    grid_.OnCustomCompare(grid_, grid_.Cell(col, a), grid_.Cell(col, b), res);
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

  // The order of the items: each compared by RowCompare.
  struct TItemOrder {
    TRowSorter& Sorter;
    TSortItem Key(int at) const { return Sorter.items_[at]; }
    int Compare(const TSortItem& a, const TSortItem& b) const { return Sorter.RowCompare(a, b); }
    void Swap(int i, int j) { std::swap(Sorter.items_[i], Sorter.items_[j]); }
  };

  // The order of the grid's rows by their ranks, held by position: a swap
  // exchanges two rows, their ranks and, unless the rows carry it themselves,
  // the rows they were when the sort began.
  template <class TRank>
  struct TRankedRows {
    TRank* Ranks;
    int32_t* Order;
    TRow* Rows;
    TRank Key(int at) const { return Ranks[at]; }
    int Compare(TRank a, TRank b) const { return (a > b) - (a < b); }
    void Swap(int i, int j) {
      std::swap(Ranks[i], Ranks[j]);
      if (Order) std::swap(Order[i], Order[j]);
      std::swap(Rows[i], Rows[j]);
    }
  };

  // Sorts the rows by ranks, which are by position, and returns the order
  // they were put in. Rows numbered 1, 2, 3 … in column 0 (as a file just
  // read is, and the grid after every sort command) carry where they stood:
  // the order is then read from them afterwards instead of being kept beside
  // them, which keeps the sort's memory to the ranks.
  template <class TRank>
  std::vector<int32_t> SortInPlace(std::vector<TRank> ranks, TPartitionMeter& meter) {
    bool numbered = true;
    for (int r = 1; r < rowCount_ && numbered; ++r)
      numbered = grid_.RowNumber(r) == static_cast<uint32_t>(r);
    std::vector<int32_t> order;
    if (!numbered) {
      order.resize(rowCount_);
      for (int at = 0; at < rowCount_; ++at) order[at] = at;
    }
    TRankedRows<TRank> rows{ranks.data(), numbered ? nullptr : order.data(), &grid_.Row(0)};
    SortRowRangeOnTwoCores(rows, first_, rowCount_ - 1, sortDir_, &meter);
    if (numbered) {
      ranks = std::vector<TRank>();
      order.resize(rowCount_);
      for (int at = 1; at < rowCount_; ++at) order[at] = static_cast<int32_t>(grid_.RowNumber(at));
    }
    return order;
  }

  // Puts the row that belongs at each position there; the sort's other lists
  // are released first to keep the peak low (assigned fresh lists: assigning
  // {} empties a list but keeps its memory).
  std::vector<int32_t> MoveRows() {
    std::vector<int32_t> order(rowCount_);
    for (int at = 1; at < rowCount_; ++at) order[at] = items_[at].Row;
    items_ = std::vector<TSortItem>();
    columns_ = std::vector<TColumn>();
    core::MoveRows(grid_, order);
    return order;
  }

  Grid& grid_;
  TSortProgress* const progress_;
  const int first_;  // rows before it stay where they are
  const int column_;
  const int lastCol_;
  const bool full_;
  const int sortDir_;
  const bool keyed_;  // every column compared by CompareCellTexts under flags_
  const TSortFlags flags_;
  const TCollate& collate_;
  int rowCount_ = 0;
  bool keyRanked_ = false;  // items carry the key column's ranks
  int tieCol_ = 0;          // the first column RowCompare consults beyond the items' ranks
  std::vector<TColumn> columns_;
  std::vector<TSortItem> items_;  // by position; [0] unused
};

}  // namespace

uint32_t HashText(std::u16string_view text, bool fold) {
  // Four code units to a word, a-z read as A-Z when fold.
  TKeyedHash hash;
  uint64_t word = 0;
  size_t k = 0;
  for (char16_t c : text) {
    if (fold && c >= u'a' && c <= u'z') c -= 0x20;
    word |= uint64_t(c) << (16 * (k++ % 4));
    if (k % 4 == 0) {
      hash.AddWord(word);
      word = 0;
    }
  }
  return static_cast<uint32_t>(hash.Finish(word, 2 * text.size()));
}

std::vector<int32_t> Sort(Grid& grid, int column, TSortDirection direction,
                          std::optional<TSortFlags> flags, const TCollate& collate,
                          TSortProgress* progress, int firstRow) {
  grid.SortSettings.Column = column;
  grid.SortSettings.Direction = direction;
  return QSort(grid, flags, collate, progress, firstRow);
}

std::vector<int32_t> QSort(Grid& grid, std::optional<TSortFlags> flags, const TCollate& collate,
                           TSortProgress* progress, int firstRow) {
  std::vector<int32_t> order;
  if (grid.SortSettings.Column >= 0)
    order = TRowSorter(grid, flags, collate, progress, std::max(firstRow, 1)).Run();
  if (progress) TPartitionMeter::Raise(*progress, 100);
  return order;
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
