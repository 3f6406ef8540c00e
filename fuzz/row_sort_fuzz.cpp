// Word count, word list and row sort on arbitrary cell texts. Checks that the
// word list splits as CountWords counts, that the sort's counted-once path and
// its per-comparison handler path give the same rows, and that the result is
// in order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/row_sort.h"
#include "core/string_list.h"
#include "core/word_count.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// The text CountWords splits: U+3000 as space, blanks trimmed at both ends.
std::u16string Prepared(std::u16string_view text) {
  std::u16string s(text);
  for (char16_t& c : s)
    if (c == u'\u3000') c = u' ';
  size_t begin = 0, end = s.size();
  while (begin < end && s[begin] <= u' ') ++begin;
  while (end > begin && s[end - 1] <= u' ') --end;
  return s.substr(begin, end - begin);
}

core::Grid MakeGrid(const std::vector<std::u16string>& cells, int cols, core::TSortFlags flags) {
  const int rows = static_cast<int>(cells.size()) / cols;
  core::Grid g(cols + 1, rows + 1);
  for (int r = 0; r < rows; ++r) {
    g.SetCell(0, r + 1, std::u16string(1, char16_t(u'A' + r % 26)) + char16_t(u'0' + r / 26));
    for (int c = 0; c < cols; ++c) g.SetCell(c + 1, r + 1, cells[r * cols + c]);
  }
  g.OnGetFormat = [](core::Grid&, int, core::TSortStyle& style, std::u16string&, std::u16string&) {
    style = core::TSortStyle::Custom;
  };
  g.OnCustomCompare = [flags](core::Grid&, std::u16string_view a, std::u16string_view b, int& res) {
    res = core::CompareCellTexts(a, b, flags);
  };
  return g;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const core::TSortFlags flags{uint8_t(data[0] & 1), uint8_t(data[0] >> 1 & 1),
                               uint8_t(data[0] >> 2 & 1), uint8_t(data[0] >> 3 & 1)};
  const int cols = 1 + (data[0] >> 4) % 4;
  // The rest: UTF-16 units; U+FFFF ends a cell.
  std::vector<std::u16string> cells(1);
  for (size_t k = 1; k + 1 < size && cells.size() < 400; k += 2) {
    const char16_t unit = char16_t(data[k] | data[k + 1] << 8);
    if (unit == 0xFFFF)
      cells.emplace_back();
    else
      cells.back() += unit;
  }
  core::TStringList list;
  for (const std::u16string& cell : cells) {
    list.SetDelimitedText(Prepared(cell));
    Check(list.Count() == core::CountWords(cell));
  }
  cells.resize(cells.size() / cols * cols);
  if (cells.empty()) return 0;

  // The flags passed to the sort against the same comparison through the events.
  core::Grid keyed = MakeGrid(cells, cols, flags);
  core::Grid plain = MakeGrid(cells, cols, flags);
  core::Sort(keyed, 1, core::TSortDirection::Ascending, flags);
  core::Sort(plain, 1, core::TSortDirection::Ascending);
  for (int r = 1; r < keyed.RowCount(); ++r) {
    for (int c = 0; c <= cols; ++c) Check(keyed.Cell(c, r) == plain.Cell(c, r));
    if (r == 1) continue;
    int order = 0;
    for (int c = 1; c <= cols && order == 0; ++c)
      order = core::CompareCellTexts(keyed.Cell(c, r - 1), keyed.Cell(c, r), flags);
    Check(order <= 0);
  }
  return 0;
}
