#include "bench/bench_support.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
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
  static const std::filesystem::path folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "varnel-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    return std::filesystem::path(pattern);
  }();
  return folder;
}

std::optional<std::pair<double, double>> RunPeer(const std::string& script,
                                                 const std::string& arguments) {
  const std::string command =
      "/usr/bin/python3 " VARNEL_BENCH_DIR "/peers/" + script + " " + arguments;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  double first = 0, second = 0;
  if (!pipe || std::fscanf(pipe.get(), "%lf %lf", &first, &second) != 2) return std::nullopt;
  return std::make_pair(first, second);
}

int Main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  std::filesystem::remove_all(WorkFolder(), ignored);
  return 0;
}

}  // namespace bench
