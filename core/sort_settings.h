// The grid's sort settings and the two events through which the row sort asks
// the program how to compare a column.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/cell_compare.h"

namespace core {

class Grid;

enum class TSortDirection { Ascending, Descending };

// How a column is compared. The sort starts from Alphabetic (AlphabeticNoCase
// when IgnoreCase is on) and the OnGetFormat handler may change it. Alphabetic
// compares code units; AlphabeticNoCase compares as CompareText; Custom asks
// OnCustomCompare. Styles are never guessed from the cells' contents.
enum class TSortStyle { Alphabetic, AlphabeticNoCase, Custom };

// Always-off options of the grid's sort (whole rows move, column 0 included;
// empty cells get no rule of their own) are not settings here.
struct TSortSettings {
  int Column = 1;  // key column; a negative column makes QSort do nothing
  TSortDirection Direction = TSortDirection::Ascending;
  bool Full = true;         // a tie in one column is broken by the next, up to the last
  bool IgnoreCase = false;  // the starting style is AlphabeticNoCase
};

// OnGetFormat(sender, aCol, aStyle, aPrefix, aSuffix): chooses column aCol's
// style. The prefix and suffix belong to numeric styles, which this grid does
// not have; they are passed empty and not read back.
using TGetFormatEvent = std::function<void(Grid& sender, int aCol, TSortStyle& aStyle,
                                           std::u16string& aPrefix, std::u16string& aSuffix)>;

// Keys of an order the caller computes, one per text. A key is either
// copied here, into blocks whose bytes never move, or only referred to: a
// column may hold a million texts, and a caller that keeps its keys anyway
// (a cache of them) hands them over without another copy.
class TCollationKeys {
 public:
  void Clear() {
    keys_.clear();
    blocks_.clear();
    free_ = 0;
  }
  // Room for count keys in all, so that adding them wastes no memory.
  void Reserve(size_t count) { keys_.reserve(count); }
  // Appends a copy of key as the next key.
  void Add(std::string_view key) {
    if (key.size() > free_) {
      free_ = std::max(key.size(), BlockBytes);
      blocks_.push_back(std::make_unique<char[]>(free_));
      next_ = blocks_.back().get();
    }
    std::copy(key.begin(), key.end(), next_);
    keys_.emplace_back(next_, key.size());
    next_ += key.size();
    free_ -= key.size();
  }
  // Appends key as the next key without copying it. REQUIRES: its bytes stay
  // as they are while these keys are used (they are this object's own, or the
  // caller keeps them until the sort has ended).
  void AddView(std::string_view key) { keys_.push_back(key); }
  // Takes over the bytes other copied, which stay where they are, so that
  // keys viewing them may be added here; other's keys are not added.
  void TakeBytes(TCollationKeys&& other) {
    for (auto& block : other.blocks_) blocks_.push_back(std::move(block));
    other.Clear();
  }
  size_t Count() const { return keys_.size(); }
  std::string_view Key(size_t k) const { return keys_[k]; }

 private:
  static constexpr size_t BlockBytes = size_t{64} << 10;
  std::vector<std::string_view> keys_;
  std::vector<std::unique_ptr<char[]>> blocks_;  // the copied keys' bytes
  char* next_ = nullptr;                         // free bytes in the last block
  size_t free_ = 0;
};

// An order of the caller's own for the text step of a sort with flags (the
// reading order): Collate(grid, col, rows, keys) gives one key for the text
// of each (col, rows[k]), and where the counts leave two texts tied, their
// keys decide (byte by byte, a proper prefix first) before CompareText,
// whose order thus stays the last tie-break; SortByAsc turns both. The sort
// asks once per column, for one row of each distinct text (a-z read as A-Z,
// so texts equal when so read must have equal keys), and the caller works
// once per text; it has read every cell of the column by then, so the caller
// may read them from two threads. Keys it adds as views stay valid until
// the sort has ended. It may throw: the rows then stay as they were.
using TCollate = std::function<void(const Grid& grid, int col, std::span<const uint32_t> rows,
                                    TCollationKeys& keys)>;

// OnCustomCompare(sender, str1, str2, res): sets res for str1 against str2
// (only its sign counts; it starts at 0, and stays 0 without a handler).
using TCustomCompareEvent =
    std::function<void(Grid& sender, std::u16string_view str1, std::u16string_view str2, int& res)>;

}  // namespace core
