// The three sort commands on a million rows of short mixed Japanese and English
// phrases, beside a baseline: std::sort of an index array over keys counted
// beforehand, with the same comparison. Column 1 holds few distinct phrases, so
// most comparisons fall through to columns 2 and 3.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "core/cell_compare.h"
#include "core/grid.h"
#include "core/row_sort.h"
#include "core/testing/adversarial_rows.h"

namespace {

constexpr int kRows = 1'000'000;
constexpr int kCols = 3;

std::u16string Phrase(std::mt19937& rng) {
  static const std::u16string words[] = {
      u"猫",   u"犬",    u"日本語", u"テキスト", u"東京", u"りんご", u"ひらがな", u"漢字",
      u"学校", u"電車",  u"apple",  u"Book",     u"cat",  u"the",    u"Sort",     u"word",
      u"list", u"Tokyo", u"data",   u"grid",     u"ｶﾀｶﾅ", u"ＡＢＣ",
  };
  std::u16string text;
  for (int n = 1 + rng() % 3; n > 0 && text.size() < 10; --n) {
    if (!text.empty()) text += rng() % 5 == 0 ? u"\u3000" : u" ";
    text += words[rng() % std::size(words)];
  }
  return text;
}

// column 1 from a small pool (many ties), columns 2 and 3 from larger ones.
void Fill(core::Grid& g) {
  std::mt19937 rng(12345);
  const int poolSizes[kCols] = {2000, 20000, 200000};
  for (int c = 0; c < kCols; ++c) {
    std::vector<std::u16string> pool(poolSizes[c]);
    for (auto& p : pool) p = Phrase(rng);
    for (int r = 1; r <= kRows; ++r) g.SetCell(c + 1, r, pool[rng() % pool.size()]);
  }
  g.RenumberRows();
}

core::Grid& SharedGrid() {
  static core::Grid* grid = [] {
    bench::ResetPeakMemory();
    const size_t before = bench::PeakMemoryBytes();
    auto* g = new core::Grid(kCols + 1, kRows + 1);
    Fill(*g);
    const size_t after = bench::PeakMemoryBytes();
    std::printf("filled grid: %d rows x %d columns (+ row numbers): %.1f MB\n", kRows, kCols,
                (after - before) / 1e6);
    return g;
  }();
  return *grid;
}

// Puts the rows back in the order column 0 numbered them, without changing a cell.
void Unsort(core::Grid& g) {
  std::vector<core::TRow> rows(kRows + 1);
  for (int r = 1; r <= kRows; ++r) {
    std::u16string_view number = g.Cell(0, r);
    int original = 0;
    for (char16_t d : number) original = original * 10 + (d - u'0');
    rows[original] = std::move(g.Row(r));
  }
  for (int r = 1; r <= kRows; ++r) g.Row(r) = std::move(rows[r]);
}

// Times `sort` on the shared grid, unsorted before each run outside the timing,
// and reports rows/s, the process's peak memory and what the sort added to it.
template <class TSortJob>
void TimeSorts(benchmark::State& state, core::Grid& g, TSortJob&& sort) {
  size_t rss = 0, peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Unsort(g);
    bench::ResetPeakMemory();
    rss = bench::PeakMemoryBytes();
    state.ResumeTiming();
    sort();
    peak = bench::PeakMemoryBytes();
  }
  state.counters["rows/s"] =
      benchmark::Counter(double(kRows) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["peak_MB"] = peak / 1e6;
  state.counters["extra_MB"] = (peak - rss) / 1e6;
}

void BM_EngineSort(benchmark::State& state, core::TSortFlags flags) {
  core::Grid& g = SharedGrid();
  TimeSorts(state, g, [&] { core::Sort(g, 1, core::TSortDirection::Ascending, flags); });
}

// Baseline: every column's keys counted up front, then std::sort of row indexes.
void BM_BaselineStdSort(benchmark::State& state, core::TSortFlags flags) {
  core::Grid& g = SharedGrid();
  TimeSorts(state, g, [&] {
    std::vector<core::TCellKey> keys(size_t(kRows) * kCols);
    for (int r = 1; r <= kRows; ++r)
      for (int c = 0; c < kCols; ++c)
        keys[size_t(r - 1) * kCols + c] = core::MakeCellKey(g.Cell(c + 1, r), flags);
    std::vector<int> order(kRows);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
      for (int c = 0; c < kCols; ++c)
        if (int r = core::CompareCellKeys(keys[size_t(a) * kCols + c], keys[size_t(b) * kCols + c],
                                          flags))
          return r < 0;
      return false;
    });
    benchmark::DoNotOptimize(order.data());
  });
}

// 200,000 rows crafted against the middle pivot: a plain quicksort would
// compare about n²/4 times; the heapsort fallback keeps it near n log n.
void BM_EngineSortCrafted(benchmark::State& state, core::TSortFlags flags) {
  constexpr int kCraftedRows = 200'000;
  const std::vector<std::u16string> column = core::testing::AdversarialColumn(kCraftedRows);
  for (auto _ : state) {
    state.PauseTiming();
    core::Grid g(2, kCraftedRows + 1);
    for (int r = 1; r <= kCraftedRows; ++r) g.SetCell(1, r, column[r - 1]);
    state.ResumeTiming();
    core::Sort(g, 1, core::TSortDirection::Ascending, flags);
  }
  state.counters["rows/s"] =
      benchmark::Counter(double(kCraftedRows) * state.iterations(), benchmark::Counter::kIsRate);
}

const core::TSortFlags kWords{1, 1, 1, 1}, kChars{0, 1, 1, 1}, kText{0, 0, 1, 1};

BENCHMARK_CAPTURE(BM_EngineSort, words, kWords)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_EngineSort, chars, kChars)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_EngineSort, text, kText)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_EngineSortCrafted, words, kWords)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_BaselineStdSort, words, kWords)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_BaselineStdSort, chars, kChars)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_BaselineStdSort, text, kText)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  return bench::Main(
      argc, argv,
      {{"word-count sort vs std::sort on kept keys", "BM_EngineSort/words",
        "BM_BaselineStdSort/words"},
       {"character-count sort vs std::sort on kept keys", "BM_EngineSort/chars",
        "BM_BaselineStdSort/chars"},
       {"text sort vs std::sort on kept keys", "BM_EngineSort/text", "BM_BaselineStdSort/text"}});
}
