// Reads every cell value of a 65,536 x 10 sheet (five columns of text, five
// of numbers) from an .xls file and saves the workbook again, and compares
// with python3-xlrd reading every cell value of the same file. Reports cells
// per second.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "bench/bench_support.h"
#include "core/testing/run_command.h"
#include "xls/model/worksheet.h"
#include "xls/testing/workbook_io.h"
#include "xls/xls_file.h"

namespace {

constexpr int Rows = 65536, Columns = 10;
constexpr double Cells = double(Rows) * Columns;

// Read whole: a character-by-character stream read would take longer than
// the workbook's load.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes(std::filesystem::file_size(path));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// The sheet: python3-xlwt makes a one-cell workbook, our engine fills it.
// Text columns hold words that repeat every 1000 rows and unique texts;
// number columns whole numbers (RK), cents (RK) and doubles (NUMBER).
const std::string& SheetFile() {
  static const std::string file = [] {
    const std::string seed = (bench::WorkFolder() / "seed.xls").string();
    core::testing::RunCommand(
        "/usr/bin/python3 -c \"import sys, xlwt; b = xlwt.Workbook(); "
        "b.add_sheet('Sheet1').write(0, 0, 'x'); b.save(sys.argv[1])\" '" +
        seed + "'");
    const std::vector<uint8_t> bytes = ReadFile(seed);
    xls::TWorkbook workbook;
    xls::testing::LoadWorkbook(bytes, workbook);
    xls::TCellList& cells = static_cast<xls::TWorkSheet&>(workbook.Sheet(0)).Cells();
    for (int r = 0; r < Rows; ++r) {
      for (int c = 0; c < Columns; ++c) {
        xls::TCellVariant value;
        switch (c) {
          case 0:
          case 2:
            value = u"単語" + std::u16string(1, u'0' + (r * 7 + c) % 10) + u"-" +
                    std::u16string(1, u'a' + r % 26) + std::u16string(1, u'a' + (r / 26) % 26) +
                    std::u16string(1, u'a' + (r / 676) % 2);
            break;
          case 4:
          case 6:
          case 8:
            value =
                u"word " + std::u16string(1, u'A' + c) + u" " + std::u16string(1, u'0' + r % 10) +
                std::u16string(1, u'0' + r / 10 % 10) + std::u16string(1, u'0' + r / 100 % 10) +
                std::u16string(1, u'0' + r / 1000 % 10) + std::u16string(1, u'0' + r / 10000 % 10);
            break;
          case 1:
            value = double(r);
            break;
          case 3:
            value = r / 100.0;
            break;
          case 5:
            value = r * 1.1;
            break;
          case 7:
            value = -r * 3.0;
            break;
          default:
            value = r / 7.0;
            break;
        }
        cells.SetValueX2(r, c, xls::TXlsCellValue{value, -1, false});
      }
    }
    const std::string path = (bench::WorkFolder() / "sheet.xls").string();
    WriteFile(path, xls::testing::SaveWorkbook(bytes, workbook));
    return path;
  }();
  return file;
}

void SetRate(benchmark::State& state) {
  state.counters["cells/s"] =
      benchmark::Counter(Cells * state.iterations(), benchmark::Counter::kIsRate);
}

// Opens the file as the program does (the access layer's OpenFile) and reads
// every cell's value the way the import walks a sheet: through the access
// layer's row reader, which fetches the next row's strings meanwhile.
size_t ReadAllCells(const std::string& path, xls::TXLSFile& file) {
  file.OpenFile(path);
  file.SetActiveSheet(1);
  xls::TXlsRowReader rows = file.RowReader();
  size_t seen = 0;
  for (int r = 1, last = file.MaxRow(); r <= last; ++r)
    for (const xls::TXlsRowCell& cell : rows.Read(r)) {
      seen += cell.Kind == xls::TXlsRowCell::TKind::Text ? cell.Text.size() : 1;
      benchmark::DoNotOptimize(cell);
    }
  return seen;
}

void OursRead(benchmark::State& state) {
  SheetFile();
  for (auto _ : state) {
    xls::TXLSFile file;
    benchmark::DoNotOptimize(ReadAllCells(SheetFile(), file));
  }
  SetRate(state);
}

// Reads every cell, then saves the workbook as a new file, as the program
// saves one.
void OursReadAndSave(benchmark::State& state) {
  SheetFile();
  const std::string out = (bench::WorkFolder() / "saved.xls").string();
  for (auto _ : state) {
    bench::RemoveUntimed(state, out);
    xls::TXLSFile file;
    benchmark::DoNotOptimize(ReadAllCells(SheetFile(), file));
    file.Save(out);
  }
  SetRate(state);
}

// bench/peers/xls_xlrd_read_cells.py in a fresh interpreter, timing itself.
void XlrdRead(benchmark::State& state) {
  double seconds = 0, rate = 0;
  for (auto _ : state) {
    const auto result = bench::RunPeer("xls_xlrd_read_cells.py", SheetFile());
    if (!result) {
      state.SkipWithError("peer failed: xls_xlrd_read_cells.py");
      return;
    }
    std::tie(seconds, rate) = *result;
    state.SetIterationTime(seconds);
  }
  state.counters["cells/s"] = rate;
}

}  // namespace

BENCHMARK(OursRead)
    ->Name("cells_read/varnel")
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(OursReadAndSave)
    ->Name("cells_read_save/varnel")
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(XlrdRead)
    ->Name("cells_read/python_xlrd")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  return bench::Main(
      argc, argv,
      {{"read + save vs python3-xlrd read", "cells_read_save/varnel", "cells_read/python_xlrd"},
       {"read vs python3-xlrd read", "cells_read/varnel", "cells_read/python_xlrd"}});
}
