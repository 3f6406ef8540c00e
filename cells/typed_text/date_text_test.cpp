// Date numbers of the date text parser against Python's datetime arithmetic
// (days from 30 December 1899, one fewer before March 1900 as the serial
// calendar of spreadsheets counts a 29 February 1900), over dates from 1900 to 9999 (leap days and
// century years included) with times of day spread over the whole day.
#include "cells/typed_text/date_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace cells {
namespace {

constexpr const char* kPython = "/usr/bin/python3";

// Lines "year month day hour minute second dateNumber", computed by Python.
constexpr const char* kOracle = R"(
from datetime import date, datetime, timedelta
days = set(range(date(1900, 1, 1).toordinal(), date(9999, 12, 31).toordinal() + 1, 89))
for y in (1900, 2000, 2024, 2100, 2400, 9996):
    for m, d in ((2, 28), (3, 1)):
        days.add(date(y, m, d).toordinal())
    if y % 4 == 0 and (y % 100 or y % 400 == 0):
        days.add(date(y, 2, 29).toordinal())
for i, o in enumerate(sorted(days)):
    s = (i * 7919) % 86400
    t = datetime.fromordinal(o) + timedelta(seconds=s)
    n = (t - datetime(1899, 12, 30)) / timedelta(days=1)
    if t < datetime(1900, 3, 1):  # the serial calendar counts a 29 February 1900
        n -= 1
    print(t.year, t.month, t.day, t.hour, t.minute, t.second, repr(n))
)";

TEST(ParseDateText, AgreesWithPythonFrom1900To9999) {
  if (!std::filesystem::exists(kPython)) GTEST_SKIP() << kPython << " is not installed";
  const std::string command = std::string(kPython) + " -c '" + kOracle + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  ASSERT_TRUE(pipe);
  int year, month, day, hour, minute, second, count = 0;
  double expected;
  while (std::fscanf(pipe.get(), "%d %d %d %d %d %d %lf", &year, &month, &day, &hour, &minute,
                     &second, &expected) == 7) {
    char date[16], time[16];
    std::snprintf(date, sizeof date, "%04d/%d/%d", year, month, day);
    std::snprintf(time, sizeof time, "%d:%02d:%02d", hour, minute, second);
    const std::string text = std::string(date) + " " + time;
    TDateText dateOnly, dateAndTime;
    ASSERT_TRUE(
        ParseDateText(std::u16string(date, date + std::strlen(date)), DefaultLocale(), dateOnly))
        << date;
    ASSERT_TRUE(
        ParseDateText(std::u16string(text.begin(), text.end()), DefaultLocale(), dateAndTime))
        << text;
    EXPECT_EQ(dateOnly.Number, std::floor(expected)) << date;
    EXPECT_NEAR(dateAndTime.Number, expected, 1e-9) << text;
    ++count;
  }
  EXPECT_GT(count, 30000) << "the oracle stopped early";
}

}  // namespace
}  // namespace cells
