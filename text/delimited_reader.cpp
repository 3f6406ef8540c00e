#include "text/delimited_reader.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "core/cell_text.h"
#include "core/error.h"
#include "core/file_access.h"
#include "text/encoding.h"
#include "text/file_progress.h"

namespace text {
namespace {

constexpr char16_t Quote = u'"';

// Lines end at CR, LF or NUL; after the end one CR and then one LF are
// skipped, so CR LF is one break and LF CR two. A NUL ends the text.
class TLineSplitter {
 public:
  explicit TLineSplitter(std::u16string_view text) : text_(text) {}

  bool Next(std::u16string_view& line) {
    const size_t size = text_.size();
    if (pos_ < size && text_[pos_] == u'\0') sawNul_ = true;
    if (pos_ >= size || sawNul_) return false;
    const size_t start = pos_;
    while (pos_ < size && text_[pos_] != u'\r' && text_[pos_] != u'\n' && text_[pos_] != u'\0')
      ++pos_;
    line = text_.substr(start, pos_ - start);
    if (pos_ < size && text_[pos_] == u'\0') {
      sawNul_ = true;
      return true;
    }
    if (pos_ < size && text_[pos_] == u'\r') ++pos_;
    if (pos_ < size && text_[pos_] == u'\n') ++pos_;
    return true;
  }

  // True once a NUL was met: nothing after it, in this piece or later ones, is text.
  bool SawNul() const { return sawNul_; }

 private:
  std::u16string_view text_;
  size_t pos_ = 0;
  bool sawNul_ = false;
};

// The decoded text in pieces that each end just after a line feed (the last
// piece excepted), so that every piece holds whole lines and can be freed as
// soon as they are stored: the grid then grows while the text shrinks.
// Empty when the text is invalid UTF-8.
std::vector<std::u16string> DecodePieces(std::string_view bytes) {
  constexpr size_t PieceBytes = 4 << 20;
  const TDetectedEncoding detected = DetectEncoding(bytes);
  bytes.remove_prefix(detected.MarkLength);
  const bool utf16 =
      detected.Encoding == TEncoding::Utf16LE || detected.Encoding == TEncoding::Utf16BE;
  // A line feed byte is never part of a longer character in UTF-8 or code page
  // 932; in UTF-16 the line feed is a whole code unit at an even offset.
  auto pieceEnd = [&](size_t from) {
    for (size_t i = from + PieceBytes; i < bytes.size(); ++i) {
      if (!utf16 && bytes[i] == '\n') return i + 1;
      if (utf16 && (i - from) % 2 == 0 && i + 1 < bytes.size()) {
        const bool lineFeed = detected.Encoding == TEncoding::Utf16LE
                                  ? bytes[i] == '\n' && bytes[i + 1] == '\0'
                                  : bytes[i] == '\0' && bytes[i + 1] == '\n';
        if (lineFeed) return i + 2;
      }
    }
    return bytes.size();
  };
  std::vector<std::u16string> pieces;
  for (size_t from = 0; from < bytes.size();) {
    const size_t end = pieceEnd(from);
    std::optional<std::u16string> piece = Decode(bytes.substr(from, end - from), detected.Encoding);
    if (!piece) return {};
    pieces.push_back(std::move(*piece));
    from = end;
  }
  return pieces;
}

// The closing quote of a quoted field whose opening quote has been removed: the
// last quote of the first odd-length run that a non-quote follows, or a quote
// that ends the line. npos when there is none.
size_t ClosingQuote(std::u16string_view s) {
  for (size_t i = 0; i < s.size();) {
    if (s[i] != Quote) {
      ++i;
      continue;
    }
    const size_t runStart = i;
    while (i < s.size() && s[i] == Quote) ++i;
    if (i == s.size() || (i - runStart) % 2 == 1) return i - 1;
  }
  return std::u16string_view::npos;
}

// A cell from a field's value: pairs of quotes reduced to one when the field
// was quoted, every vertical tab turned into CR LF.
core::TCellText MakeCell(std::u16string_view value, bool quoted, std::u16string& scratch) {
  if (!quoted && value.find(u'\v') == std::u16string_view::npos) return core::TCellText(value);
  scratch.clear();
  for (size_t i = 0; i < value.size(); ++i) {
    const char16_t ch = value[i];
    if (ch == u'\v') {
      scratch += u"\r\n";
      continue;
    }
    scratch += ch;
    if (quoted && ch == Quote && i + 1 < value.size() && value[i + 1] == Quote) ++i;
  }
  return core::TCellText(scratch);
}

void DropLeadingSpaces(std::u16string_view& rest) {
  while (rest.size() >= 2 && rest[0] == u' ') rest.remove_prefix(1);
}

// Splits one line into the cells of columns 1, 2, 3 …
void SplitFields(std::u16string_view rest, char16_t delimiter, std::vector<core::TCellText>& fields,
                 std::u16string& scratch) {
  constexpr size_t npos = std::u16string_view::npos;
  fields.clear();
  for (size_t p; (p = rest.find(delimiter)) != npos;) {
    while (p > 0 && rest.size() >= 2 && rest[0] == u' ') {
      rest.remove_prefix(1);
      --p;
    }
    size_t consumed = p + 1;
    if (rest[0] == Quote) {
      rest.remove_prefix(1);
      const size_t close = ClosingQuote(rest);
      if (close == npos) {
        fields.emplace_back();  // no closing quote: the field is lost
      } else {
        fields.push_back(MakeCell(rest.substr(0, close), true, scratch));
        rest.remove_prefix(close + 1);
      }
      // What lies between the closing quote and the next delimiter is dropped;
      // without a further delimiter it is read as the last field.
      const size_t next = rest.find(delimiter);
      consumed = next == npos ? 0 : next + 1;
    } else {
      fields.push_back(MakeCell(rest.substr(0, p), false, scratch));
    }
    rest.remove_prefix(consumed);
  }
  if (rest.empty()) return;  // a delimiter at the end of a line gives no trailing cell
  DropLeadingSpaces(rest);
  if (rest[0] == Quote) {
    rest.remove_prefix(1);
    if (!rest.empty() && rest.back() == Quote) rest.remove_suffix(1);
    fields.push_back(MakeCell(rest, true, scratch));
  } else {
    fields.push_back(MakeCell(rest, false, scratch));
  }
}

// Moves the line's cells into row r from column 1 on; cells beyond them keep
// their text.
void StoreRow(core::Grid& grid, int r, std::vector<core::TCellText>& fields) {
  if (fields.empty()) return;
  const size_t needed = fields.size() + 1;
  if (grid.ColCount() < static_cast<int>(needed)) grid.SetColCount(static_cast<int>(needed));
  for (size_t k = 0; k < fields.size(); ++k)
    grid.SetCell(static_cast<int>(k) + 1, r, fields[k].View());
}

}  // namespace

void LoadFromCSV(core::Grid& grid, const std::string& fileName, int maxRows) {
  LoadFromCSVStream(grid, core::ReadWholeFile(fileName), maxRows);
}

void LoadFromCSVStream(core::Grid& grid, std::istream& stream, int maxRows) {
  std::string bytes;
  char buffer[1 << 16];
  while (stream.read(buffer, sizeof buffer) || stream.gcount() > 0)
    bytes.append(buffer, static_cast<size_t>(stream.gcount()));
  LoadFromCSVStream(grid, std::move(bytes), maxRows);
}

void LoadFromCSVStream(core::Grid& grid, std::string bytes, int maxRows) {
  if (bytes.empty()) return;
  std::vector<std::u16string> pieces = DecodePieces(bytes);
  std::string().swap(bytes);  // only the decoded text is needed from here on

  size_t lineCount = 0;
  std::u16string_view line;
  for (const std::u16string& piece : pieces) {
    TLineSplitter counter(piece);
    while (counter.Next(line)) ++lineCount;
    if (counter.SawNul()) break;
  }
  if (lineCount == 0) throw core::EVarnelError("File is empty");
  const size_t rowsToRead =
      maxRows > 0 ? std::min(lineCount, static_cast<size_t>(maxRows)) : lineCount;
  if (rowsToRead >= static_cast<size_t>(INT_MAX))
    throw core::EVarnelError("File has too many lines");

  // The row count is known, so it is set once instead of growing step by step.
  grid.SetRowCount(static_cast<int>(rowsToRead) + 1);
  const char16_t delimiter = grid.Delimiter;
  TFileProgress progress(grid.OnFileProgress, lineCount);
  std::vector<core::TCellText> fields;
  std::u16string scratch;
  size_t done = 0;
  for (std::u16string& piece : pieces) {
    TLineSplitter lines(piece);
    while (done < rowsToRead && lines.Next(line)) {
      SplitFields(line, delimiter, fields, scratch);
      StoreRow(grid, static_cast<int>(done) + 1, fields);
      progress.Report(++done);
    }
    if (lines.SawNul() || done == rowsToRead) break;
    std::u16string().swap(piece);
  }
}

}  // namespace text
