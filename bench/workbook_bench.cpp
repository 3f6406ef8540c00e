// Opens and saves a workbook of 65,536 rows x 10 columns (distinct strings and
// numbers, written by python3-xlwt) as the program does, through the access
// layer's OpenFile and Save, and compares the opening with python3-xlrd's
// open_workbook of the same file. Reports MB/s of the file.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>

#include "bench/bench_support.h"
#include "xls/xls_file.h"

namespace {

namespace fs = std::filesystem;

constexpr int Rows = 65536;

const std::string& WorkbookFile() {
  static const std::string file = [] {
    std::string path = (bench::WorkFolder() / "rows65536.xls").string();
    std::string command = "/usr/bin/python3 " VARNEL_BENCH_DIR "/peers/workbook_make.py " + path +
                          " " + std::to_string(Rows);
    if (std::system(command.c_str()) != 0) path.clear();
    return path;
  }();
  return file;
}

void SetRate(benchmark::State& state) {
  state.counters["MB/s"] =
      benchmark::Counter(double(fs::file_size(WorkbookFile())) / 1e6 * state.iterations(),
                         benchmark::Counter::kIsRate);
}

void OursLoad(benchmark::State& state) {
  if (WorkbookFile().empty()) return state.SkipWithError("python3-xlwt could not make the file");
  for (auto _ : state) {
    xls::TXLSFile file;
    file.OpenFile(WorkbookFile());
    benchmark::DoNotOptimize(file.SheetCount());
  }
  SetRate(state);
}

// Saves the opened workbook unchanged as a new file.
void OursSave(benchmark::State& state) {
  if (WorkbookFile().empty()) return state.SkipWithError("python3-xlwt could not make the file");
  xls::TXLSFile file;
  file.OpenFile(WorkbookFile());
  const std::string saved = (bench::WorkFolder() / "saved.xls").string();
  for (auto _ : state) {
    bench::RemoveUntimed(state, saved);
    file.Save(saved);
  }
  SetRate(state);
}

void XlrdLoad(benchmark::State& state) {
  if (WorkbookFile().empty()) return state.SkipWithError("python3-xlwt could not make the file");
  double seconds = 0, rate = 0;
  for (auto _ : state) {
    const auto result = bench::RunPeer("workbook_xlrd_open.py", WorkbookFile());
    if (!result) return state.SkipWithError("peer failed: workbook_xlrd_open.py");
    std::tie(seconds, rate) = *result;
    state.SetIterationTime(seconds);
  }
  state.counters["MB/s"] = rate;
}

}  // namespace

BENCHMARK(OursLoad)
    ->Name("load/varnel")
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(OursSave)
    ->Name("save/varnel")
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(XlrdLoad)
    ->Name("load/python_xlrd")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  return bench::Main(
      argc, argv,
      {{"workbook load vs python3-xlrd open_workbook", "load/varnel", "load/python_xlrd"},
       {"workbook save vs our load", "save/varnel", "load/varnel"}});
}
