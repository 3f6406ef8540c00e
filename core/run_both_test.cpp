#include "core/run_both.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace core {
namespace {

// Each side may throw; the caller sees the exception only after the other side
// has finished (so nothing it shares is still in use), first's when both throw.
TEST(RunBoth, BothSidesRunAndAnExceptionReachesTheCaller) {
  struct Case {
    bool parallel, firstThrows, secondThrows;
    const char* caught;  // what the caller catches, nullptr for nothing
    bool firstRan;       // whether first ran to its end or throw
  };
  const Case cases[] = {
      {true, false, false, nullptr, true}, {false, false, false, nullptr, true},
      {true, true, false, "first", true},  {false, true, false, "first", true},
      {true, false, true, "second", true}, {false, false, true, "second", false},
      {true, true, true, "first", true},   {false, true, true, "second", false},
  };
  for (const Case& c : cases) {
    const std::string where =
        std::to_string(c.parallel) + std::to_string(c.firstThrows) + std::to_string(c.secondThrows);
    std::atomic<bool> firstRan = false, secondDone = false;
    const std::thread::id caller = std::this_thread::get_id();
    std::thread::id firstThread;
    std::string caught;
    try {
      RunBoth(
          c.parallel,
          [&] {
            firstThread = std::this_thread::get_id();
            firstRan = true;
            if (c.firstThrows) throw std::runtime_error("first");
          },
          [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            secondDone = true;
            if (c.secondThrows) throw std::runtime_error("second");
          });
    } catch (const std::runtime_error& e) {
      caught = e.what();
    }
    EXPECT_EQ(caught, c.caught ? c.caught : "") << where;
    EXPECT_TRUE(secondDone) << where;
    EXPECT_EQ(firstRan.load(), c.firstRan) << where;
    if (c.firstRan) {
      EXPECT_EQ(firstThread, caller) << where;
    }
  }
}

}  // namespace
}  // namespace core
