#include "reading/reading_order.h"

#include <optional>
#include <string>
#include <vector>

#include "core/run_both.h"
#include "reading/collation_key.h"

namespace reading {
namespace {

// Texts to analyse below this many are not worth a second thread.
constexpr size_t ParallelTexts = 2'000;

}  // namespace

size_t TReadingOrder::AnalyseOnTwoCores(const core::Grid& grid, int col,
                                        std::span<const uint32_t> rows,
                                        std::span<const uint32_t> which, const TTake& take,
                                        const TProgress& progress) {
  const TAnalyser& analyser = Analyser();
  // Each half with a session of its own; the first half, on this thread,
  // reports the progress.
  auto analyse = [&](int half, size_t from, size_t to) {
    TAnalyser::TSession session(analyser);
    std::u16string reading;
    for (size_t i = from; i < to; ++i) {
      const std::u16string_view text = grid.Cell(col, static_cast<int>(rows[which[i]]));
      reading.clear();
      session.AppendReading(text, reading);
      take(half, text, reading);
      if (half == 0 && progress && (i - from) % 1024 == 0)
        progress(int((i - from) * 100 / (to - from)));
    }
  };
  const size_t middle = which.size() / 2;
  core::RunBoth(
      which.size() >= ParallelTexts, [&] { analyse(0, 0, middle); },
      [&] { analyse(1, middle, which.size()); });
  if (progress) progress(100);
  return middle;
}

const TAnalyser& TReadingOrder::Analyser() {
  if (!analyser_) analyser_ = std::make_unique<TAnalyser>(dictionary_);
  return *analyser_;
}

void TReadingOrder::Keys(const core::Grid& grid, int col, std::span<const uint32_t> rows,
                         core::TCollationKeys& keys, const TProgress& progress) {
  const size_t n = rows.size();
  // Per text: its entry in the cache (analysed now or before), or for a
  // stored reading ~k where k is its key in `stored`.
  std::vector<int64_t> where(n);
  core::TCollationKeys stored;
  std::vector<uint32_t> toAnalyse;  // indexes into rows
  std::string key, halfKeys[2];
  for (size_t k = 0; k < n; ++k) {
    const int row = static_cast<int>(rows[k]);
    const std::u16string reading = grid.StoredReading(col, row);
    if (!reading.empty()) {
      key.clear();
      AppendCollationKey(reading, grid.Cell(col, row), key);
      where[k] = ~static_cast<int64_t>(stored.Count());
      stored.Add(key);
    } else if (const std::optional<uint32_t> entry = cache_.Find(grid.Cell(col, row))) {
      where[k] = *entry;
    } else {
      toAnalyse.push_back(static_cast<uint32_t>(k));
    }
  }

  core::TCollationKeys analysed[2];
  const size_t middle = AnalyseOnTwoCores(
      grid, col, rows, toAnalyse,
      [&](int half, std::u16string_view text, std::u16string_view reading) {
        std::string& key = halfKeys[half];
        key.clear();
        AppendCollationKey(reading, text, key);
        analysed[half].Add(key);
      },
      progress);
  // The analyser goes, and with it the pages of its dictionary (a few
  // megabytes of a large list): the keys are cached, and loading it again
  // when a later text needs it takes a few milliseconds.
  analyser_.reset();

  // The cache takes the analysed keys over where they lie, and the keys
  // given to the sort are views of the cache's keys and the stored ones.
  size_t textUnits = 0;
  for (const uint32_t k : toAnalyse) textUnits += grid.Cell(col, static_cast<int>(rows[k])).size();
  cache_.Reserve(toAnalyse.size(), textUnits);
  for (size_t i = 0; i < toAnalyse.size(); ++i) {
    const size_t k = toAnalyse[i];
    const std::string_view analysedKey =
        i < middle ? analysed[0].Key(i) : analysed[1].Key(i - middle);
    where[k] = cache_.AddKept(grid.Cell(col, static_cast<int>(rows[k])), analysedKey);
  }
  cache_.Keep(std::move(analysed[0]));
  cache_.Keep(std::move(analysed[1]));
  keys.Clear();
  keys.Reserve(n);
  for (size_t k = 0; k < n; ++k)
    keys.AddView(where[k] >= 0 ? cache_.Key(static_cast<uint32_t>(where[k])) : stored.Key(~where[k]));
  keys.TakeBytes(std::move(stored));
}

std::vector<std::u16string> TReadingOrder::Readings(const core::Grid& grid, int col,
                                                    std::span<const uint32_t> rows,
                                                    const TProgress& progress) {
  std::vector<std::u16string> readings(rows.size());
  std::vector<uint32_t> toAnalyse, found[2];
  for (size_t k = 0; k < rows.size(); ++k) {
    readings[k] = grid.StoredReading(col, static_cast<int>(rows[k]));
    if (readings[k].empty()) toAnalyse.push_back(static_cast<uint32_t>(k));
  }
  if (toAnalyse.empty()) return readings;
  // Each half's readings in the order it reads them, moved to their texts after.
  std::vector<std::u16string> analysed[2];
  const size_t middle = AnalyseOnTwoCores(
      grid, col, rows, toAnalyse,
      [&](int half, std::u16string_view, std::u16string_view reading) {
        analysed[half].emplace_back(reading);
      },
      progress);
  analyser_.reset();  // as after Keys: the dictionary's pages go
  for (size_t i = 0; i < toAnalyse.size(); ++i)
    readings[toAnalyse[i]] =
        std::move(i < middle ? analysed[0][i] : analysed[1][i - middle]);
  return readings;
}

std::u16string TReadingOrder::CellReading(const core::Grid& grid, int col, int row) {
  std::u16string stored = grid.StoredReading(col, row);
  return !stored.empty() ? stored : Analyser().Reading(grid.Cell(col, row));
}

}  // namespace reading
