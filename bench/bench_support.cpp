/*
 * Helpers for Linux benchmark programs. They read and reset the process's peak memory through
 * /proc, make a per-run temporary folder, and delete files with the clock paused. They also run a
 * Python peer script and parse the two numbers it prints. Main runs the benchmarks with a reporter
 * that records each benchmark's wall time per iteration, prints the comparison table from those
 * times, and removes the work folder last.
 */
#include "bench/bench_support.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace bench {

size_t PeakMemoryBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  return 0;
}

void ResetPeakMemory() {
  // Writing 5 to clear_refs resets VmHWM to the current RSS (Linux 4.0+).
  std::ofstream("/proc/self/clear_refs") << "5";
}

const std::filesystem::path& WorkFolder() {
  // The static is initialized once, on the first call. mkdtemp fills in the XXXXXX of the pattern
  // in place, and the run aborts if no folder can be made.
  static const std::filesystem::path folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "varnel-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    return std::filesystem::path(pattern);
  }();
  return folder;
}

void RemoveUntimed(benchmark::State& state, const std::filesystem::path& file) {
  state.PauseTiming();
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
  state.ResumeTiming();
}

std::optional<std::pair<double, double>> RunPeer(const std::string& script,
                                                 const std::string& arguments) {
  // The script name and arguments go to the shell unquoted.
  const std::string command =
      "/usr/bin/python3 " VARNEL_BENCH_DIR "/peers/" + script + " " + arguments;
  // pclose is the deleter, so the pipe is closed on every return path.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  double first = 0, second = 0;
  // Returns nothing when popen fails or the output does not start with two numbers.
  if (!pipe || std::fscanf(pipe.get(), "%lf %lf", &first, &second) != 2) return std::nullopt;
  return std::make_pair(first, second);
}

namespace {

// The console report, remembering each benchmark's wall time per iteration.
class TTimingReporter : public benchmark::ConsoleReporter {
 public:
  // Uses colour only when stdout is a terminal.
  TTimingReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    // Records only iteration runs without errors, keyed by function name. Dividing by the unit
    // multiplier gives seconds: 1500 ms / 1e3 = 1.5 s.
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && !run.error_occurred)
        seconds_[run.run_name.function_name] =
            run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintComparisons(const std::vector<TComparison>& comparisons) const {
    if (comparisons.empty()) return;
    std::printf("\n%-44s %10s %10s %8s\n", "comparison", "ours ms", "peer ms", "ratio");
    for (const TComparison& c : comparisons) {
      auto ours = seconds_.find(c.Ours), peer = seconds_.find(c.Peer);
      // A comparison whose benchmark was filtered out or failed prints n/a.
      if (ours == seconds_.end() || peer == seconds_.end()) {
        std::printf("%-44s %10s %10s %8s\n", c.Label.c_str(), "-", "-", "n/a");
        continue;
      }
      // The ratio is peer time over our time, so 2.00x means ours took half as long.
      std::printf("%-44s %10.1f %10.1f %7.2fx\n", c.Label.c_str(), ours->second * 1e3,
                  peer->second * 1e3, peer->second / ours->second);
    }
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace

int Main(int argc, char** argv, const std::vector<TComparison>& comparisons) {
  benchmark::Initialize(&argc, argv);
  TTimingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Must run after RunSpecifiedBenchmarks, because seconds_ is filled during ReportRuns.
  reporter.PrintComparisons(comparisons);
  benchmark::Shutdown();
  std::error_code ignored;
  // Removal errors are ignored, and the exit code is 0 either way.
  std::filesystem::remove_all(WorkFolder(), ignored);
  return 0;
}

}  // namespace bench
