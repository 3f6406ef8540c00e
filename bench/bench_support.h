// Helpers shared by the benchmark programs.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

namespace bench {

// A temporary folder for this run's files, made on first use; Main removes it.
const std::filesystem::path& WorkFolder();

// Removes the file an earlier iteration saved, with the clock stopped, so
// that every iteration saves a new file as the first does: the file system
// flushes a file that was truncated and written again when it is closed, and
// saving over the last copy would wait for the disk to take it.
void RemoveUntimed(benchmark::State& state, const std::filesystem::path& file);

// Runs bench/peers/<script> with /usr/bin/python3 and the given arguments and
// reads the two numbers it prints (the script times itself, so the
// interpreter's start-up is not counted). Nothing when the peer fails.
std::optional<std::pair<double, double>> RunPeer(const std::string& script,
                                                 const std::string& arguments);

// A line of the closing summary: how many times faster `Ours` ran than `Peer`
// (benchmark names as registered, without the iteration suffix).
struct TComparison {
  std::string Label, Ours, Peer;
};

// Runs the registered benchmarks, prints each comparison's speed ratio, then
// removes the work folder.
int Main(int argc, char** argv, const std::vector<TComparison>& comparisons = {});

// Peak resident memory of this process so far, in bytes (VmHWM).
size_t PeakMemoryBytes();
// Resets the peak to the current resident size, so one job's peak can be read alone.
void ResetPeakMemory();

}  // namespace bench
