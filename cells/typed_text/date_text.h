// Reads the date and time texts a user types into a cell: the locale's short
// date notation, its short time notation, or a date followed by a time, and
// turns them into a date number (the serial day of spreadsheets: 1 January
// 1900 is day 1, 1 March 1900 day 61; the time of day as the fraction). It stands in for the
// platform's date-from-text conversion.
#pragma once

#include <string>
#include <string_view>

#include "cells/locale/locale_settings.h"

namespace cells {

struct TDateText {
  double Number = 0;  // the date number
  bool HasDate = false;
  bool HasTime = false;
  // The number format code that shows the text as it was typed: "yyyy/m/d",
  // "yyyy/mm/dd h:mm", "h:mm:ss AM/PM".
  std::u16string Format;
};

// Accepts, with blanks (U+0020) between the parts:
// - a date of three numbers joined by one separator: the locale's date
//   separator, "/", "-" or ".". A four-digit first number is the year and is
//   followed by month and day; otherwise the numbers follow the order of the
//   locale's short date format. The year has four digits, or two when that
//   format writes two (00-29 are 2000-2029, 30-99 are 1930-1999); month and
//   day have one or two. Years run from 1900 to 9999, as a 1900-based workbook
//   shows no earlier date.
// - a time of hours (one or two digits) and two-digit minutes, optionally
//   two-digit seconds, joined by ":" or the locale's time separator; hours
//   0-23, or 1-12 with an AM/PM designator (the locale's or "AM"/"PM" in any
//   case) before or after the time.
// - a date followed by a time.
// Returns false for every other text and leaves `date` unchanged.
bool ParseDateText(std::u16string_view text, const TLocaleSettings& locale, TDateText& date);

// An ISO 8601 date and time as an .xlsx cell of type "d" holds it: a date
// "2024-01-02" (years 1-9999), a time "13:45", "13:45:30" or "13:45:30.250",
// or both joined by "T", optionally closed by a zone ("Z", "+09:00", "-0500")
// that is read past, as the cell shows the wall-clock time written. Sets
// `number` to its date number in the workbook's count (from 1904 with
// `is1904`) and returns true, or returns false for any other text.
bool ParseIsoDateTime(std::string_view text, bool is1904, double& number);

}  // namespace cells
