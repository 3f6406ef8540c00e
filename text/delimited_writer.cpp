#include "text/delimited_writer.h"

#include <functional>

#include "core/safe_file.h"
#include "text/encoding.h"
#include "text/file_progress.h"

namespace text {
namespace {

constexpr char16_t Quote = u'"';

// Appends the field form of a cell's text: quotes doubled; quoted when the
// text holds a quote, the delimiter or a CR; inside quotes a CR LF becomes a
// vertical tab, or, when only the quotes called for quoting, a bare LF.
void AppendField(std::u16string_view t, char16_t delimiter, std::u16string& out) {
  constexpr size_t npos = std::u16string_view::npos;
  if (t.empty()) {
    out += u"\"\"";
    return;
  }
  const bool hasDelimiter = t.find(delimiter) != npos;
  const bool quotedForQuotes = !hasDelimiter && t.find(Quote) != npos;
  if (!quotedForQuotes && !hasDelimiter && t.find(u'\r') == npos) {
    out += t;
    return;
  }
  out += Quote;
  for (size_t i = 0; i < t.size(); ++i) {
    const char16_t ch = t[i];
    if (ch == Quote) {
      out += u"\"\"";
    } else if (ch == u'\r' && i + 1 < t.size() && t[i + 1] == u'\n') {
      if (!quotedForQuotes) {
        out += u'\v';
        ++i;
      }
    } else {
      out += ch;
    }
  }
  out += Quote;
}

// Builds the file a chunk of lines at a time and hands each chunk's bytes to
// sink, so that neither the whole text nor the whole file is held at once. A
// chunk always ends with a line, so no character is split between two.
void WriteCSV(const core::Grid& grid, bool unicode,
              const std::function<void(std::string_view)>& sink) {
  constexpr size_t ChunkUnits = 1 << 16;
  const int rows = grid.RowCount() - 1, cols = grid.ColCount() - 1;
  const char16_t delimiter = grid.Delimiter;
  TFileProgress progress(grid.OnFileProgress, rows > 0 ? rows : 0);
  std::u16string chunk;
  std::string bytes = unicode ? "\xEF\xBB\xBF" : "";
  auto flush = [&] {
    if (unicode)
      AppendUtf8(chunk, bytes);
    else
      AppendCp932(chunk, bytes);
    if (!bytes.empty()) sink(bytes);
    chunk.clear();
    bytes.clear();
  };
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= cols; ++c) {
      if (c > 1) chunk += delimiter;
      AppendField(grid.Cell(c, r), delimiter, chunk);
    }
    chunk += u"\r\n";
    if (chunk.size() >= ChunkUnits) flush();
    progress.Report(r);
  }
  flush();
}

}  // namespace

std::string EncodeCSV(const core::Grid& grid, bool unicode) {
  std::string out;
  WriteCSV(grid, unicode, [&](std::string_view bytes) { out += bytes; });
  return out;
}

TCp932Changes FindCp932Changes(const core::Grid& grid) {
  TCp932Changes changes;
  for (int r = 1; r < grid.RowCount(); ++r) {
    for (int c = 1; c < grid.ColCount(); ++c) {
      const size_t count = CountCp932Changes(grid.Cell(c, r));
      if (count > 0 && changes.Count == 0) {
        changes.Row = r;
        changes.Col = c;
      }
      changes.Count += count;
    }
  }
  return changes;
}

void SaveToCSV(const core::Grid& grid, const std::string& fileName, bool unicode) {
  core::TSafeFile file(fileName);
  WriteCSV(grid, unicode, [&](std::string_view bytes) { file.Write(bytes); });
  file.Commit();
}

}  // namespace text
