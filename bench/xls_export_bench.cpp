// Saves a 65,536-row x 10-column grid of typed texts (Japanese and Latin
// strings, whole and decimal numbers, thousands separators, percentages,
// currency, dates, times, Booleans) as .xls, from the grid to the file on
// disk, beside python3-xlwt writing the same typed values; and the same grid
// saved over an existing workbook, into its first sheet beside as a new last
// sheet. Reports the peak memory of the save against the grid's own memory.
#include <malloc.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "cells/typed_text/typed_text.h"
#include "core/grid.h"
#include "core/utf8.h"
#include "xls/grid_excel_io.h"

namespace {

constexpr int Rows = 65536, Columns = 10;

std::u16string Ascii(const std::string& text) {
  return std::u16string(text.begin(), text.end());
}

std::u16string Text(int r, int c) {
  const std::u16string n = Ascii(std::to_string(r));
  switch (c) {
    case 0:
      return u"語彙" + n;
    case 1:
      return n;
    case 2:
      return n + u".25";
    case 3:
      return Ascii(std::to_string(r / 1000 + 1) + "," + std::to_string(100 + r % 900));
    case 4:
      return Ascii(std::to_string(r % 100)) + u"%";
    case 5:
      return u"¥" + Ascii(std::to_string(r % 900 + 1)) + u",000";
    case 6:
      return Ascii(std::to_string(2000 + r % 30) + "/" + std::to_string(1 + r % 12) + "/" +
                   std::to_string(1 + r % 28));
    case 7:
      return Ascii(std::to_string(r % 24) + ":" + std::to_string(10 + r % 50));
    case 8:
      return r % 2 ? u"TRUE" : u"FALSE";
    default:
      return u"word " + n;
  }
}

std::unique_ptr<core::Grid> MakeGrid() {
  auto grid = std::make_unique<core::Grid>(Columns + 1, Rows + 1);
  for (int r = 1; r <= Rows; ++r)
    for (int c = 1; c <= Columns; ++c) grid->SetCell(c, r, Text(r - 1, c - 1));
  return grid;
}

// The typed values of the grid's texts, for the peer.
const std::string& ValuesFile() {
  static const std::string file = [] {
    const std::string path = (bench::WorkFolder() / "values.tsv").string();
    std::ofstream out(path);
    out.precision(17);
    for (int r = 0; r < Rows; ++r) {
      for (int c = 0; c < Columns; ++c) {
        const std::u16string text = Text(r, c);
        const cells::TTypedText typed = cells::ConvertTypedText(text);
        out << (c ? "\t" : "");
        switch (typed.Kind) {
          case cells::TTypedText::TKind::String:
            out << "s:" << core::ToUtf8(text);
            break;
          case cells::TTypedText::TKind::Number:
            out << "n:" << typed.Number;
            break;
          case cells::TTypedText::TKind::DateTime:
            out << "d:" << typed.Number;
            break;
          case cells::TTypedText::TKind::Boolean:
            out << "b:" << typed.Boolean;
            break;
        }
      }
      out << "\n";
    }
    return path;
  }();
  return file;
}

void OursExport(benchmark::State& state) {
  malloc_trim(0);
  bench::ResetPeakMemory();
  const size_t before = bench::PeakMemoryBytes();
  std::unique_ptr<core::Grid> grid = MakeGrid();
  malloc_trim(0);
  const double gridMB = double(bench::PeakMemoryBytes() - before) / 1e6;
  const std::string file = (bench::WorkFolder() / "ours.xls").string();
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(file);
    malloc_trim(0);
    bench::ResetPeakMemory();
    const size_t start = bench::PeakMemoryBytes();
    state.ResumeTiming();
    xls::TGridExcelIO(grid.get()).XLSExport(file);
    state.PauseTiming();
    const double peak = double(bench::PeakMemoryBytes() - start) / 1e6;
    state.counters["save_peak_MB"] = peak;
    state.counters["grid_MB"] = gridMB;
    state.counters["peak_x_grid"] = peak / gridMB;
    state.counters["file_MB"] = double(std::filesystem::file_size(file)) / 1e6;
    state.ResumeTiming();
  }
}

// Saving over an existing workbook of the grid: into its first sheet, which
// is cleared first (what a save over an .xls does), or as a new last sheet
// (what it did before). Each iteration starts from a fresh copy of the same
// one-sheet workbook.
void SaveOverExisting(benchmark::State& state, std::u16string_view sheetName) {
  std::unique_ptr<core::Grid> grid = MakeGrid();
  const std::string original = (bench::WorkFolder() / "existing.xls").string();
  if (!std::filesystem::exists(original)) xls::TGridExcelIO(grid.get()).XLSExport(original);
  const std::string file = (bench::WorkFolder() / "over.xls").string();
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::copy_file(original, file, std::filesystem::copy_options::overwrite_existing);
    state.ResumeTiming();
    xls::TGridExcelIO(grid.get()).XLSExport(file, sheetName);
    state.PauseTiming();
    state.counters["file_MB"] = double(std::filesystem::file_size(file)) / 1e6;
    state.ResumeTiming();
  }
}
void IntoFirstSheet(benchmark::State& state) {
  SaveOverExisting(state, {});
}
void AppendedSheet(benchmark::State& state) {
  SaveOverExisting(state, u"Appended");
}

// bench/peers/xlwt_write_typed.py in a fresh interpreter, timing itself.
void XlwtWrite(benchmark::State& state) {
  const std::string out = (bench::WorkFolder() / "xlwt.xls").string();
  for (auto _ : state) {
    const auto result =
        bench::RunPeer("xlwt_write_typed.py", "'" + ValuesFile() + "' '" + out + "'");
    if (!result) {
      state.SkipWithError("peer failed: xlwt_write_typed.py (is python3-xlwt installed?)");
      return;
    }
    state.SetIterationTime(result->first);
    state.counters["peer_peak_MB"] = result->second / 1e6;
  }
}

}  // namespace

BENCHMARK(OursExport)
    ->Name("xls_export/varnel")
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(IntoFirstSheet)
    ->Name("xls_export/into_first_sheet")
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(AppendedSheet)
    ->Name("xls_export/appended_sheet")
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(XlwtWrite)
    ->Name("xls_export/python_xlwt")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  return bench::Main(
      argc, argv,
      {{"export vs python3-xlwt write", "xls_export/varnel", "xls_export/python_xlwt"},
       {"save into an existing workbook's first sheet vs as a new last sheet",
        "xls_export/into_first_sheet", "xls_export/appended_sheet"}});
}
