#include "reading/reading_order.h"

#include <vector>

#include "core/run_both.h"
#include "reading/collation_key.h"

namespace reading {
namespace {

// Texts to analyse below this many are not worth a second thread.
constexpr size_t ParallelTexts = 2'000;

}  // namespace

const TAnalyser& TReadingOrder::Analyser() {
  if (!analyser_) analyser_ = std::make_unique<TAnalyser>(dictionary_);
  return *analyser_;
}

void TReadingOrder::Keys(const core::Grid& grid, int col, std::span<const uint32_t> rows,
                         core::TCollationKeys& keys, const TProgress& progress) {
  const TAnalyser& analyser = Analyser();
  const size_t n = rows.size();
  // Per text: its key from the cache, or the one worked out now.
  std::vector<const std::string*> known(n, nullptr);
  std::vector<std::string> computed(n);
  std::vector<uint32_t> toAnalyse;  // indexes into rows
  for (size_t k = 0; k < n; ++k) {
    const int row = static_cast<int>(rows[k]);
    const std::u16string stored = grid.StoredReading(col, row);
    if (!stored.empty()) {
      computed[k] = CollationKey(stored, grid.Cell(col, row));
      continue;
    }
    const auto hit = cache_.find(std::u16string(grid.Cell(col, row)));
    if (hit != cache_.end())
      known[k] = &hit->second;
    else
      toAnalyse.push_back(static_cast<uint32_t>(k));
  }

  // Each half with a session of its own; the first half, on this thread,
  // reports the progress.
  auto analyse = [&](size_t from, size_t to, bool report) {
    TAnalyser::TSession session(analyser);
    std::u16string reading;
    for (size_t i = from; i < to; ++i) {
      const uint32_t k = toAnalyse[i];
      const std::u16string_view text = grid.Cell(col, static_cast<int>(rows[k]));
      reading.clear();
      session.AppendReading(text, reading);
      computed[k] = CollationKey(reading, text);
      if (report && progress && (i - from) % 1024 == 0)
        progress(int((i - from) * 100 / (to - from)));
    }
  };
  const size_t middle = toAnalyse.size() / 2;
  core::RunBoth(
      toAnalyse.size() >= ParallelTexts, [&] { analyse(0, middle, true); },
      [&] { analyse(middle, toAnalyse.size(), false); });
  if (progress) progress(100);

  for (const uint32_t k : toAnalyse)
    known[k] = &cache_.emplace(grid.Cell(col, static_cast<int>(rows[k])), std::move(computed[k]))
                    .first->second;
  keys.Clear();
  for (size_t k = 0; k < n; ++k) keys.Add(known[k] ? *known[k] : computed[k]);
}

std::u16string TReadingOrder::CellReading(const core::Grid& grid, int col, int row) {
  std::u16string stored = grid.StoredReading(col, row);
  return !stored.empty() ? stored : Analyser().Reading(grid.Cell(col, row));
}

}  // namespace reading
