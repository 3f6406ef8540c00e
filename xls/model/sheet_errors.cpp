#include "xls/model/sheet_errors.h"

#include <cstdio>
#include <string>

#include "core/error.h"

namespace xls {

namespace {

[[noreturn]] void Raise(const char* format, auto... args) {
  char text[128];
  std::snprintf(text, sizeof text, format, args...);
  throw core::EVarnelError(text);
}

// UTF-8 for a message; a broken surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF)
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    else if (c >= 0xD800 && c <= 0xDFFF)
      c = 0xFFFD;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace

void RaiseInvalidRow(int64_t row) {
  Raise("Invalid Row (%lld)", static_cast<long long>(row));
}

void RaiseInvalidColumn(int64_t column) {
  Raise("Invalid Column (%lld)", static_cast<long long>(column));
}

void RaiseDuplicatedRow() {
  throw core::EVarnelError("Duplicated ROW record");
}

void RaiseMissingRow(int64_t row) {
  Raise("Missing ROW Record for row %lld", static_cast<long long>(row));
}

void RaiseInvalidCellValue(std::u16string_view text) {
  throw core::EVarnelError("Invalid cell value: \"" + Utf16ToUtf8(text) + "\"");
}

void RaiseInvalidCellErrorCode(std::u16string_view text) {
  throw core::EVarnelError("Invalid cell error code: \"" + Utf16ToUtf8(text) + "\"");
}

void RaiseFormulaNotSupported(int64_t row, int64_t column, uint8_t token) {
  Raise("Formula at Row %lld, column %lld is not supported. Token Id: 0x%2x",
        static_cast<long long>(row), static_cast<long long>(column), token);
}

}  // namespace xls
