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
#include "core/run_both.h"
#include "text/encoding.h"
#include "text/file_progress.h"

namespace text {
namespace {

constexpr char16_t Quote = u'"';

// Lines end at CR, LF or NUL; after the end one CR and then one LF are
// skipped, so CR LF is one break and LF CR two. A NUL ends the text. Run on
// bytes, it finds the lines of UTF-8 or code page 932 text, where those three
// bytes always stand for themselves.
template <class TChar>
class TLineSplitter {
 public:
  using TView = std::basic_string_view<TChar>;
  explicit TLineSplitter(TView text) : text_(text) {}

  bool Next(TView& line) {
    const size_t size = text_.size();
    if (pos_ < size && text_[pos_] == '\0') sawNul_ = true;
    if (pos_ >= size || sawNul_) return false;
    const size_t start = pos_;
    while (pos_ < size && text_[pos_] != '\r' && text_[pos_] != '\n' && text_[pos_] != '\0') ++pos_;
    line = text_.substr(start, pos_ - start);
    if (pos_ < size && text_[pos_] == '\0') {
      sawNul_ = true;
      return true;
    }
    if (pos_ < size && text_[pos_] == '\r') ++pos_;
    if (pos_ < size && text_[pos_] == '\n') ++pos_;
    return true;
  }

  // True once a NUL was met: nothing after it, in this piece or later ones, is text.
  bool SawNul() const { return sawNul_; }

 private:
  TView text_;
  size_t pos_ = 0;
  bool sawNul_ = false;
};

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

// A cell's text from a field's value: pairs of quotes reduced to one when the
// field was quoted, every vertical tab turned into CR LF. The value itself when
// nothing changes; otherwise the text is appended to scratch, which the caller
// has reserved large enough that earlier texts stay in place.
std::u16string_view CellText(std::u16string_view value, bool quoted, std::u16string& scratch) {
  if (value.find(u'\v') == std::u16string_view::npos &&
      (!quoted || value.find(u"\"\"") == std::u16string_view::npos))
    return value;
  const size_t start = scratch.size();
  for (size_t i = 0; i < value.size(); ++i) {
    const char16_t ch = value[i];
    if (ch == u'\v') {
      scratch += u"\r\n";
      continue;
    }
    scratch += ch;
    if (quoted && ch == Quote && i + 1 < value.size() && value[i + 1] == Quote) ++i;
  }
  return std::u16string_view(scratch).substr(start);
}

void DropLeadingSpaces(std::u16string_view& rest) {
  while (rest.size() >= 2 && rest[0] == u' ') rest.remove_prefix(1);
}

// Splits one line into the cells of columns 1, 2, 3 …; false when it has
// more than MaxDelimitedColumns.
bool SplitFields(std::u16string_view rest, char16_t delimiter,
                 std::vector<std::u16string_view>& fields, std::u16string& scratch) {
  constexpr size_t npos = std::u16string_view::npos;
  fields.clear();
  scratch.clear();
  scratch.reserve(2 * rest.size());  // a vertical tab becomes two units
  for (size_t p; (p = rest.find(delimiter)) != npos;) {
    if (fields.size() == MaxDelimitedColumns) return false;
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
        fields.push_back(CellText(rest.substr(0, close), true, scratch));
        rest.remove_prefix(close + 1);
      }
      // What lies between the closing quote and the next delimiter is dropped;
      // without a further delimiter it is read as the last field.
      const size_t next = rest.find(delimiter);
      consumed = next == npos ? 0 : next + 1;
    } else {
      fields.push_back(CellText(rest.substr(0, p), false, scratch));
    }
    rest.remove_prefix(consumed);
  }
  if (rest.empty()) return true;  // a delimiter at the end of a line gives no trailing cell
  if (fields.size() == MaxDelimitedColumns) return false;
  DropLeadingSpaces(rest);
  if (rest[0] == Quote) {
    rest.remove_prefix(1);
    if (!rest.empty() && rest.back() == Quote) rest.remove_suffix(1);
    fields.push_back(CellText(rest, true, scratch));
  } else {
    fields.push_back(CellText(rest, false, scratch));
  }
  return true;
}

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

// What the first pass learns of one block: its lines up to its first NUL and,
// unless the text is UTF-16, what its bytes tell of their encoding.
struct TBlockScan {
  size_t Lines = 0;
  bool SawNul = false;
  TEncodingEvidence Evidence;
};

template <class TChar>
void CountLines(std::basic_string_view<TChar> text, TBlockScan& scan) {
  TLineSplitter<TChar> splitter(text);
  std::basic_string_view<TChar> line;
  while (splitter.Next(line)) ++scan.Lines;
  scan.SawNul = splitter.SawNul();
}

// Reads the text in two passes over its blocks, both on two cores. The first
// counts each block's lines and, for UTF-8 and unmarked text, checks its bytes
// (whether the UTF-8 is valid; which encoding unmarked text is in) before the
// grid changes. The second decodes each block while the one before it is split
// into cells and stored, so that besides the cells only two blocks of decoded
// text exist at any time.
void Load(core::Grid& grid, const TByteSource& source, int maxRows) {
  if (source.Size() == 0) return;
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
    bool Valid = false;
  };
  size_t largest = 0;
  for (size_t k = 0; k < ends.size(); ++k)
    largest = std::max(largest, ends[k] - (k == 0 ? marked.MarkLength : ends[k - 1]));
  TBlock slots[2];
  for (TBlock& slot : slots) {
    if (source.Buffered()) slot.Bytes.reserve(largest);
    slot.Text.reserve(utf16 ? largest / 2 : largest);
  }

  std::vector<TBlockScan> scans(ends.size());
  OnBothCores(ends.size(), [&](size_t k) {
    TBlock& slot = slots[k % 2];
    const std::string_view bytes = read(k, slot.Bytes);
    if (utf16) {
      DecodeInto(bytes, marked.Encoding, slot.Text);
      CountLines<char16_t>(slot.Text, scans[k]);
    } else {
      scans[k].Evidence.Add(bytes);
      CountLines<char>(bytes, scans[k]);
    }
  });
  TEncodingEvidence evidence;
  size_t lineCount = 0, blocks = 0;
  bool sawNul = false;
  for (const TBlockScan& scan : scans) {
    evidence.Add(scan.Evidence);
    if (sawNul) continue;
    lineCount += scan.Lines;
    ++blocks;
    sawNul = scan.SawNul;
  }
  const TEncoding encoding = unmarked ? evidence.Encoding() : marked.Encoding;
  // Invalid UTF-8 decodes to nothing at all.
  if (encoding == TEncoding::Utf8 && !evidence.ValidUtf8) lineCount = 0;
  if (lineCount == 0) throw core::EVarnelError("File is empty");
  const size_t rowsToRead =
      maxRows > 0 ? std::min(lineCount, static_cast<size_t>(maxRows)) : lineCount;
  if (rowsToRead >= static_cast<size_t>(INT_MAX))
    throw core::EVarnelError("File has too many lines");

  // The row count is known, so it is set once instead of growing step by step.
  grid.SetRowCount(static_cast<int>(rowsToRead) + 1);
  const char16_t delimiter = grid.Delimiter;
  TFileProgress progress(grid.OnFileProgress, lineCount);
  std::vector<std::u16string_view> fields;
  std::u16string scratch;
  auto decode = [&](size_t k, TBlock& block) {
    block.Valid = DecodeInto(read(k, block.Bytes), encoding, block.Text);
  };
  decode(0, slots[0]);
  size_t done = 0, current = 0;
  // A block that no longer decodes means the file changed between the passes.
  // The next block decodes on the other core while this one fills rows.
  for (size_t k = 0; k < blocks && done < rowsToRead && slots[current].Valid; ++k) {
    const bool more = k + 1 < blocks;
    core::RunBoth(
        more,
        [&] {
          TLineSplitter<char16_t> lines(slots[current].Text);
          std::u16string_view line;
          while (done < rowsToRead && lines.Next(line)) {
            if (!SplitFields(line, delimiter, fields, scratch))
              throw core::EVarnelError("Line " + std::to_string(done + 1) + " has more than " +
                                       std::to_string(MaxDelimitedColumns) + " fields; at most " +
                                       std::to_string(MaxDelimitedColumns) + " columns are read");
            grid.SetRowCells(static_cast<int>(done) + 1, fields);
            progress.Report(++done);
          }
        },
        [&] {
          if (more) decode(k + 1, slots[1 - current]);
        });
    current = 1 - current;
  }
}

}  // namespace

void LoadFromCSV(core::Grid& grid, const std::string& fileName, int maxRows) {
  const int fd = open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) core::ThrowFileError("Cannot open file", fileName, errno);
  struct TCloser {
    int fd;
    ~TCloser() { close(fd); }
  } closer{fd};
  Load(grid, OpenSource(fileName, fd), maxRows);
}

void LoadFromCSVStream(core::Grid& grid, std::istream& stream, int maxRows) {
  std::string bytes;
  char buffer[1 << 16];
  while (stream.read(buffer, sizeof buffer) || stream.gcount() > 0)
    bytes.append(buffer, static_cast<size_t>(stream.gcount()));
  Load(grid, TByteSource(std::move(bytes)), maxRows);
}

void LoadFromCSVStream(core::Grid& grid, std::string bytes, int maxRows) {
  Load(grid, TByteSource(std::move(bytes)), maxRows);
}

}  // namespace text
