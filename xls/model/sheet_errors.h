// The worksheet model's failures, each raised as core::EVarnelError with its
// fixed English text.
#pragma once

#include <cstdint>
#include <string_view>

namespace xls {

// "Invalid Row (%d)": rows are 0-65535.
[[noreturn]] void RaiseInvalidRow(int64_t row);
// "Invalid Column (%d)": columns are 0-255.
[[noreturn]] void RaiseInvalidColumn(int64_t column);
[[noreturn]] void RaiseDuplicatedRow();
// "Missing ROW Record for row %d"
[[noreturn]] void RaiseMissingRow(int64_t row);
// "Invalid cell value: \"%s\"" (the value as text, empty for none).
[[noreturn]] void RaiseInvalidCellValue(std::u16string_view text);
// "Invalid cell error code: \"%s\""
[[noreturn]] void RaiseInvalidCellErrorCode(std::u16string_view text);
// "Formula at Row %d, column %d is not supported. Token Id: 0x%2x", counted from 1.
[[noreturn]] void RaiseFormulaNotSupported(int64_t row, int64_t column, uint8_t token);

inline constexpr int64_t MaxRow = 65535;
inline constexpr int64_t MaxColumn = 255;

inline void CheckRowCol(int64_t row, int64_t column) {
  if (row < 0 || row > MaxRow) RaiseInvalidRow(row);
  if (column < 0 || column > MaxColumn) RaiseInvalidColumn(column);
}

}  // namespace xls
