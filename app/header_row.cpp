/*
 * Decides whether row 1 of a grid reads as a header row by classifying cell texts with the
 * typed-text conversion. Every non-empty cell of row 1 must be plain text, and at least one
 * column's first value below its head must be a number or a date.
 */
#include "app/header_row.h"

#include <algorithm>

#include "cells/typed_text/typed_text.h"

namespace app {
namespace {

// How far below row 1 a column's first value is looked for.
constexpr int RowsLookedAt = 10;

bool IsPlainText(std::u16string_view text) {
  return cells::ConvertTypedText(text).Kind == cells::TTypedText::TKind::String;
}

bool IsNumberOrDate(std::u16string_view text) {
  const cells::TTypedText::TKind kind = cells::ConvertTypedText(text).Kind;
  return kind == cells::TTypedText::TKind::Number || kind == cells::TTypedText::TKind::DateTime;
}

}  // namespace

bool LooksLikeHeaderRow(const core::Grid& grid) {
  if (grid.RowCount() < 3) return false;
  bool texts = false, aboveValues = false;
  // Rows 2 to 11 are searched, or fewer when the grid ends sooner: with RowCount 5, lastRow is 4.
  const int lastRow = std::min(grid.RowCount() - 1, 1 + RowsLookedAt);
  for (int c = 1; c < grid.ColCount(); ++c) {
    const std::u16string_view head = grid.Cell(c, 1);
    if (head.empty()) continue;
    if (!IsPlainText(head)) return false;
    texts = true;
    // Once a column has shown a number or date below its head, later columns skip this search, but
    // their heads are still checked for plain text.
    for (int r = 2; r <= lastRow && !aboveValues; ++r) {
      const std::u16string_view below = grid.Cell(c, r);
      if (below.empty()) continue;
      aboveValues = IsNumberOrDate(below);
      break;
    }
  }
  return texts && aboveValues;
}

}  // namespace app
