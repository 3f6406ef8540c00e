// The distinct texts of a column: each data row's text numbered by kind, the
// rows of equal texts sharing one number. The sort ranks one text of each
// kind; the duplicate commands group the kinds further by the caller's keys.
#pragma once

#include <cstdint>
#include <vector>

#include "core/grid.h"

namespace core {

struct TTextKinds {
  // By row (1 .. RowCount - 1; [0] unused): the kind of the row's text.
  std::vector<int32_t> Kind;
  // By kind, numbered in the order of their first rows: that first row.
  std::vector<uint32_t> FirstRows;
};

// The kinds of column col's texts, equal when so read (a-z read as A-Z when
// fold). Texts are found through a keyed hash (HashText) and a
// core::THashIndex, whose cost no choice of texts can make quadratic;
// hashing runs on two cores for a long column other than column 0.
TTextKinds GatherKinds(const Grid& grid, int col, bool fold);

}  // namespace core
