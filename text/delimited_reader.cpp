#include "text/delimited_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <vector>

#include "core/error.h"
#include "core/file_access.h"
#include "core/grid_limits.h"
#include "core/run_both.h"
#include "text/encoding.h"
#include "text/file_progress.h"

namespace text {
namespace {

// The file's bytes: a regular file is read a block at a time with pread, so
// its pages stay in the system's cache instead of this process; other input
// is held in memory.
class TByteSource {
 public:
  explicit TByteSource(std::string bytes) : bytes_(std::move(bytes)), size_(bytes_.size()) {}
  TByteSource(int fd, size_t size, std::string fileName)
      : fd_(fd), size_(size), fileName_(std::move(fileName)) {}

  size_t Size() const { return size_; }
  // Whether Read fills the buffer it is given (a file) or not (bytes in memory).
  bool Buffered() const { return fd_ >= 0; }

  // Bytes [from, from + count), count clipped to the end: a view of memory, or
  // read into buffer.
  std::string_view Read(size_t from, size_t count, std::string& buffer) const {
    count = std::min(count, size_ - std::min(from, size_));
    if (fd_ < 0) return std::string_view(bytes_).substr(from, count);
    buffer.resize(count);
    for (size_t got = 0; got < count;) {
      const ssize_t n = pread(fd_, buffer.data() + got, count - got, from + got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) core::ThrowFileError("Cannot read file", fileName_, errno);
      if (n == 0) {  // the file shrank while being read
        buffer.resize(got);
        break;
      }
      got += n;
    }
    return buffer;
  }

 private:
  std::string bytes_;
  int fd_ = -1;
  size_t size_;
  std::string fileName_;
};

// Where the text's blocks end. Each block but the last ends just after a line
// feed, so every block holds whole lines and decodes on its own: a line feed
// byte is never part of a longer character in UTF-8 or code page 932, and in
// UTF-16 the line feed is a whole code unit at an even offset.
std::vector<size_t> BlockEnds(const TByteSource& source, size_t start, TEncoding encoding) {
  // Even sizes keep every window at an even distance from the text's start,
  // so no UTF-16 line feed straddles two windows. Blocks of a quarter MiB keep
  // the reader's own memory (two blocks' bytes and decoded text) small beside
  // the grid's, and are still large enough that handing them between the two
  // threads costs nothing worth measuring.
  constexpr size_t BlockBytes = 1 << 18, WindowBytes = 1 << 16;
  const bool utf16 = encoding == TEncoding::Utf16LE || encoding == TEncoding::Utf16BE;
  const size_t size = source.Size();
  std::vector<size_t> ends;
  std::string buffer;
  for (size_t from = start; from < size;) {
    size_t end = size;
    // The last line feed before the block's limit, searched backwards a window
    // at a time; a block without one grows by BlockBytes.
    for (size_t lower = from, limit = from + BlockBytes; limit < size && end == size;
         lower = limit, limit += BlockBytes) {
      for (size_t high = limit; high > lower && end == size;) {
        const size_t low = high - std::min(WindowBytes, high - lower);
        const std::string_view bytes = source.Read(low, high - low, buffer);
        for (size_t i = bytes.size(); i-- > 0;) {
          if (!utf16) {
            if (bytes[i] != '\n') continue;
            end = low + i + 1;
          } else {
            if ((low + i - start) % 2 != 0 || i + 1 >= bytes.size()) continue;
            const bool lineFeed = encoding == TEncoding::Utf16LE
                                      ? bytes[i] == '\n' && bytes[i + 1] == '\0'
                                      : bytes[i] == '\0' && bytes[i + 1] == '\n';
            if (!lineFeed) continue;
            end = low + i + 2;
          }
          break;
        }
        high = low;
      }
    }
    ends.push_back(end);
    from = end;
  }
  return ends;
}

// Runs work(k) for k in [0, count): on this thread and one more, each taking
// every other k, when there is more than one (each block is large enough to
// pay for a thread).
template <class TWork>
void OnBothCores(size_t count, TWork&& work) {
  core::RunBoth(
      count > 1,
      [&] {
        for (size_t k = 0; k < count; k += 2) work(k);
      },
      [&] {
        for (size_t k = 1; k < count; k += 2) work(k);
      });
}

constexpr char16_t Quote = u'"';

bool IsLineEnd(char16_t ch) {
  return ch == u'\r' || ch == u'\n';
}

// The line ends in text: CR LF counts once, LF CR twice. Run on bytes, it
// counts the lines of UTF-8 or code page 932 text, where those two bytes
// always stand for themselves.
template <class TChar>
size_t LineEnds(std::basic_string_view<TChar> text) {
  size_t ends = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      ++ends;
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (text[i] == '\n') {
      ++ends;
    }
  }
  return ends;
}

// The lines of text: its line ends, and one more when text follows the last.
template <class TChar>
size_t CountLines(std::basic_string_view<TChar> text) {
  if (text.empty()) return 0;
  return LineEnds(text) + (IsLineEnd(text.back()) ? 0 : 1);
}

// Splits records into fields. A field is a view of the text parsed or, when
// its cell text differs from what the file holds (pairs of quotes, line ends
// other than CR LF, text after the closing quote), a span of scratch_.
class TRecordParser {
 public:
  enum class TEnd {
    Line,       // a line end closed the record; pos is past it
    Text,       // the text ended it; pos is the text's size
    OpenQuote,  // the text ended inside a quoted field
    TooMany,    // the record has more than MaxDelimitedColumns fields
  };

  explicit TRecordParser(char16_t delimiter) : delimiter_(delimiter) {}

  // Parses the record that starts at text[pos] and moves pos past it. At
  // OpenQuote the last field holds the quoted text up to the text's end.
  TEnd Parse(std::u16string_view text, size_t& pos) {
    fields_.clear();
    scratch_.clear();
    quotedVts_.clear();
    lineEnds_ = 0;
    const size_t n = text.size();
    size_t i = pos;
    TEnd end = TEnd::Text;
    for (;;) {
      if (fields_.size() == MaxDelimitedColumns) return TEnd::TooMany;
      if (i < n && text[i] == Quote) {
        if (!ParseQuoted(text, i)) {
          end = TEnd::OpenQuote;
          break;
        }
      } else {
        const size_t start = i;
        while (i < n && text[i] != delimiter_ && !IsLineEnd(text[i])) ++i;
        fields_.push_back({start, i - start, false});
      }
      if (i == n) break;
      if (text[i] == delimiter_) {
        ++i;
        continue;
      }
      ++lineEnds_;
      i += text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n' ? 2 : 1;
      end = TEnd::Line;
      break;
    }
    scanned_ += i - pos;
    pos = i;
    return end;
  }

  // The fields of the record last parsed from text, as the cells' texts.
  void Cells(std::u16string_view text, std::vector<std::u16string_view>& cells) const {
    cells.clear();
    for (const TField& field : fields_)
      cells.push_back((field.InScratch ? std::u16string_view(scratch_) : text)
                          .substr(field.Start, field.Length));
  }
  size_t FieldCount() const { return fields_.size(); }
  // Line ends the record took, its own end included.
  size_t LineEnds() const { return lineEnds_; }
  // The line ends before the quote that OpenQuote left open.
  size_t LineEndsBeforeOpenQuote() const { return openQuoteLineEnds_; }
  // Columns (from 1) of the record's quoted fields that hold a vertical tab.
  const std::vector<int>& QuotedVts() const { return quotedVts_; }
  // Whether any quoted field parsed so far held a line end.
  bool SawQuotedLineEnd() const { return sawQuotedLineEnd_; }
  size_t Scanned() const { return scanned_; }
  size_t ScratchHeld() const { return scratch_.capacity(); }
  void ReleaseScratch() { std::u16string().swap(scratch_); }

 private:
  struct TField {
    size_t Start, Length;
    bool InScratch;
  };

  // The quoted field at text[i], up to the next delimiter or line end; false
  // when the text ends before its closing quote.
  bool ParseQuoted(std::u16string_view text, size_t& i) {
    const size_t n = text.size(), open = i++;
    const size_t lineEndsBefore = lineEnds_;
    bool asWritten = true, vt = false;
    for (;; ++i) {
      while (i < n && text[i] != Quote && !IsLineEnd(text[i]) && text[i] != u'\v') ++i;
      if (i == n) {
        openQuoteLineEnds_ = lineEndsBefore;
        AddQuoted(text, open, n, n, asWritten);
        return false;
      }
      if (text[i] == Quote) {
        if (i + 1 < n && text[i + 1] == Quote) {
          asWritten = false;
          ++i;
          continue;
        }
        break;
      }
      if (text[i] == u'\v') {
        vt = true;
        continue;
      }
      ++lineEnds_;
      sawQuotedLineEnd_ = true;
      if (text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n')
        ++i;
      else
        asWritten = false;  // a lone CR or LF becomes CR LF
    }
    const size_t close = i++;
    while (i < n && text[i] != delimiter_ && !IsLineEnd(text[i])) ++i;
    AddQuoted(text, open, close, i, asWritten && i == close + 1);
    if (vt) quotedVts_.push_back(static_cast<int>(fields_.size()));
    return true;
  }

  // The field of the quoted text text[open + 1, close) and what follows the
  // closing quote up to end.
  void AddQuoted(std::u16string_view text, size_t open, size_t close, size_t end, bool asWritten) {
    if (asWritten) {
      fields_.push_back({open + 1, close - open - 1, false});
      return;
    }
    const size_t start = scratch_.size();
    for (size_t k = open + 1; k < close; ++k) {
      const char16_t ch = text[k];
      if (ch == u'\r' || ch == u'\n') {
        scratch_ += u"\r\n";
        if (ch == u'\r' && k + 1 < close && text[k + 1] == u'\n') ++k;
        continue;
      }
      scratch_ += ch;
      if (ch == Quote) ++k;  // the second of a pair
    }
    if (close + 1 < end) scratch_.append(text.substr(close + 1, end - close - 1));
    fields_.push_back({start, scratch_.size() - start, true});
  }

  char16_t delimiter_;
  std::vector<TField> fields_;
  std::u16string scratch_;
  std::vector<int> quotedVts_;
  size_t lineEnds_ = 0, openQuoteLineEnds_ = 0, scanned_ = 0;
  bool sawQuotedLineEnd_ = false;
};

// Finds where a record ends that runs over the end of a block, from inside
// a quoted field on, the text following a piece at a time.
class TRecordEndFinder {
 public:
  explicit TRecordEndFinder(char16_t delimiter) : delimiter_(delimiter) {}

  void StartInQuotes() { state_ = TState::InQuotes; }

  // The position just past the line end that ends the record in text, or npos
  // when it goes on after text (whose last unit is never a lone quote or CR
  // unless it is the file's last).
  size_t Find(std::u16string_view text) {
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
      ++scanned_;
      const char16_t ch = text[i];
      switch (state_) {
        case TState::InQuotes:
          if (ch != Quote) break;
          if (i + 1 < n && text[i + 1] == Quote)
            ++i;
          else
            state_ = TState::InField;
          break;
        case TState::FieldStart:
        case TState::InField:
          if (ch == delimiter_) {
            state_ = TState::FieldStart;
          } else if (IsLineEnd(ch)) {
            return ch == u'\r' && i + 1 < n && text[i + 1] == u'\n' ? i + 2 : i + 1;
          } else if (state_ == TState::FieldStart && ch == Quote) {
            state_ = TState::InQuotes;
          } else {
            state_ = TState::InField;
          }
          break;
      }
    }
    return std::u16string_view::npos;
  }
  size_t Scanned() const { return scanned_; }

 private:
  enum class TState { FieldStart, InField, InQuotes };
  char16_t delimiter_;
  TState state_ = TState::FieldStart;
  size_t scanned_ = 0;
};
// A regular file is read in blocks as needed; anything else (a pipe, a
// device) is read whole.
TByteSource OpenSource(const std::string& fileName, int fd) {
  struct stat info;
  if (fstat(fd, &info) != 0) core::ThrowFileError("Cannot open file", fileName, errno);
  if (S_ISDIR(info.st_mode)) core::ThrowFileError("Cannot open file", fileName, EISDIR);
  if (S_ISREG(info.st_mode)) return TByteSource(fd, static_cast<size_t>(info.st_size), fileName);
  std::string bytes;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      core::ThrowFileError("Cannot read file", fileName, errno);
    }
    bytes.append(buffer, got);
  }
  return TByteSource(std::move(bytes));
}

// What the first pass learns of one block: its lines and, unless the text is
// UTF-16, what its bytes tell of their encoding.
struct TBlockScan {
  size_t Lines = 0;
  TEncodingEvidence Evidence;
};

// Fills the grid's rows from records, growing the row count as they come
// (a file's lines are only an upper bound of its rows: one quoted field may
// span millions of lines), and checks the grid's cap.
class TRowFiller {
 public:
  TRowFiller(core::Grid& grid, size_t rowsToRead, size_t lines)
      : grid_(grid), rowsToRead_(rowsToRead), progress_(grid.OnFileProgress, lines) {
    grid_.SetRowCount(static_cast<int>(std::min(rowsToRead_, FirstRows)) + 1);
  }

  bool Full() const { return done_ == rowsToRead_; }
  size_t Done() const { return done_; }
  // The line (from 1) that the next record starts on.
  size_t NextLine() const { return linesDone_ + 1; }

  // Stores the record the parser read from text as the next row.
  void Add(const TRecordParser& parser, std::u16string_view text, bool lastLineUnended) {
    const size_t row = done_ + 1;
    if (row >= static_cast<size_t>(grid_.RowCount()))
      grid_.SetRowCount(static_cast<int>(std::min(rowsToRead_, 2 * done_)) + 1);
    parser.Cells(text, cells_);
    grid_.SetRowCells(static_cast<int>(row), cells_);
    const int64_t cols = grid_.ColCount() - 1;
    if (static_cast<int64_t>(row) * cols > core::MaxGridCells)
      throw core::EVarnelError("Line " + std::to_string(NextLine()) + " makes the grid " +
                               std::to_string(row) + " rows by " + std::to_string(cols) +
                               " columns, more than the " + std::to_string(core::MaxGridCells) +
                               " cells this program opens");
    for (const int col : parser.QuotedVts()) quotedVts_.push_back({static_cast<int>(row), col});
    done_ = row;
    linesDone_ += parser.LineEnds() + (lastLineUnended ? 1 : 0);
    progress_.Report(linesDone_);
  }

  // Ends the grid with the last row read. In a file of an earlier version
  // (no quoted field held a line end), the vertical tabs of quoted fields
  // were its cells' line breaks.
  void Finish(bool legacyLineBreaks) {
    grid_.SetRowCount(static_cast<int>(done_) + 1);
    if (!legacyLineBreaks) return;
    for (const auto& [row, col] : quotedVts_) {
      std::u16string text(grid_.Cell(col, row));
      for (size_t k; (k = text.find(u'\v')) != std::u16string::npos;) text.replace(k, 1, u"\r\n");
      grid_.SetCell(col, row, text);
    }
  }

 private:
  // Rows made at the start; the count doubles from there as rows come.
  static constexpr size_t FirstRows = 1 << 16;
  core::Grid& grid_;
  size_t rowsToRead_, done_ = 0, linesDone_ = 0;
  TFileProgress progress_;
  std::vector<std::u16string_view> cells_;
  std::vector<std::pair<int, int>> quotedVts_;
};

// Reads the text in two passes over its blocks, both on two cores. The first
// counts each block's lines and, for unmarked text, checks its bytes (whether
// they are valid UTF-8) before the grid changes. The second decodes each block
// while the one before it is split into records and stored, so that besides
// the cells only two blocks of decoded text exist at any time, and a record
// that runs over the end of its block.
TDelimitedRead Load(core::Grid& grid, const TByteSource& source, int maxRows) {
  TDelimitedRead result;
  if (source.Size() == 0) return result;
  std::string head;
  const TDetectedEncoding marked = DetectEncoding(source.Read(0, 3, head));
  const bool utf16 = marked.Encoding == TEncoding::Utf16LE || marked.Encoding == TEncoding::Utf16BE;
  const bool unmarked = marked.MarkLength == 0;
  const std::vector<size_t> ends = BlockEnds(source, marked.MarkLength, marked.Encoding);
  auto read = [&](size_t k, std::string& buffer) {
    const size_t from = k == 0 ? marked.MarkLength : ends[k - 1];
    return source.Read(from, ends[k] - from, buffer);
  };

  // Two blocks' bytes and text, made here large enough for the largest block
  // and reused by both passes: the threads fill them instead of allocating
  // their own, which a thread's heap would keep after reading. OnBothCores
  // gives even blocks to one thread and odd ones to the other.
  struct TBlock {
    std::string Bytes;
    std::u16string Text;
    size_t FirstInvalid = std::u16string::npos;
  };
  size_t largest = 0;
  for (size_t k = 0; k < ends.size(); ++k)
    largest = std::max(largest, ends[k] - (k == 0 ? marked.MarkLength : ends[k - 1]));
  TBlock slots[2];
  for (TBlock& slot : slots) {
    if (source.Buffered()) slot.Bytes.reserve(largest);
    slot.Text.reserve(utf16 ? largest / 2 + 1 : largest);
  }

  std::vector<TBlockScan> scans(ends.size());
  OnBothCores(ends.size(), [&](size_t k) {
    TBlock& slot = slots[k % 2];
    const std::string_view bytes = read(k, slot.Bytes);
    if (utf16) {
      DecodeInto(bytes, marked.Encoding, slot.Text);
      scans[k].Lines = CountLines<char16_t>(slot.Text);
    } else {
      scans[k].Evidence.Add(bytes);
      scans[k].Lines = CountLines<char>(bytes);
    }
  });
  TEncodingEvidence evidence;
  size_t lineCount = 0;
  for (const TBlockScan& scan : scans) {
    evidence.Add(scan.Evidence);
    lineCount += scan.Lines;
  }
  result.Encoding = unmarked ? evidence.Encoding() : marked.Encoding;
  result.Marked = !unmarked;
  if (lineCount == 0) throw core::EVarnelError("File is empty");
  const size_t rowsToRead =
      maxRows > 0 ? std::min(lineCount, static_cast<size_t>(maxRows)) : lineCount;
  if (rowsToRead >= static_cast<size_t>(INT_MAX))
    throw core::EVarnelError("File has too many lines");

  // A file refused part way leaves the grid's counts as they were and its data
  // rows empty: never a grid beyond its cap.
  const int startRows = grid.RowCount(), startCols = grid.ColCount();
  try {
    TRowFiller rows(grid, rowsToRead, lineCount);
    TRecordParser parser(grid.Delimiter);
    TRecordEndFinder endFinder(grid.Delimiter);
    // A record that runs over the end of its block, gathered until it ends.
    std::u16string carried;
    bool carrying = false;
    auto warn = [&](TReadWarning::TKind kind, size_t line) {
      for (const TReadWarning& warning : result.Warnings)
        if (warning.Kind == kind) return;
      result.Warnings.push_back({kind, line});
    };
    auto throwTooMany = [&] {
      throw core::EVarnelError("Line " + std::to_string(rows.NextLine()) + " has more than " +
                               std::to_string(MaxDelimitedColumns) + " fields; at most " +
                               std::to_string(MaxDelimitedColumns) + " columns are read");
    };
    // Parses and stores records of text from pos on until the text or the rows
    // to read end; false when the last one runs over the end of text.
    auto addRecords = [&](std::u16string_view text, size_t pos, bool last) {
      while (pos < text.size() && !rows.Full()) {
        const size_t start = pos;
        const TRecordParser::TEnd end = parser.Parse(text, pos);
        if (end == TRecordParser::TEnd::TooMany) throwTooMany();
        if (end == TRecordParser::TEnd::OpenQuote) {
          if (!last) {
            carried.assign(text.substr(start));
            return false;
          }
          warn(TReadWarning::TKind::UnclosedQuote,
               rows.NextLine() + parser.LineEndsBeforeOpenQuote());
        }
        // A record the text's end closed took one line more, unless that
        // line had ended (a quote left open before the file's last line end).
        rows.Add(parser, text, end != TRecordParser::TEnd::Line && !IsLineEnd(text[pos - 1]));
        result.UnitsHeld = std::max(result.UnitsHeld, carried.capacity() + parser.ScratchHeld());
      }
      return true;
    };

    auto decode = [&](size_t k, TBlock& block) {
      block.FirstInvalid = DecodeInto(read(k, block.Bytes), result.Encoding, block.Text);
    };
    decode(0, slots[0]);
    size_t current = 0, linesBefore = 0;
    // The next block decodes on the other core while this one fills rows.
    for (size_t k = 0; k < ends.size() && !rows.Full(); ++k) {
      const bool more = k + 1 < ends.size();
      core::RunBoth(
          more,
          [&] {
            const std::u16string_view text = slots[current].Text;
            if (const size_t invalid = slots[current].FirstInvalid; invalid != std::u16string::npos)
              warn(TReadWarning::TKind::InvalidBytes,
                   linesBefore + LineEnds(text.substr(0, invalid)) + 1);
            size_t pos = 0;
            if (carrying) {
              const size_t end = endFinder.Find(text);
              if (end == std::u16string_view::npos && more) {
                carried += text;
                result.UnitsHeld = std::max(result.UnitsHeld, carried.capacity());
                return;
              }
              pos = end == std::u16string_view::npos ? text.size() : end;
              carried += text.substr(0, pos);
              // Parsed as a text of its own: its last record may again be open.
              addRecords(carried, 0, true);
              std::u16string().swap(carried);
              parser.ReleaseScratch();
              carrying = false;
            }
            if (!addRecords(text, pos, !more)) {
              carrying = true;
              endFinder.StartInQuotes();
            }
          },
          [&] {
            if (more) decode(k + 1, slots[1 - current]);
          });
      linesBefore += scans[k].Lines;
      current = 1 - current;
    }
    rows.Finish(!parser.SawQuotedLineEnd());
    result.UnitsScanned = parser.Scanned() + endFinder.Scanned();
  } catch (const core::EVarnelError&) {
    grid.SetRowCount(1);
    grid.SetRowCount(startRows);
    grid.SetColCount(startCols);
    throw;
  }
  return result;
}

}  // namespace

std::string TReadWarning::Message() const {
  const std::string line = std::to_string(Line);
  switch (Kind) {
    case TKind::InvalidBytes:
      return "Line " + line +
             " holds bytes that are not characters of the file's encoding; they were read as "
             "U+FFFD";
    case TKind::UnclosedQuote:
      break;
  }
  return "The quote that opens a field on line " + line +
         " is never closed; the text from it to the end of the file was read as the last cell";
}

TDelimitedRead LoadFromCSV(core::Grid& grid, const std::string& fileName, int maxRows) {
  const int fd = open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) core::ThrowFileError("Cannot open file", fileName, errno);
  struct TCloser {
    int fd;
    ~TCloser() { close(fd); }
  } closer{fd};
  return Load(grid, OpenSource(fileName, fd), maxRows);
}

TDelimitedRead LoadFromCSVStream(core::Grid& grid, std::istream& stream, int maxRows) {
  std::string bytes;
  char buffer[1 << 16];
  while (stream.read(buffer, sizeof buffer) || stream.gcount() > 0)
    bytes.append(buffer, static_cast<size_t>(stream.gcount()));
  return Load(grid, TByteSource(std::move(bytes)), maxRows);
}

TDelimitedRead LoadFromCSVStream(core::Grid& grid, std::string bytes, int maxRows) {
  return Load(grid, TByteSource(std::move(bytes)), maxRows);
}

}  // namespace text
