// RunBoth: two independent pieces of work, on two threads when `parallel`
// says they are large enough for a thread to pay, one after the other
// otherwise (and when no thread can be started). The one way this program
// uses a second core.
#pragma once

#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>

namespace core {

// Work over this many items (rows, cells, strings) pays for a second thread.
inline constexpr size_t ParallelItems = 50'000;

// Runs first on this thread and second on another, or both here, second
// first. An exception from either reaches the caller once no other thread is
// running (first's when both throw), so work may throw like any other code.
template <class TFirst, class TSecond>
void RunBoth(bool parallel, TFirst&& first, TSecond&& second) {
  std::exception_ptr otherFailure;
  std::thread other;
  if (parallel) {
    try {
      other = std::thread([&] {
        try {
          second();
        } catch (...) {
          otherFailure = std::current_exception();
        }
      });
    } catch (const std::system_error&) {
    }
  }
  if (!other.joinable()) {
    second();
    first();
    return;
  }
  try {
    first();
  } catch (...) {
    other.join();
    throw;
  }
  other.join();
  if (otherFailure) std::rethrow_exception(otherFailure);
}

}  // namespace core
