// The whole job a word-list user runs, as separate processes side by side:
// varnel-batch reading a million short Japanese and English phrases (UTF-8),
// sorting them by words and writing UTF-8, against the plain pipeline
// awk (word and character count) | LC_ALL=C sort | cut doing the same job.
// Each reports its wall time and its peak resident memory (the largest of the
// processes, from wait4), also as a multiple of the file size. With
// VARNEL_BASELINE_BATCH naming an older varnel-batch, that one runs the same
// job in the same run.
//
// The same file sorted by text in the reading order (読み順: kanji read by
// MeCab, once per distinct text, on two cores), the whole job again, beside
// `mecab -Oyomi` alone reading the same file.
//
// Duplicates removed with counts (--dedupe --counts), exact and kana-width,
// beside LC_ALL=C sort | uniq -c on a million phrases a third of which repeat.
//
// In this process: a 20 MB file of bare line feeds read into a grid, as peak
// memory per row.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "core/grid.h"
#include "text/delimited_reader.h"

namespace {

namespace fs = std::filesystem;

constexpr int PhraseRows = 1'000'000;

const std::string& PhraseFile() {
  static const std::string path = [] {
    const std::string file = (bench::WorkFolder() / "phrases.txt").string();
    const char* const words[] = {
        "東京",     "大阪",  "桜",       "春の風", "新しい", "会議",   "資料",   "確認",
        "お願い",   "明日",  "予定",     "天気",   "電車",   "駅前",   "日本語", "ｶﾀｶﾅ",
        "apple",    "river", "morning",  "list",   "quick",  "fox",    "table",  "Tokyo",
        "ラーメン", "週末",  "コーヒー", "cat",    "book",   "window", "sort",   "word",
    };
    std::mt19937 random(15);
    std::string text = "\xEF\xBB\xBF";
    for (int r = 0; r < PhraseRows; ++r) {
      for (int n = 1 + random() % 3, k = 0; k < n; ++k) {
        if (k) text += ' ';
        text += words[random() % std::size(words)];
      }
      text += '\n';
    }
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }();
  return path;
}

// A million phrases of job_bench's words, about a third of them repeats of
// earlier ones, for duplicates and counts.
const std::string& RepeatedPhraseFile() {
  static const std::string path = [] {
    const std::string file = (bench::WorkFolder() / "repeated-phrases.txt").string();
    const std::string phrases = [] {
      std::ifstream in(PhraseFile(), std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    // The words of its first lines; phrases of three to five of them, so
    // that few repeat by chance.
    std::vector<std::string> words;
    for (size_t begin = 3, end;
         begin < 100'000 && (end = phrases.find_first_of(" \n", begin)) != std::string::npos;
         begin = end + 1)
      words.push_back(phrases.substr(begin, end - begin));
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    std::mt19937 random(39);
    std::vector<std::string> lines;
    lines.reserve(PhraseRows);
    for (int r = 0; r < PhraseRows; ++r) {
      if (r > 0 && random() % 3 == 0) {
        lines.push_back(lines[random() % lines.size()]);
        continue;
      }
      std::string line;
      for (int n = 3 + random() % 3, k = 0; k < n; ++k)
        line += (k ? " " : "") + words[random() % words.size()];
      lines.push_back(std::move(line));
    }
    std::string text = "\xEF\xBB\xBF";
    for (const std::string& line : lines) text += line + '\n';
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }();
  return path;
}

const std::string& BareLineFeedFile() {
  static const std::string path = [] {
    const std::string file = (bench::WorkFolder() / "line-feeds.txt").string();
    std::ofstream(file, std::ios::binary) << std::string(20'000'000, '\n');
    return file;
  }();
  return path;
}

struct TChildRun {
  bool Ok = false;
  double Seconds = 0;
  size_t PeakBytes = 0;   // the largest resident set among the child and its own children
  double CpuSeconds = 0;  // user and system time of the child and its own children
};

// Runs argv as a child process (stdout to /dev/null) and waits for it.
TChildRun RunChild(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (!freopen("/dev/null", "w", stdout)) _exit(127);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return {};
  TChildRun run;
  run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  // wait4 reports the largest of the child and the descendants it waited for.
  run.PeakBytes = size_t(usage.ru_maxrss) * 1024;
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
  run.CpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  return run;
}

void ReportRun(benchmark::State& state, const TChildRun& run) {
  const double fileMB = double(fs::file_size(PhraseFile())) / 1e6;
  state.counters["file_MB"] = fileMB;
  state.counters["peak_MB"] = run.PeakBytes / 1e6;
  state.counters["peak_x_file"] = run.PeakBytes / 1e6 / fileMB;
  // On a busy machine the wall time waits for other processes; the CPU time
  // does not.
  state.counters["cpu_s"] = run.CpuSeconds;
}

void TimeChild(benchmark::State& state, const std::vector<std::string>& argv) {
  PhraseFile();
  TChildRun run;
  for (auto _ : state) {
    run = RunChild(argv);
    if (!run.Ok) {
      state.SkipWithError(("failed: " + argv.back()).c_str());
      return;
    }
    state.SetIterationTime(run.Seconds);
  }
  ReportRun(state, run);
}

std::vector<std::string> BatchJob(const std::string& batch) {
  return {batch,
          "--sort",
          "words",
          "--encoding",
          "utf8",
          PhraseFile(),
          (bench::WorkFolder() / "sorted-by-varnel.txt").string()};
}

void Varnel(benchmark::State& state) {
  TimeChild(state, BatchJob(VARNEL_BATCH));
}

void VarnelReading(benchmark::State& state) {
  TimeChild(state, {VARNEL_BATCH, "--sort", "text", "--collation", "reading", "--encoding", "utf8",
                    PhraseFile(), (bench::WorkFolder() / "sorted-by-reading.txt").string()});
}

// MeCab's own command printing the reading of every line: the analysis alone.
void MecabYomi(benchmark::State& state) {
  const std::string out = (bench::WorkFolder() / "readings-by-mecab.txt").string();
  TimeChild(state, {"/bin/sh", "-c", "mecab -Oyomi < '" + PhraseFile() + "' > '" + out + "'"});
}

// The same job by an older build, when VARNEL_BASELINE_BATCH names one.
void Baseline(benchmark::State& state) {
  const char* batch = std::getenv("VARNEL_BASELINE_BATCH");
  if (!batch) {
    state.SkipWithError("VARNEL_BASELINE_BATCH not set");
    return;
  }
  TimeChild(state, BatchJob(batch));
}

// Words first (more first), then characters (more first), then the text: the
// order of the word sort, with awk's byte counts standing in for characters.
void AwkSort(benchmark::State& state) {
  const std::string out = (bench::WorkFolder() / "sorted-by-sort.txt").string();
  TimeChild(state, {"/bin/sh", "-c",
                    "awk '{print NF\"\\t\"length($0)\"\\t\"$0}' '" + PhraseFile() +
                        "' | LC_ALL=C sort -t \"$(printf '\\t')\" -k1,1nr -k2,2nr -k3,3 | "
                        "cut -f3- > '" +
                        out + "'"});
}

// Duplicates removed and counted, at the exact and the kana-width level,
// beside sort | uniq -c, which counts exact duplicates.
void TimeDuplicates(benchmark::State& state, const std::vector<std::string>& argv) {
  RepeatedPhraseFile();
  TimeChild(state, argv);
  state.counters["peak_x_file"] =
      state.counters["peak_MB"] / (double(fs::file_size(RepeatedPhraseFile())) / 1e6);
  state.counters["file_MB"] = double(fs::file_size(RepeatedPhraseFile())) / 1e6;
}

void VarnelDedupe(benchmark::State& state, const std::string& fold) {
  TimeDuplicates(state, {VARNEL_BATCH, "--dedupe", "--counts", "--fold", fold, "--encoding",
                         "utf8", RepeatedPhraseFile(),
                         (bench::WorkFolder() / ("deduped-" + fold + ".txt")).string()});
}

void SortUniqCount(benchmark::State& state) {
  const std::string out = (bench::WorkFolder() / "counted-by-uniq.txt").string();
  TimeDuplicates(state, {"/bin/sh", "-c",
                         "LC_ALL=C sort '" + RepeatedPhraseFile() + "' | uniq -c > '" + out + "'"});
}

void BareLineFeeds(benchmark::State& state) {
  BareLineFeedFile();
  for (auto _ : state) {
    malloc_trim(0);
    bench::ResetPeakMemory();
    const size_t before = bench::PeakMemoryBytes();
    auto grid = std::make_unique<core::Grid>();
    grid->Clear();
    grid->SetColCount(2);
    text::LoadFromCSV(*grid, BareLineFeedFile());
    const size_t peak = bench::PeakMemoryBytes();
    state.PauseTiming();
    const double rows = grid->RowCount() - 1;
    state.counters["rows"] = rows;
    state.counters["peak_MB"] = (peak - before) / 1e6;
    state.counters["peak_bytes_per_row"] = (peak - before) / rows;
    grid.reset();
    state.ResumeTiming();
  }
}

}  // namespace

BENCHMARK(Varnel)
    ->Name("job_1M_phrases/varnel_batch")
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Baseline)
    ->Name("job_1M_phrases/varnel_batch_baseline")
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(AwkSort)
    ->Name("job_1M_phrases/awk_sort_cut")
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(VarnelReading)
    ->Name("job_1M_phrases_reading/varnel_batch")
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(MecabYomi)
    ->Name("job_1M_phrases_reading/mecab_yomi")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(VarnelDedupe, exact, std::string("exact"))
    ->Name("dedupe_counts_1M_phrases/varnel_batch_exact")
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(VarnelDedupe, kana_width, std::string("kana-width"))
    ->Name("dedupe_counts_1M_phrases/varnel_batch_kana_width")
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SortUniqCount)
    ->Name("dedupe_counts_1M_phrases/sort_uniq_c")
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BareLineFeeds)
    ->Name("read_20MB_bare_line_feeds/varnel")
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  return bench::Main(
      argc, argv,
      {{"whole job vs awk | sort | cut", "job_1M_phrases/varnel_batch",
        "job_1M_phrases/awk_sort_cut"},
       {"whole job vs the baseline build", "job_1M_phrases/varnel_batch",
        "job_1M_phrases/varnel_batch_baseline"},
       {"reading order job vs mecab -Oyomi alone", "job_1M_phrases_reading/varnel_batch",
        "job_1M_phrases_reading/mecab_yomi"},
       {"--dedupe --counts (exact) vs sort | uniq -c", "dedupe_counts_1M_phrases/varnel_batch_exact",
        "dedupe_counts_1M_phrases/sort_uniq_c"},
       {"--dedupe --counts (kana-width) vs sort | uniq -c",
        "dedupe_counts_1M_phrases/varnel_batch_kana_width", "dedupe_counts_1M_phrases/sort_uniq_c"}});
}
