#include "core/merged_areas.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace core {

// One pass over the bases, top to bottom and left to right. Per column, the
// last row an accepted area covers (`coveredTo`) and the rows of the bases not
// yet passed (`below`, in order) are all it needs: an area widens while the
// next column is free in its base row and stops before the next base of that
// row; it reaches down until the row above the first base in its columns.
// Whatever an earlier area covers in a column ends above the later base row,
// so a later area can never reach into it.
void TMergedAreas::Build(std::vector<TGridRect> bases, int colCount, int rowCount) {
  areas_.clear();
  const int lastCol = colCount - 1, lastRow = rowCount - 1;
  std::erase_if(bases, [&](const TGridRect& b) {
    return b.Left < 1 || b.Top < 1 || b.Left > lastCol || b.Top > lastRow;
  });
  std::sort(bases.begin(), bases.end(), [](const TGridRect& a, const TGridRect& b) {
    return a.Top != b.Top ? a.Top < b.Top : a.Left < b.Left;
  });
  if (!bases.empty()) {
    // The base rows of each column, ascending (bases are in row order).
    std::vector<uint32_t> start(colCount + 1, 0);
    for (const TGridRect& b : bases) ++start[b.Left + 1];
    for (int c = 0; c < colCount; ++c) start[c + 1] += start[c];
    std::vector<int> rows(bases.size());
    std::vector<uint32_t> next(start.begin(), start.end() - 1);  // first base not yet passed
    for (const TGridRect& b : bases) rows[next[b.Left]++] = b.Top;
    std::copy(start.begin(), start.end() - 1, next.begin());
    std::vector<int> coveredTo(colCount, 0);

    for (size_t i = 0; i < bases.size(); ++i) {
      const TGridRect& b = bases[i];
      const int col = b.Left, row = b.Top;
      ++next[col];
      // The cuts keep every base uncovered; should one be covered all the same,
      // it gets no area rather than one that overlaps.
      if (coveredTo[col] >= row) continue;
      int rightLimit = std::min(b.Right, lastCol);
      if (i + 1 < bases.size() && bases[i + 1].Top == row)
        rightLimit = std::min(rightLimit, bases[i + 1].Left - 1);
      int right = col;
      while (right < rightLimit && coveredTo[right + 1] < row) ++right;
      // The first base below in these columns lies in a later row: a base of
      // this row right of the base lies beyond `right`.
      int bottom = std::max(std::min(b.Bottom, lastRow), row);
      for (int c = col; c <= right; ++c)
        if (next[c] < start[c + 1]) bottom = std::min(bottom, rows[next[c]] - 1);
      for (int c = col; c <= right; ++c) coveredTo[c] = bottom;
      if (right > col || bottom > row) areas_.push_back({col, row, right, bottom});
    }
  }
  BuildIndex();
}

void TMergedAreas::BuildIndex() {
  bounds_.clear();
  offsets_.clear();
  entries_.clear();
  leaves_ = 0;
  if (areas_.empty()) return;
  for (const TGridRect& a : areas_) {
    bounds_.push_back(a.Top);
    bounds_.push_back(a.Bottom + 1);
  }
  std::sort(bounds_.begin(), bounds_.end());
  bounds_.erase(std::unique(bounds_.begin(), bounds_.end()), bounds_.end());
  leaves_ = std::bit_ceil(bounds_.size() - 1);
  auto band = [&](int row) {
    return static_cast<size_t>(std::lower_bound(bounds_.begin(), bounds_.end(), row) -
                               bounds_.begin());
  };
  // The nodes whose bands together make up an area's rows, counted, then filled.
  auto forNodes = [&](const TGridRect& a, auto&& visit) {
    for (size_t l = band(a.Top) + leaves_, r = band(a.Bottom + 1) + leaves_; l < r;
         l >>= 1, r >>= 1) {
      if (l & 1) visit(l++);
      if (r & 1) visit(--r);
    }
  };
  offsets_.assign(2 * leaves_ + 1, 0);
  for (const TGridRect& a : areas_) forNodes(a, [&](size_t n) { ++offsets_[n + 1]; });
  for (size_t n = 0; n < 2 * leaves_; ++n) offsets_[n + 1] += offsets_[n];
  entries_.resize(offsets_.back());
  std::vector<uint32_t> fill(offsets_.begin(), offsets_.end() - 1);
  for (uint32_t k = 0; k < areas_.size(); ++k)
    forNodes(areas_[k], [&](size_t n) { entries_[fill[n]++] = k; });
  for (size_t n = 1; n < 2 * leaves_; ++n)
    std::sort(entries_.begin() + offsets_[n], entries_.begin() + offsets_[n + 1],
              [&](uint32_t a, uint32_t b) { return areas_[a].Left < areas_[b].Left; });
}

const TGridRect* TMergedAreas::Find(int col, int row) const {
  if (areas_.empty()) return nullptr;
  const auto above = std::upper_bound(bounds_.begin(), bounds_.end(), row);
  if (above == bounds_.begin() || above == bounds_.end()) return nullptr;
  for (size_t n = static_cast<size_t>(above - bounds_.begin()) - 1 + leaves_; n >= 1; n >>= 1) {
    const auto first = entries_.begin() + offsets_[n], last = entries_.begin() + offsets_[n + 1];
    auto it =
        std::upper_bound(first, last, col, [&](int c, uint32_t k) { return c < areas_[k].Left; });
    if (it != first && areas_[*(it - 1)].Right >= col) return &areas_[*(it - 1)];
  }
  return nullptr;
}

}  // namespace core
