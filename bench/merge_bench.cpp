// Merged areas as the .xls export and the view ask for them: MergedArea for
// every cell of a 65,536 x 10 grid holding some 14,000 areas (a merge every few
// rows, some tall ones), beside a plain scan of the area list for a sample of
// the same cells; working the areas out again after the rows moved; and the
// same per-cell walk on a million-row grid without merges, which must cost
// next to nothing.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench/bench_support.h"
#include "core/grid.h"

namespace {

constexpr int kRows = 65'536, kCols = 10;

core::Grid& MergedGrid() {
  static core::Grid* grid = [] {
    auto* g = new core::Grid(kCols + 1, kRows + 1);
    std::mt19937 rng(5);
    for (int row = 1; row + 3 <= kRows; row += 3 + static_cast<int>(rng() % 4)) {
      const int col = 1 + static_cast<int>(rng() % (kCols - 2));
      g->MergeCells(col, row, 2 + static_cast<int>(rng() % 2),
                    rng() % 50 == 0 ? 400 : 1 + static_cast<int>(rng() % 3));
    }
    return g;
  }();
  return *grid;
}

void BM_MergedAreaEveryCell(benchmark::State& state) {
  const core::Grid& g = MergedGrid();
  g.MergedAreas();  // worked out once, as after an import
  for (auto _ : state) {
    int bases = 0;
    for (int row = 1; row <= kRows; ++row)
      for (int col = 1; col <= kCols; ++col) {
        const core::TGridRect area = g.MergedArea(col, row);
        bases += area.Left == col && area.Top == row;
      }
    benchmark::DoNotOptimize(bases);
  }
  state.counters["cells/s"] =
      benchmark::Counter(double(kRows) * kCols * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["areas"] = static_cast<double>(g.MergedAreas().size());
}

// The literal way: every area tested for each cell. A sample of 1 row in 64.
void BM_PlainScanSampledCells(benchmark::State& state) {
  const core::Grid& g = MergedGrid();
  const std::vector<core::TGridRect>& areas = g.MergedAreas();
  for (auto _ : state) {
    int bases = 0;
    for (int row = 1; row <= kRows; row += 64)
      for (int col = 1; col <= kCols; ++col) {
        core::TGridRect found{col, row, col, row};
        for (const core::TGridRect& a : areas)
          if (a.Left <= col && col <= a.Right && a.Top <= row && row <= a.Bottom) found = a;
        bases += found.Left == col && found.Top == row;
      }
    benchmark::DoNotOptimize(bases);
  }
  state.counters["cells/s"] = benchmark::Counter(double(kRows / 64) * kCols * state.iterations(),
                                                 benchmark::Counter::kIsRate);
}

// A row moved (as by a sort): the next call works every area out again.
void BM_AreasAfterRowsMoved(benchmark::State& state) {
  core::Grid& g = MergedGrid();
  for (auto _ : state) {
    g.SwapRows(1, 2);
    benchmark::DoNotOptimize(g.MergedAreas().size());
  }
}

void BM_MergedAreaWithoutMerges(benchmark::State& state) {
  static const core::Grid g(4, 1'000'001);
  for (auto _ : state) {
    int bases = 0;
    for (int row = 1; row <= 1'000'000; ++row)
      for (int col = 1; col <= 3; ++col) bases += g.MergedArea(col, row).Left == col;
    benchmark::DoNotOptimize(bases);
  }
  state.counters["cells/s"] =
      benchmark::Counter(3e6 * state.iterations(), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_MergedAreaEveryCell)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainScanSampledCells)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AreasAfterRowsMoved)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergedAreaWithoutMerges)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::Main(argc, argv);
}
