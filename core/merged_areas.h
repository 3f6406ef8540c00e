// The merged areas of a grid as they stand: worked out from the spans their
// base cells ask for, and found again by any cell they cover.
//
// A span is held by its base (top-left) cell and travels with the base's row
// and column, while the cells it covers stay where they are. After rows or
// columns moved, a span may therefore reach beyond the grid, over another base
// cell or into another area. The areas are cut back so that none of that
// happens: each is clipped to the grid's data area, stops left of the next base
// cell in its own row and above the first base cell below it in its columns,
// and (taken top to bottom, left to right) stops short of the areas before it.
// Every base cell thus stays visible, and no two areas overlap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/grid_rect.h"

namespace core {

class TMergedAreas {
 public:
  // `bases` holds one rectangle per base cell: Left/Top the base, Right/Bottom
  // where its span asks to reach (any value at or beyond the base).
  void Build(std::vector<TGridRect> bases, int colCount, int rowCount);

  // The areas of more than one cell, top to bottom, left to right.
  const std::vector<TGridRect>& Areas() const { return areas_; }

  // The area holding the cell, or nullptr when the cell lies in none.
  const TGridRect* Find(int col, int row) const;

 private:
  void BuildIndex();

  std::vector<TGridRect> areas_;
  // A segment tree over the row bands that the areas' tops and bottoms cut:
  // each node lists the areas covering all of its bands, ordered by Left. As
  // the areas do not overlap, those of one node are apart in their columns.
  std::vector<int> bounds_;        // distinct Top and Bottom + 1, ascending
  size_t leaves_ = 0;              // a power of two, at least bounds_.size() - 1
  std::vector<uint32_t> offsets_;  // node n's areas: entries_[offsets_[n], offsets_[n + 1])
  std::vector<uint32_t> entries_;  // indexes into areas_
};

}  // namespace core
