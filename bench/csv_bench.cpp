// Reads and writes a 100 MB delimited text file (three columns of Japanese and
// English phrases, UTF-8) and does the same jobs with Python's csv module and
// with pandas for comparison. Reports MB/s of the file and the process's peak
// resident memory, also as a multiple of the file size.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <tuple>

#include "bench/bench_support.h"
#include "core/grid.h"
#include "text/delimited_reader.h"
#include "text/delimited_writer.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t FileBytes = 100u << 20;

const char* const Words[] = {
    "東京",   "大阪",       "桜",      "春の風",   "新しい", "会議",     "資料",     "確認",
    "お願い", "ありがとう", "明日",    "予定",     "天気",   "ラーメン", "コーヒー", "電車",
    "駅前",   "図書館",     "日本語",  "カタカナ", "ｶﾀｶﾅ",   "①番",      "～まで",   "週末",
    "apple",  "river",      "morning", "station",  "report", "sorting",  "list",     "window",
    "quick",  "brown",      "fox",     "table",    "Tokyo",  "review",   "schedule", "coffee",
};

// A phrase of one to six words; now and then one with a comma or quotes, so
// that the quoting paths take part.
std::string Phrase(std::mt19937& random) {
  std::string phrase;
  for (int n = 1 + random() % 6; n > 0; --n) {
    if (!phrase.empty()) phrase += ' ';
    phrase += Words[random() % std::size(Words)];
  }
  switch (random() % 40) {
    case 0:
      return "\"" + phrase + ", " + Words[random() % std::size(Words)] + "\"";
    case 1:
      return "\"" + phrase + " \"\"quoted\"\"\"";
    default:
      return phrase;
  }
}

const std::string& InputFile() {
  static const std::string path = [] {
    const std::string file = (bench::WorkFolder() / "input.csv").string();
    std::ofstream out(file, std::ios::binary);
    std::mt19937 random(20240601);
    std::string chunk = "\xEF\xBB\xBF";
    size_t written = 0;
    while (written + chunk.size() < FileBytes) {
      chunk += Phrase(random) + "," + Phrase(random) + "," + Phrase(random) + "\r\n";
      if (chunk.size() > (1 << 20)) {
        out << chunk;
        written += chunk.size();
        chunk.clear();
      }
    }
    out << chunk;
    return file;
  }();
  return path;
}

double FileMegabytes() {
  return double(fs::file_size(InputFile())) / 1e6;
}

void ReportPeak(benchmark::State& state, size_t peakBytes) {
  state.counters["peak_MB"] = double(peakBytes) / 1e6;
  state.counters["peak_x_file"] = double(peakBytes) / 1e6 / FileMegabytes();
}

// A grid as the open command leaves it: cleared, two columns, then the file.
std::unique_ptr<core::Grid> LoadedGrid() {
  auto grid = std::make_unique<core::Grid>();
  grid->Clear();
  grid->SetColCount(2);
  grid->Delimiter = u',';
  text::LoadFromCSV(*grid, InputFile());
  return grid;
}

void OursRead(benchmark::State& state) {
  InputFile();
  for (auto _ : state) {
    bench::ResetPeakMemory();
    auto grid = LoadedGrid();
    state.PauseTiming();
    ReportPeak(state, bench::PeakMemoryBytes());
    state.counters["rows"] = grid->RowCount() - 1;
    grid.reset();
    malloc_trim(0);  // so the next round's peak starts from what is really in use
    state.ResumeTiming();
  }
  state.counters["MB/s"] =
      benchmark::Counter(FileMegabytes() * state.iterations(), benchmark::Counter::kIsRate);
}

void OursWrite(benchmark::State& state, bool unicode) {
  const auto grid = LoadedGrid();
  const std::string target =
      (bench::WorkFolder() / (unicode ? "ours-utf8.csv" : "ours-cp932.csv")).string();
  bench::ResetPeakMemory();
  for (auto _ : state) text::SaveToCSV(*grid, target, unicode);
  ReportPeak(state, bench::PeakMemoryBytes());
  state.counters["MB/s"] =
      benchmark::Counter(FileMegabytes() * state.iterations(), benchmark::Counter::kIsRate);
}

// The writer's own work without the disk: the file's bytes built in memory.
void OursEncode(benchmark::State& state, bool unicode) {
  const auto grid = LoadedGrid();
  for (auto _ : state) benchmark::DoNotOptimize(text::EncodeCSV(*grid, unicode));
  state.counters["MB/s"] =
      benchmark::Counter(FileMegabytes() * state.iterations(), benchmark::Counter::kIsRate);
}

// Runs one job of bench/peers/csv_peer.py in a fresh interpreter; the script
// times itself, so the interpreter's start-up is not counted.
void Peer(benchmark::State& state, const std::string& job) {
  double seconds = 0, peak = 0;
  for (auto _ : state) {
    const auto result =
        bench::RunPeer("csv_peer.py", job + " " + InputFile() + " " +
                                          (bench::WorkFolder() / (job + ".csv")).string());
    if (!result) {
      state.SkipWithError(("peer failed: csv_peer.py " + job).c_str());
      return;
    }
    std::tie(seconds, peak) = *result;
    state.SetIterationTime(seconds);
  }
  ReportPeak(state, static_cast<size_t>(peak));
  state.counters["MB/s"] = FileMegabytes() / seconds;
}

}  // namespace

BENCHMARK(OursRead)
    ->Name("read/varnel")
    ->Iterations(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Peer, csv, std::string("csv-read"))
    ->Name("read/python_csv")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Peer, pandas, std::string("pandas-read"))
    ->Name("read/pandas")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OursWrite, utf8, true)
    ->Name("write_utf8/varnel")
    ->Iterations(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Peer, csv, std::string("csv-write-utf8"))
    ->Name("write_utf8/python_csv")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Peer, pandas, std::string("pandas-write-utf8"))
    ->Name("write_utf8/pandas")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OursWrite, cp932, false)
    ->Name("write_cp932/varnel")
    ->Iterations(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Peer, csv, std::string("csv-write-cp932"))
    ->Name("write_cp932/python_csv")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Peer, pandas, std::string("pandas-write-cp932"))
    ->Name("write_cp932/pandas")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(OursEncode, utf8, true)
    ->Name("encode_utf8_in_memory/varnel")
    ->Iterations(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OursEncode, cp932, false)
    ->Name("encode_cp932_in_memory/varnel")
    ->Iterations(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  return bench::Main(argc, argv,
                     {{"read vs pandas", "read/varnel", "read/pandas"},
                      {"read vs python csv", "read/varnel", "read/python_csv"},
                      {"write UTF-8 vs pandas", "write_utf8/varnel", "write_utf8/pandas"},
                      {"write cp932 vs pandas", "write_cp932/varnel", "write_cp932/pandas"}});
}
