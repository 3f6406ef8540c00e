#include "bench/bench_support.h"

#include <fstream>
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

}  // namespace bench
