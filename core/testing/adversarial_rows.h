// Column-1 texts that drive a middle-pivot quicksort (the grid's) into its
// worst case: every pass picks the largest text of its range as the pivot and
// splits off only that one row, so a plain quicksort nests once per row and
// compares about n²/4 times.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace core::testing {

// n distinct texts of equal length and word count whose text order is their
// numeric order; the returned vector is the column top to bottom.
inline std::vector<std::u16string> AdversarialColumn(int n) {
  // Follow the quicksort on row positions: the middle row of [0, right] gets
  // the largest value not yet given, and the partition only exchanges it with
  // the last row, leaving [0, right - 1] for the next pass.
  std::vector<int> at(n), value(n);
  for (int p = 0; p < n; ++p) at[p] = p;
  for (int right = n - 1; right >= 0; --right) {
    const int middle = right / 2;
    value[at[middle]] = right;
    std::swap(at[middle], at[right]);
  }
  std::vector<std::u16string> texts(n);
  for (int row = 0; row < n; ++row) {
    std::string digits = std::to_string(value[row]);
    digits.insert(0, 9 - digits.size(), '0');
    texts[row].assign(digits.begin(), digits.end());
  }
  return texts;
}

}  // namespace core::testing
