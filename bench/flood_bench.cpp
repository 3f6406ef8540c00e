// Input crafted against the sort's and the string table's former fixed
// hashes (texts whose hashes share their low 14 bits, which sent them all to
// one run of a table's slots) beside random texts of the same size: sorting
// 50,000 rows by text, and saving them as .xls. With hashes keyed per process
// the two cost the same.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "core/grid.h"
#include "core/row_sort.h"
#include "core/testing/hash_flood.h"
#include "xls/grid_excel_io.h"

namespace {

constexpr size_t Rows = 50'000;
constexpr int Bits = 14;

std::vector<std::u16string> RandomTexts() {
  std::mt19937 rng(7);
  std::vector<std::u16string> texts(Rows, std::u16string(3, u' '));
  for (auto& text : texts)
    for (char16_t& c : text) c = static_cast<char16_t>(0x4E00 + rng() % 0x5000);
  return texts;
}

const std::vector<std::u16string>& Texts(bool flood, bool forSort) {
  static const std::vector<std::u16string> random = RandomTexts();
  static const std::vector<std::u16string> sortFlood =
      core::testing::FixedHashFlood(Rows, Bits, core::testing::FixedTextHash);
  static const std::vector<std::u16string> saveFlood =
      core::testing::FixedHashFlood(Rows, Bits, core::testing::FixedStringHash);
  return !flood ? random : forSort ? sortFlood : saveFlood;
}

core::Grid MakeGrid(const std::vector<std::u16string>& texts) {
  core::Grid grid(2, static_cast<int>(texts.size()) + 1);
  for (size_t r = 0; r < texts.size(); ++r) grid.SetCell(1, static_cast<int>(r) + 1, texts[r]);
  grid.RenumberRows();
  return grid;
}

void Sort(benchmark::State& state, bool flood) {
  const std::vector<std::u16string>& texts = Texts(flood, true);
  for (auto _ : state) {
    state.PauseTiming();
    core::Grid grid = MakeGrid(texts);
    state.ResumeTiming();
    core::Sort(grid, 1, core::TSortDirection::Ascending);
  }
}
void SortFlood(benchmark::State& state) { Sort(state, true); }
void SortRandom(benchmark::State& state) { Sort(state, false); }

void Save(benchmark::State& state, bool flood) {
  core::Grid grid = MakeGrid(Texts(flood, false));
  const std::string file = (bench::WorkFolder() / "flood.xls").string();
  for (auto _ : state) {
    bench::RemoveUntimed(state, file);
    xls::TGridExcelIO(&grid).XLSExport(file);
  }
}
void SaveFlood(benchmark::State& state) { Save(state, true); }
void SaveRandom(benchmark::State& state) { Save(state, false); }

}  // namespace

BENCHMARK(SortFlood)->Unit(benchmark::kMillisecond);
BENCHMARK(SortRandom)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveFlood)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveRandom)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  return bench::Main(argc, argv,
                     {{"sort, crafted beside random texts", "SortFlood", "SortRandom"},
                      {".xls save, crafted beside random texts", "SaveFlood", "SaveRandom"}});
}
