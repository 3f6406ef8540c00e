// The grid's file progress event as the reader and writer raise it: the whole
// percentage of the work done, halves rounded to the even neighbour, reported
// only when it changes (so at most 101 times, the last one 100).
#pragma once

#include <cmath>
#include <cstddef>
#include <functional>

namespace text {

class TFileProgress {
 public:
  TFileProgress(const std::function<void(int)>& callback, size_t total)
      : callback_(callback), total_(total) {}

  void Report(size_t done) {
    if (!callback_ || total_ == 0) return;
    // The division comes first, as in the percentage's definition; nearbyint
    // rounds halves to even in the default rounding mode.
    const int percent = static_cast<int>(std::nearbyint(double(done) / double(total_) * 100.0));
    if (percent == last_) return;
    last_ = percent;
    callback_(percent);
  }

 private:
  const std::function<void(int)>& callback_;
  size_t total_;
  int last_ = -1;
};

}  // namespace text
