// RunBoth: two independent pieces of work, on two threads when `parallel`
// says they are large enough for a thread to pay, one after the other
// otherwise (and when no thread can be started). Neither may throw.
#pragma once

#include <system_error>
#include <thread>

namespace core {

template <class TFirst, class TSecond>
void RunBoth(bool parallel, TFirst&& first, TSecond&& second) {
  std::thread other;
  if (parallel) {
    try {
      other = std::thread(second);
    } catch (const std::system_error&) {
    }
  }
  if (!other.joinable()) second();
  first();
  if (other.joinable()) other.join();
}

}  // namespace core
