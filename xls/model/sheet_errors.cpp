/*
 * Builds the worksheet model's error messages with printf-style formats and throws each one as
 * core::EVarnelError; Raise formats into a 128-byte buffer, so snprintf cuts off any longer text.
 */
#include "xls/model/sheet_errors.h"

#include <cstdio>
#include <string>

#include "core/error.h"
#include "core/utf8.h"
#include "xls/ole2/ole2_errors.h"

namespace xls {

namespace {

[[noreturn]] void Raise(const char* format, auto... args) {
  char text[128];
  std::snprintf(text, sizeof text, format, args...);
  throw core::EVarnelError(text);
}

}  // namespace

void RaiseInvalidRow(int64_t row) {
  // The cast matches %lld, because int64_t may be long rather than long long.
  Raise("Invalid Row (%lld)", static_cast<long long>(row));
}

void RaiseInvalidColumn(int64_t column) {
  Raise("Invalid Column (%lld)", static_cast<long long>(column));
}

void RaiseDuplicatedRow() {
  throw core::EVarnelError("Duplicated ROW record");
}

void RaiseFormulaNotSupported(int64_t row, int64_t column, uint8_t token) {
  // %2x pads to two places with a space, so token 0x5 prints as "0x 5".
  Raise("Formula at Row %lld, column %lld is not supported. Token Id: 0x%2x",
        static_cast<long long>(row), static_cast<long long>(column), token);
}

}  // namespace xls
