// Saves the 65,536-row x 10-column grid of xlsx_import_bench (five columns of
// Japanese phrases, a number, money, a date, a percentage and a large number,
// as our .xls import shows the workbook python3-xlwt writes) as .xlsx through
// the program's save path: as a new workbook, and into the first sheet of an
// existing one. Beside it python3-openpyxl's write-only mode writes the same
// typed values with their number formats.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/file_io.h"
#include "bench/bench_support.h"
#include "core/grid.h"
#include "core/testing/run_command.h"
#include "core/utf8.h"
#include "sheet/grid_sheet_export.h"
#include "xls/grid_excel_io.h"

namespace {

constexpr int Rows = 65536;

// The grid: the .xls of the import benchmark, opened.
const core::Grid& SavedGrid() {
  static const std::unique_ptr<core::Grid> grid = [] {
    const std::string xls = (bench::WorkFolder() / "sheet.xls").string();
    core::testing::RunCommand("/usr/bin/python3 '" VARNEL_BENCH_DIR "/peers/xlsx_sheet_make.py' '" +
                              xls + "' " + std::to_string(Rows));
    auto made = std::make_unique<core::Grid>();
    xls::TGridExcelIO(made.get()).XLSImport(xls);
    return made;
  }();
  return *grid;
}

// The typed values the save makes of the grid's texts, for the peer.
const std::string& ValuesFile() {
  static const std::string file = [] {
    const std::string path = (bench::WorkFolder() / "values.tsv").string();
    std::ofstream out(path);
    out.precision(17);
    sheet::ForEachExportCell(SavedGrid(), [&](const sheet::TExportCell& cell) {
      if (cell.Col > 1) out << '\t';
      const cells::TTypedText& typed = cell.Typed;
      const std::string code = core::ToUtf8(typed.Format.value_or(u""));
      switch (typed.Kind) {
        case cells::TTypedText::TKind::String:
          out << "s\x1f\x1f" << core::ToUtf8(cell.Text);
          break;
        case cells::TTypedText::TKind::Number:
        case cells::TTypedText::TKind::DateTime:
          out << "n\x1f" << code << '\x1f' << typed.Number;
          break;
        case cells::TTypedText::TKind::Boolean:
          out << "b\x1f" << code << '\x1f' << typed.Boolean;
          break;
      }
      if (cell.Col == SavedGrid().ColCount() - 1) out << '\n';
    });
    return path;
  }();
  return file;
}

void Save(benchmark::State& state, const std::string& file, const std::string& start) {
  const core::Grid& grid = SavedGrid();
  for (auto _ : state) {
    if (start.empty()) {
      bench::RemoveUntimed(state, file);
    } else {
      state.PauseTiming();
      std::filesystem::copy_file(start, file, std::filesystem::copy_options::overwrite_existing);
      state.ResumeTiming();
    }
    app::WriteGridFile(grid, file, false);
    state.PauseTiming();
    state.counters["file_MB"] = double(std::filesystem::file_size(file)) / 1e6;
    state.counters["cells"] = double(grid.RowCount() - 1) * (grid.ColCount() - 1);
    state.ResumeTiming();
  }
}

void OursNew(benchmark::State& state) {
  Save(state, (bench::WorkFolder() / "ours.xlsx").string(), "");
}

// Into the first sheet of a workbook of the same grid, as a save over the
// file the user opened.
void OursIntoExisting(benchmark::State& state) {
  const std::string original = (bench::WorkFolder() / "existing.xlsx").string();
  if (!std::filesystem::exists(original)) app::WriteGridFile(SavedGrid(), original, false);
  Save(state, (bench::WorkFolder() / "over.xlsx").string(), original);
}

// bench/peers/xlsx_openpyxl_write.py in a fresh interpreter, timing itself.
void OpenpyxlWrite(benchmark::State& state) {
  const std::string out = (bench::WorkFolder() / "openpyxl.xlsx").string();
  for (auto _ : state) {
    const auto result =
        bench::RunPeer("xlsx_openpyxl_write.py", "'" + ValuesFile() + "' '" + out + "'");
    if (!result) {
      state.SkipWithError("peer failed: xlsx_openpyxl_write.py (is python3-openpyxl installed?)");
      return;
    }
    state.SetIterationTime(result->first);
    state.counters["peer_peak_MB"] = result->second / 1e6;
  }
}

}  // namespace

BENCHMARK(OursNew)
    ->Name("xlsx_export/varnel_new")
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(OursIntoExisting)
    ->Name("xlsx_export/varnel_into_existing")
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(OpenpyxlWrite)
    ->Name("xlsx_export/python_openpyxl_write_only")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  return bench::Main(
      argc, argv,
      {{"new .xlsx save vs python3-openpyxl write-only", "xlsx_export/varnel_new",
        "xlsx_export/python_openpyxl_write_only"},
       {"save into an existing .xlsx vs python3-openpyxl write-only",
        "xlsx_export/varnel_into_existing", "xlsx_export/python_openpyxl_write_only"}});
}
