// The grid's sort settings and the two events through which the row sort asks
// the program how to compare a column.
#pragma once

#include <functional>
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

// Keys of an order the caller computes, one per text, kept in one block
// rather than one string each, as a column may hold a million texts.
class TCollationKeys {
 public:
  void Clear() {
    bytes_.clear();
    ends_.clear();
  }
  // Appends the next key.
  void Add(std::string_view key) {
    bytes_.append(key);
    ends_.push_back(bytes_.size());
  }
  // Appends other's keys after these.
  void Append(const TCollationKeys& other) {
    const size_t base = bytes_.size();
    bytes_.append(other.bytes_);
    for (size_t end : other.ends_) ends_.push_back(base + end);
  }
  size_t Count() const { return ends_.size(); }
  std::string_view Key(size_t k) const {
    const size_t begin = k == 0 ? 0 : ends_[k - 1];
    return std::string_view(bytes_).substr(begin, ends_[k] - begin);
  }

 private:
  std::string bytes_;
  std::vector<size_t> ends_;
};

// An order of the caller's own for the text step of a sort with flags (the
// reading order): Collate(grid, col, rows, keys) gives one key for the text
// of each (col, rows[k]), and where the counts leave two texts tied, their
// keys decide (byte by byte, a proper prefix first) before CompareText,
// whose order thus stays the last tie-break; SortByAsc turns both. The sort
// asks once per column, for one row of each distinct text (a-z read as A-Z,
// so texts equal when so read must have equal keys), and the caller works
// once per text; it has read every cell of the column by then, so the caller
// may read them from two threads. It may throw: the rows then stay as they
// were.
using TCollate = std::function<void(const Grid& grid, int col, std::span<const uint32_t> rows,
                                    TCollationKeys& keys)>;

// OnCustomCompare(sender, str1, str2, res): sets res for str1 against str2
// (only its sign counts; it starts at 0, and stays 0 without a handler).
using TCustomCompareEvent =
    std::function<void(Grid& sender, std::u16string_view str1, std::u16string_view str2, int& res)>;

}  // namespace core
