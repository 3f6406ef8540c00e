// Helpers shared by the benchmark programs.
#pragma once

#include <cstddef>

namespace bench {

// Peak resident memory of this process so far, in bytes (VmHWM).
size_t PeakMemoryBytes();
// Resets the peak to the current resident size, so one job's peak can be read alone.
void ResetPeakMemory();

}  // namespace bench
