#include "text/delimited_writer.h"

#include <algorithm>
#include <functional>

#include "core/run_both.h"
#include "core/safe_file.h"
#include "core/utf8.h"
#include "text/encoding.h"
#include "text/file_progress.h"

namespace text {
namespace {

constexpr char16_t Quote = u'"';

// The field form of a cell's text, as RFC 4180 has it and every reader takes
// it back: quoted when the text holds the delimiter, a quote or a line end,
// or begins or ends with a space (which some readers trim), and the empty
// text as "" ; inside the quotes each quote doubled and each line end (CR LF,
// or a lone CR or LF) written as CR LF. The text itself when it needs none of
// that (one pass over it); otherwise the field is built in scratch.
std::u16string_view FieldText(std::u16string_view t, char16_t delimiter, std::u16string& scratch) {
  if (t.empty()) return u"\"\"";
  bool quoted = t.front() == u' ' || t.back() == u' ';
  for (const char16_t ch : t)
    quoted |= ch == delimiter || ch == Quote || ch == u'\r' || ch == u'\n';
  if (!quoted) return t;
  scratch.assign(1, Quote);
  for (size_t i = 0; i < t.size(); ++i) {
    const char16_t ch = t[i];
    if (ch == Quote) {
      scratch += u"\"\"";
    } else if (ch == u'\r' || ch == u'\n') {
      scratch += u"\r\n";
      if (ch == u'\r' && i + 1 < t.size() && t[i + 1] == u'\n') ++i;
    } else {
      scratch += ch;
    }
  }
  scratch += Quote;
  return scratch;
}

// Rows first .. last - 1 as the file's bytes, each line ended by CR LF, in
// bytes (its memory reused).
void EncodeRows(const core::Grid& grid, bool unicode, int first, int last, std::string& bytes) {
  const int cols = grid.ColCount() - 1;
  const char16_t delimiter = grid.Delimiter;
  bytes.clear();
  std::u16string scratch;
  auto encode = [&](std::u16string_view text) {
    if (unicode)
      core::AppendUtf8(text, bytes);
    else
      AppendCp932(text, bytes);
  };
  // After a sort the rows' texts lie scattered through the grid's memory, so
  // reading each one waits for memory; asking for the texts of rows a little
  // ahead lets those waits overlap.
  constexpr int Ahead = 16;
  for (int r = first; r < last; ++r) {
    if (r + Ahead < last)
      for (int c = 1; c <= cols; ++c) __builtin_prefetch(grid.Cell(c, r + Ahead).data());
    for (int c = 1; c <= cols; ++c) {
      if (c > 1) encode(std::u16string_view(&delimiter, 1));
      encode(FieldText(grid.Cell(c, r), delimiter, scratch));
    }
    bytes += "\r\n";
  }
}

// Encodes the file in blocks of rows and hands each block's bytes to sink, so
// that neither the whole text nor the whole file is held at once. Blocks are
// encoded two at a time, one on another thread when the file is large enough
// for that to pay (they only read the grid);
// sink and the progress event run on this thread only while no block is
// being encoded, so a progress handler may look at the grid.
void WriteCSV(const core::Grid& grid, bool unicode, bool mark,
              const std::function<void(std::string_view)>& sink) {
  constexpr int BlockRows = 8192;
  const int rows = grid.RowCount() - 1;
  TFileProgress progress(grid.OnFileProgress, rows > 0 ? rows : 0);
  if (unicode && mark) sink("\xEF\xBB\xBF");
  auto deliver = [&](const std::string& bytes, int first, int last) {
    if (!bytes.empty()) sink(bytes);
    for (int r = first; r < last; ++r) progress.Report(r);
  };
  // Each block's bytes go to one of two buffers, made here and reused, with
  // room for a block of short rows (a small grid needs only a little).
  std::string bytes[2];
  const size_t room =
      std::min<size_t>(size_t(1) << 20, size_t(std::clamp(rows, 0, BlockRows)) * 128);
  for (std::string& buffer : bytes) buffer.reserve(room);
  const bool parallel = static_cast<size_t>(std::max(rows, 0)) >= core::ParallelItems;
  for (int first = 1; first <= rows; first += 2 * BlockRows) {
    const int middle = std::min(first + BlockRows, rows + 1);
    const int last = std::min(middle + BlockRows, rows + 1);
    core::RunBoth(
        parallel, [&] { EncodeRows(grid, unicode, first, middle, bytes[0]); },
        [&] { EncodeRows(grid, unicode, middle, last, bytes[1]); });
    deliver(bytes[0], first, middle);
    deliver(bytes[1], middle, last);
  }
}

}  // namespace

std::string EncodeCSV(const core::Grid& grid, bool unicode, bool mark) {
  std::string out;
  WriteCSV(grid, unicode, mark, [&](std::string_view bytes) { out += bytes; });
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

void SaveToCSV(const core::Grid& grid, const std::string& fileName, bool unicode, bool mark) {
  core::TSafeFile file(fileName);
  WriteCSV(grid, unicode, mark, [&](std::string_view bytes) { file.Write(bytes); });
  file.Commit();
}

}  // namespace text
