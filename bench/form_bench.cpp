// The window's open command and column search on a large delimited file,
// through TForm1 with a scripted platform: reading, renumbering, sizing the
// columns to their widest text and the view-mode trim, then a search that
// scans a whole column of short texts (the only match is in the last row).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "app/form1.h"
#include "app/testing/fake_platform.h"
#include "bench/bench_support.h"

namespace {

constexpr int kRows = 300'000;

const std::filesystem::path& InputFile() {
  static const std::filesystem::path path = [] {
    auto file = std::filesystem::temp_directory_path() / "varnel_form_bench.txt";
    std::ofstream out(file, std::ios::binary);
    out << "\xEF\xBB\xBF";
    std::mt19937 rng(7);
    const char* words[] = {"猫", "犬", "日本語", "apple", "Book", "東京", "word", "grid"};
    for (int r = 0; r < kRows; ++r) {
      if (r == kRows - 1) out << "needle ";
      for (int c = 0; c < 3; ++c) {
        if (c) out << '\t';
        for (int n = 1 + rng() % 3; n > 0; --n) out << words[rng() % 8] << (n > 1 ? " " : "");
      }
      out << "\r\n";
    }
    return file;
  }();
  return path;
}

// The file's name as the open command takes it: bytes.
std::string Name() {
  return InputFile().string();
}

void BM_OpenFile(benchmark::State& state) {
  const std::string name = Name();
  for (auto _ : state) {
    app::testing::TFakePlatform platform;
    app::TForm1 form(platform);
    form.FormCreate();
    bench::ResetPeakMemory();
    form.OpenFile(name);
    benchmark::DoNotOptimize(form.Grid.RowCount());
    state.counters["peak_MB"] = bench::PeakMemoryBytes() / 1e6;
  }
  state.counters["rows_per_s"] =
      benchmark::Counter(kRows, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_OpenFile)->Unit(benchmark::kMillisecond);

void BM_SearchColumn(benchmark::State& state) {
  app::testing::TFakePlatform platform;
  app::TForm1 form(platform);
  form.FormCreate();
  form.OpenFile(Name());
  form.Grid.Col = 1;
  for (auto _ : state) {
    form.SearchTextChanged(u"NEEDLE");
    if (form.Grid.RowIndex != kRows) state.SkipWithError("needle not found");
  }
  state.counters["cells_per_s"] =
      benchmark::Counter(kRows, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SearchColumn)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::Main(argc, argv);
}
