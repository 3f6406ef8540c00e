// The worksheet model's failures, each raised as core::EVarnelError with its
// fixed English text.
#pragma once

#include <cstdint>
#include <string_view>

#include "cells/workbook_facts.h"

namespace xls {

// "Invalid Row (%d)": rows are 0 .. XlsRows - 1.
[[noreturn]] void RaiseInvalidRow(int64_t row);
// "Invalid Column (%d)": columns are 0 .. XlsColumns - 1.
[[noreturn]] void RaiseInvalidColumn(int64_t column);
[[noreturn]] void RaiseDuplicatedRow();
// "Formula at Row %d, column %d is not supported. Token Id: 0x%2x", counted from 1.
[[noreturn]] void RaiseFormulaNotSupported(int64_t row, int64_t column, uint8_t token);

inline void CheckRowCol(int64_t row, int64_t column) {
  if (row < 0 || row >= cells::XlsRows) RaiseInvalidRow(row);
  if (column < 0 || column >= cells::XlsColumns) RaiseInvalidColumn(column);
}

}  // namespace xls
