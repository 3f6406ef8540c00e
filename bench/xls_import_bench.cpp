// Opens a 65,536-row x 10-column .xls (five columns of distinct strings,
// five of numbers, written by python3-xlwt) into the grid, from the file to
// the filled grid, beside python3-xlrd opening it and reading every cell
// value, and LibreOffice headless converting it to CSV. Reports the peak
// memory of our import against the file's size.
#include <malloc.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>

#include "bench/bench_support.h"
#include "core/grid.h"
#include "core/testing/run_command.h"
#include "xls/grid_excel_io.h"

namespace {

constexpr int Rows = 65536, Columns = 10;

const std::string& SheetFile() {
  static const std::string file = [] {
    const std::string path = (bench::WorkFolder() / "sheet.xls").string();
    core::testing::RunCommand("/usr/bin/python3 '" VARNEL_BENCH_DIR "/peers/workbook_make.py' '" +
                              path + "' " + std::to_string(Rows));
    return path;
  }();
  return file;
}

double FileMegabytes() {
  return double(std::filesystem::file_size(SheetFile())) / 1e6;
}

// A grid as the open command leaves it: cleared, two columns, then the file.
std::unique_ptr<core::Grid> ImportedGrid() {
  auto grid = std::make_unique<core::Grid>();
  grid->Clear();
  grid->SetColCount(2);
  xls::TGridExcelIO(grid.get()).XLSImport(SheetFile());
  return grid;
}

void OursImport(benchmark::State& state) {
  if (!std::filesystem::exists(SheetFile())) {
    state.SkipWithError("python3-xlwt could not write the sheet");
    return;
  }
  for (auto _ : state) {
    bench::ResetPeakMemory();
    auto grid = ImportedGrid();
    state.PauseTiming();
    const double peak = double(bench::PeakMemoryBytes()) / 1e6;
    state.counters["peak_MB"] = peak;
    state.counters["peak_x_file"] = peak / FileMegabytes();
    state.counters["cells"] = double(grid->RowCount() - 1) * (grid->ColCount() - 1);
    grid.reset();
    malloc_trim(0);  // so the next round's peak starts from what is really in use
    state.ResumeTiming();
  }
  state.counters["file_MB"] = FileMegabytes();
}

// bench/peers/xls_xlrd_read_cells.py in a fresh interpreter, timing itself.
void XlrdRead(benchmark::State& state) {
  for (auto _ : state) {
    const auto result = bench::RunPeer("xls_xlrd_read_cells.py", SheetFile());
    if (!result) {
      state.SkipWithError("peer failed: xls_xlrd_read_cells.py");
      return;
    }
    state.SetIterationTime(std::get<0>(*result));
  }
}

// soffice --headless --convert-to csv with a profile of its own, timed as a
// whole process (its start-up included: that is what converting a file costs).
void LibreOfficeCsv(benchmark::State& state) {
  if (core::testing::RunCommand("command -v soffice").empty()) {
    state.SkipWithError("LibreOffice is not installed");
    return;
  }
  const std::filesystem::path out = bench::WorkFolder() / "lo-csv";
  const std::string command = "soffice -env:UserInstallation=file://" +
                              (bench::WorkFolder() / "lo-profile").string() +
                              " --headless --convert-to csv --outdir '" + out.string() + "' '" +
                              SheetFile() + "' >/dev/null 2>&1";
  core::testing::RunCommand(command);  // the first run creates the profile
  for (auto _ : state) {
    std::filesystem::remove_all(out);
    const auto start = std::chrono::steady_clock::now();
    core::testing::RunCommand(command);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                               .count());
    if (!std::filesystem::exists(out / "sheet.csv")) {
      state.SkipWithError("LibreOffice did not convert the sheet");
      return;
    }
  }
}

}  // namespace

BENCHMARK(OursImport)
    ->Name("xls_import/varnel")
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(XlrdRead)
    ->Name("xls_import/python_xlrd")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(LibreOfficeCsv)
    ->Name("xls_import/libreoffice_csv")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  return bench::Main(argc, argv,
                     {{"import vs python3-xlrd read", "xls_import/varnel", "xls_import/python_xlrd"},
                      {"import vs LibreOffice to CSV", "xls_import/varnel",
                       "xls_import/libreoffice_csv"}});
}
