/*
 * Builds the key function that core's duplicate commands use for the chosen fold level. Exact
 * gives no function, KanaWidth folds each cell's text, and Reading folds each cell's reading.
 * Folding splits the rows into two halves, and each half fills a key store of its own. The keys
 * are then added to the caller's store in row order, and the halves' byte storage is handed over
 * to it.
 */
#include "app/same_text.h"

#include <string>
#include <string_view>
#include <vector>

#include "core/run_both.h"

namespace app {
namespace {

// Views the UTF-16 buffer as raw bytes, two per unit, so "abc" becomes 6 bytes. The view borrows
// text's buffer.
std::string_view Bytes(const std::u16string& text) {
  return {reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t)};
}

// Adds to keys the kana-width fold of text(k) for k = 0 … count - 1, each
// half of them folded on a core of its own.
template <class TText>
void AddFoldedKeys(size_t count, const TText& text, core::TCollationKeys& keys) {
  // Each half has a separate store, so the two half jobs never add to the same one.
  core::TCollationKeys halves[2];
  // With count 5, middle is 2: half 0 takes rows 0–1 and half 1 takes rows 2–4.
  const size_t middle = count / 2;
  auto fold = [&](int half, size_t from, size_t to) {
    std::u16string folded;
    for (size_t k = from; k < to; ++k) {
      folded.clear();
      text::AppendKanaWidthFold(text(k), folded);
      halves[half].Add(Bytes(folded));
    }
  };
  // The flag passed to RunBoth is true only when there are at least core::ParallelItems rows.
  core::RunBoth(
      count >= core::ParallelItems, [&] { fold(0, 0, middle); }, [&] { fold(1, middle, count); });
  keys.Clear();
  keys.Reserve(count);
  for (size_t k = 0; k < count; ++k)
    keys.AddView(k < middle ? halves[0].Key(k) : halves[1].Key(k - middle));
  // The halves' key bytes are handed to keys after the views are added, so keys holds the bytes
  // behind its entries.
  keys.TakeBytes(std::move(halves[0]));
  keys.TakeBytes(std::move(halves[1]));
}

}  // namespace

core::TSameTextKeys SameTextKeys(text::TFold fold, reading::TReadingOrder& order,
                                 core::TSortProgress* progress) {
  switch (fold) {
    case text::TFold::Exact:
      // No key function, so texts are grouped only when exactly equal.
      return nullptr;
    case text::TFold::KanaWidth:
      return [](const core::Grid& grid, int col, std::span<const uint32_t> rows,
                core::TCollationKeys& keys) {
        AddFoldedKeys(
            rows.size(), [&](size_t k) { return grid.Cell(col, static_cast<int>(rows[k])); }, keys);
      };
    case text::TFold::Reading:
      return [&order, progress](const core::Grid& grid, int col, std::span<const uint32_t> rows,
                                core::TCollationKeys& keys) {
        // The reading pass reports half of its percent, so a finished pass (100) raises progress
        // to 50.
        const std::vector<std::u16string> readings = order.Readings(
            grid, col, rows, [progress](int percent) {
              if (progress) progress->Raise(percent / 2);
            });
        AddFoldedKeys(
            rows.size(), [&](size_t k) { return std::u16string_view(readings[k]); }, keys);
      };
  }
  // Reached only for a TFold value outside the three cases above.
  return nullptr;
}

}  // namespace app
