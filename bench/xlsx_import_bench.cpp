// Opens a 65,536-row x 10-column .xlsx (five columns of Japanese phrases, a
// number, money, a date, a percentage and a large number; written by
// LibreOffice from an .xls that python3-xlwt wrote) into the grid, beside
// python3-openpyxl reading every value in read-only mode and SheetJS reading
// the file and making CSV of it. Reports our peak memory against that of our
// .xls import of the same data.
#include <malloc.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "core/grid.h"
#include "core/testing/run_command.h"
#include "xls/grid_excel_io.h"
#include "xlsx/grid_xlsx_import.h"

namespace {

constexpr int Rows = 65536;

// The .xls and the .xlsx LibreOffice makes of it, written once.
const std::string& XlsFile() {
  // The static lambda runs the script only on the first call; whether the file was written is
  // checked later by MeasureImport.
  static const std::string file = [] {
    const std::string path = (bench::WorkFolder() / "sheet.xls").string();
    core::testing::RunCommand("/usr/bin/python3 '" VARNEL_BENCH_DIR "/peers/xlsx_sheet_make.py' '" +
                              path + "' " + std::to_string(Rows));
    return path;
  }();
  return file;
}
const std::string& XlsxFile() {
  static const std::string file = [] {
    const std::filesystem::path folder = bench::WorkFolder();
    // Without --outdir, soffice writes into the current folder, hence the cd; it names the output
    // after the input's stem, giving sheet.xlsx. The path is returned even when conversion failed,
    // and MeasureImport then skips.
    core::testing::RunCommand("cd '" + folder.string() + "' && soffice -env:UserInstallation=file://" +
                              (folder / "lo-profile").string() +
                              " --headless --convert-to xlsx '" + XlsFile() + "' >/dev/null 2>&1");
    return (folder / "sheet.xlsx").string();
  }();
  return file;
}

// Shared between the two imports. The first MeasureImport to finish stores its peak here, and a
// later one reports its own peak as a multiple of it. For example, 200 MB for .xls and 300 MB for
// .xlsx give 1.5.
double PeakXlsMegabytes = 0;

template <class Import>
void MeasureImport(benchmark::State& state, const std::string& file, Import import) {
  if (!std::filesystem::exists(file)) {
    state.SkipWithError(("could not make " + file).c_str());
    return;
  }
  // Only the last iteration's peak survives the loop and is reported.
  double peak = 0;
  for (auto _ : state) {
    // Reset before the grid is allocated, so the peak covers this import alone.
    bench::ResetPeakMemory();
    auto grid = std::make_unique<core::Grid>();
    // Set up as the open command leaves a grid: cleared, then two columns.
    grid->Clear();
    grid->SetColCount(2);
    import(*grid, file);
    state.PauseTiming();
    peak = double(bench::PeakMemoryBytes()) / 1e6;
    // Leaves out the first row and column: 65,537 rows by 11 columns count as 655,360 cells.
    state.counters["cells"] = double(grid->RowCount() - 1) * (grid->ColCount() - 1);
    grid.reset();
    // Returns freed heap to the system, so the next round's peak starts from what is really in
    // use.
    malloc_trim(0);
    state.ResumeTiming();
  }
  state.counters["peak_MB"] = peak;
  state.counters["file_MB"] = double(std::filesystem::file_size(file)) / 1e6;
  if (PeakXlsMegabytes > 0) state.counters["peak_x_xls_import"] = peak / PeakXlsMegabytes;
  else PeakXlsMegabytes = peak;
}

void OursXls(benchmark::State& state) {
  MeasureImport(state, XlsFile(), [](core::Grid& grid, const std::string& file) {
    xls::TGridExcelIO(&grid).XLSImport(file);
  });
}

void OursXlsx(benchmark::State& state) {
  MeasureImport(state, XlsxFile(), [](core::Grid& grid, const std::string& file) {
    xlsx::XlsxImport(grid, file);
  });
}

void OpenpyxlRead(benchmark::State& state) {
  for (auto _ : state) {
    // The peer times itself in a fresh interpreter; its first value, in seconds, becomes the
    // manual iteration time.
    const auto result = bench::RunPeer("xlsx_openpyxl_read.py", XlsxFile());
    if (!result) {
      state.SkipWithError("peer failed: xlsx_openpyxl_read.py (python3-openpyxl)");
      return;
    }
    state.SetIterationTime(result->first);
  }
}

void SheetJsCsv(benchmark::State& state) {
  if (!std::filesystem::exists(VARNEL_BENCH_DIR "/node_modules/xlsx")) {
    state.SkipWithError("SheetJS is not installed: npm install --prefix bench xlsx");
    return;
  }
  for (auto _ : state) {
    const std::string out = core::testing::RunCommand(
        "node '" VARNEL_BENCH_DIR "/peers/xlsx_sheetjs_csv.js' '" + XlsxFile() + "'");
    double seconds = 0, length = 0;
    // The script prints seconds and a length; only the seconds are used, and anything other than
    // two numbers counts as failure.
    if (std::sscanf(out.c_str(), "%lf %lf", &seconds, &length) != 2) {
      state.SkipWithError("peer failed: xlsx_sheetjs_csv.js");
      return;
    }
    state.SetIterationTime(seconds);
  }
}

}  // namespace

// Registered first, so under a normal run its peak becomes the baseline in PeakXlsMegabytes.
BENCHMARK(OursXls)->Name("xlsx_import/varnel_same_data_xls")->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(OursXlsx)->Name("xlsx_import/varnel")->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(OpenpyxlRead)->Name("xlsx_import/python_openpyxl")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SheetJsCsv)->Name("xlsx_import/sheetjs_csv")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  return bench::Main(argc, argv,
                     {{"import vs python3-openpyxl read-only", "xlsx_import/varnel",
                       "xlsx_import/python_openpyxl"},
                      {"import vs SheetJS to CSV", "xlsx_import/varnel", "xlsx_import/sheetjs_csv"}});
}
