// The grid's sort settings and the two events through which the row sort asks
// the program how to compare a column.
#pragma once

#include <functional>
#include <string>
#include <string_view>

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

// OnCustomCompare(sender, str1, str2, res): sets res for str1 against str2
// (only its sign counts; it starts at 0, and stays 0 without a handler).
using TCustomCompareEvent =
    std::function<void(Grid& sender, std::u16string_view str1, std::u16string_view str2, int& res)>;

}  // namespace core
