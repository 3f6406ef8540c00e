/*
 * Builds A1 cell names by appending column letters and then the decimal row number to a caller's
 * string, or to a new one.
 */
#include "cells/cell_name.h"

#include <charconv>

namespace cells {

void AppendColumnName(int col, std::string& out) {
  char letters[8];
  int n = 0;
  // Subtracting 1 at each step makes 26 give Z and 27 give AA; the letters come out last-first and
  // are reversed below, and a column of 0 or less appends nothing.
  for (int c = col; c > 0; c = (c - 1) / 26) letters[n++] = static_cast<char>('A' + (c - 1) % 26);
  while (n > 0) out += letters[--n];
}

void AppendCellName(int col, int row, std::string& out) {
  AppendColumnName(col, out);
  char digits[12];
  const auto result = std::to_chars(digits, digits + sizeof digits, row);
  out.append(digits, result.ptr);
}

std::string CellName(int col, int row) {
  std::string name;
  AppendCellName(col, row, name);
  return name;
}

}  // namespace cells
