// TReadingOrder: the reading order (読み順) as the sort's collation. Each
// text's key is the collation key of its reading: the reading stored with the
// cell where it has one (a workbook's furigana), else the analyser's. Keys of
// analysed texts are kept by text, so sorting the same list again, or by
// another command, analyses nothing twice.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/grid.h"
#include "core/sort_settings.h"
#include "reading/analyser.h"
#include "reading/key_cache.h"

namespace reading {

class TReadingOrder {
 public:
  // Raised with a whole percentage while keys are computed.
  using TProgress = std::function<void(int percent)>;

  explicit TReadingOrder(std::string dictionary = DefaultDictionary)
      : dictionary_(std::move(dictionary)) {}

  // Loads the analyser on first use; throws EReadingUnavailable when the
  // dictionary cannot be loaded (and tries again on the next call).
  const TAnalyser& Analyser();

  // The sort's collation (core::TCollate): a key for the
  // text of each (col, rows[k]), worked out on two cores. The analyser is
  // let go when its work is done; the keys stay cached.
  void Keys(const core::Grid& grid, int col, std::span<const uint32_t> rows,
            core::TCollationKeys& keys, const TProgress& progress = nullptr);

  // The reading the order uses for the text of each (col, rows[k]): its
  // stored reading, else the analyser's, worked out on two cores (for the
  // same-reading test of duplicates and counts).
  std::vector<std::u16string> Readings(const core::Grid& grid, int col,
                                       std::span<const uint32_t> rows,
                                       const TProgress& progress = nullptr);

  // The reading the order uses for a cell: its stored reading, else the
  // analyser's.
  std::u16string CellReading(const core::Grid& grid, int col, int row);

 private:
  // take(half, text, reading) for the text of each (col, rows[which[i]]):
  // the first half of `which` on this thread, the second on another, each
  // half in order. Returns where the second half begins.
  using TTake =
      std::function<void(int half, std::u16string_view text, std::u16string_view reading)>;
  size_t AnalyseOnTwoCores(const core::Grid& grid, int col, std::span<const uint32_t> rows,
                           std::span<const uint32_t> which, const TTake& take,
                           const TProgress& progress);

  std::string dictionary_;
  std::unique_ptr<TAnalyser> analyser_;
  TKeyCache cache_;  // the keys of analysed texts
};

}  // namespace reading
