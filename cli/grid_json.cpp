/*
 * Writes the grid's data area as JSON. WriteGridJson takes rows 1 to RowCount − 1 and columns 1 to
 * ColCount − 1, writes one array line per row, and passes each cell through JsonString, which
 * escapes quotes, backslashes and control characters and converts everything else to UTF-8.
 */
#include "cli/grid_json.h"

#include "text/encoding.h"

namespace cli {

std::string JsonString(std::u16string_view text) {
  std::string out = "\"";
  size_t plainStart = 0;
  auto flushPlain = [&](size_t end) {
    out += text::ToUtf8(text.substr(plainStart, end - plainStart));
  };
  // Characters that need no escape gather into a run, and flushPlain converts each run in one
  // call, so a surrogate pair, being above 0x20, is never split.
  for (size_t k = 0; k < text.size(); ++k) {
    const char16_t c = text[k];
    if (c >= 0x20 && c != u'"' && c != u'\\') continue;
    flushPlain(k);
    plainStart = k + 1;
    switch (c) {
      case u'"':
        out += "\\\"";
        break;
      case u'\\':
        out += "\\\\";
        break;
      case u'\n':
        out += "\\n";
        break;
      case u'\r':
        out += "\\r";
        break;
      case u'\t':
        out += "\\t";
        break;
      default: {
        static const char hex[] = "0123456789abcdef";
        out += "\\u00";
        out += hex[c >> 4];
        out += hex[c & 0xF];
      }
    }
  }
  flushPlain(text.size());
  out += '"';
  return out;
}

void WriteGridJson(std::ostream& out, const core::Grid& grid) {
  out << "{\"rowCount\": " << grid.RowCount() << ", \"colCount\": " << grid.ColCount()
      << ", \"cells\": [";
  for (int r = 1; r < grid.RowCount(); ++r) {
    out << (r > 1 ? ",\n  [" : "\n  [");
    for (int c = 1; c < grid.ColCount(); ++c) {
      if (c > 1) out << ", ";
      out << JsonString(grid.Cell(c, r));
    }
    out << ']';
  }
  // With no data rows the array closes on the same line, as "cells": []}.
  out << (grid.RowCount() > 1 ? "\n]}\n" : "]}\n");
}

}  // namespace cli
