/*
 * Turns typed date and time text into spreadsheet date numbers, plus a format code that shows them
 * as typed, and reads ISO 8601 cell values. ParseDateText moves one TCursor over the text.
 * ParseDate reads three numbers, orders them by the locale's short date format through
 * DateOrderOf, and converts them with DaysFromCivil. ParseTime then reads the time and an AM/PM
 * designator on either side of it. Both append to one format string, so the date part is written
 * before the time part. ParseIsoDateTime works apart from these, on ASCII text with its own digit
 * readers.
 */
#include "cells/typed_text/date_text.h"

#include <algorithm>
#include <array>

#include "cells/ascii.h"
#include "cells/workbook_facts.h"

namespace cells {

namespace {

constexpr double kSecondsPerDay = 86'400;

// Days from 1 January 1970 to a civil date (proleptic Gregorian).
long long DaysFromCivil(int year, int month, int day) {
  // Counts years from March, so February is the year's last month and a leap day falls at its end.
  // Trace 1970-01-01: year 1969, era 4, yoe 369, doy 306, doe 135080, and the result is 0.
  year -= month <= 2;
  const long long era = (year >= 0 ? year : year - 399) / 400;
  const long long yoe = year - era * 400;
  const long long doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Expects month in 1..12; kDays is indexed by month - 1.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// The order of year, month and day in a short date format, and whether it
// writes the year with two digits.
struct TDateOrder {
  std::array<char16_t, 3> Fields = {u'Y', u'M', u'D'};
  bool TwoDigitYear = false;
};

// Keeps the first appearance of each of Y, M and D, skipping quoted text. Unless all three appear,
// the default Y-M-D order stays. "dd.MM.yy" gives D, M, Y with TwoDigitYear set.
TDateOrder DateOrderOf(std::u16string_view format) {
  TDateOrder order;
  std::array<char16_t, 3> fields{};
  size_t found = 0;
  char16_t quote = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    const char16_t c = format[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == u'\'' || c == u'"') {
      quote = c;
      continue;
    }
    const char16_t upper = UpperAscii(c);
    if (upper != u'Y' && upper != u'M' && upper != u'D') continue;
    bool seen = false;
    for (size_t k = 0; k < found; ++k) seen = seen || fields[k] == upper;
    if (seen) continue;
    fields[found++] = upper;
    if (upper == u'Y') {
      // Only the first run of Y letters counts: "yy" is two digits, "yyyy" is not.
      size_t n = 1;
      while (i + n < format.size() && UpperAscii(format[i + n]) == u'Y') ++n;
      order.TwoDigitYear = n <= 2;
    }
  }
  if (found == 3) order.Fields = fields;
  return order;
}

class TCursor {
 public:
  explicit TCursor(std::u16string_view text) : Text(text) {}

  bool AtEnd() const { return Pos == Text.size(); }
  size_t Position() const { return Pos; }
  void Reset(size_t pos) { Pos = pos; }

  // Skips blanks; whether there were any.
  bool Blanks() {
    const size_t start = Pos;
    while (Pos < Text.size() && Text[Pos] == u' ') ++Pos;
    return Pos > start;
  }

  // Reads a run of 1 to maxDigits ASCII digits that no further digit follows.
  bool Number(size_t maxDigits, int& value, size_t& digits) {
    digits = 0;
    value = 0;
    while (Pos < Text.size() && Text[Pos] >= u'0' && Text[Pos] <= u'9') {
      // Fails on a run longer than maxDigits, with the cursor left inside the run: "12345" fails
      // for 4.
      if (++digits > maxDigits) return false;
      value = value * 10 + (Text[Pos++] - u'0');
    }
    return digits > 0;
  }

  // Reads one of `chars`; `read` receives it.
  bool OneOf(std::u16string_view chars, char16_t& read) {
    if (AtEnd() || chars.find(Text[Pos]) == std::u16string_view::npos) return false;
    read = Text[Pos++];
    return true;
  }

  // Reads `word`, ASCII letters in either case.
  bool Word(std::u16string_view word) {
    // An empty word never matches, so an empty locale AM/PM string falls through to the English
    // one.
    if (word.empty() || Text.size() - Pos < word.size()) return false;
    for (size_t k = 0; k < word.size(); ++k)
      if (UpperAscii(Text[Pos + k]) != UpperAscii(word[k])) return false;
    Pos += word.size();
    return true;
  }

 private:
  std::u16string_view Text;
  size_t Pos = 0;
};

// A separator of the typed text as format code: the locale's separator token
// where they agree, else the character itself.
void AppendSeparator(char16_t typed, char16_t token, char16_t localeSeparator,
                     std::u16string& format) {
  // Only a typed "/" that is also the locale's separator stays unescaped. A typed "." is written
  // as "\.", so the code shows that exact character.
  if (typed == token && typed == localeSeparator) {
    format += typed;
  } else {
    format += u'\\';
    format += typed;
  }
}

// Reads year, month and day; `days` receives the date's day number in the
// serial calendar of spreadsheets, and `format` the code that shows the date
// as it was typed.
bool ParseDate(TCursor& cursor, const TLocaleSettings& locale, long long& days,
               std::u16string& format) {
  const char16_t separators[] = {locale.DateSeparator, u'/', u'-', u'.'};
  const std::u16string_view separatorSet(separators, 4);
  int numbers[3];
  size_t digits[3];
  char16_t separator = 0;
  for (int i = 0; i < 3; ++i) {
    char16_t read = 0;
    // The first separator may be any in the set. The second must repeat it, so "2024/1-2" fails.
    if (i > 0 && !(cursor.OneOf(separatorSet, read) && (i == 1 || read == separator))) return false;
    if (i == 1) separator = read;
    if (!cursor.Number(4, numbers[i], digits[i])) return false;
  }

  TDateOrder order = DateOrderOf(locale.ShortDateFormat);
  // A four-digit first number always means year, month, day, whatever the locale order.
  if (digits[0] == 4) order.Fields = {u'Y', u'M', u'D'};
  int year = 0, month = 0, day = 0;
  for (int i = 0; i < 3; ++i) {
    if (order.Fields[i] == u'Y') {
      if (digits[i] == 4) {
        year = numbers[i];
      } else if (digits[i] == 2 && order.TwoDigitYear) {
        // Two-digit years pivot at 30: 29 gives 2029, 30 gives 1930.
        year = numbers[i] + (numbers[i] < 30 ? 2000 : 1900);
      } else {
        return false;
      }
    } else if (digits[i] > 2) {
      return false;
    } else {
      (order.Fields[i] == u'M' ? month : day) = numbers[i];
    }
  }
  // Dates before 1900 are rejected, as is a day past its month's end: 2023/2/29 fails, 2024/2/29
  // passes.
  if (year < 1900 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
    return false;
  days = DaysFromCivil(year, month, day) + DayOf1970;
  // The serial calendar holds a 29 February 1900: its days before March are one lower.
  if (year == 1900 && month <= 2) --days;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) AppendSeparator(separator, u'/', locale.DateSeparator, format);
    const char16_t field = order.Fields[i];
    // The year keeps its typed digit count. Month and day are written as typed: "2024/01/2" gives
    // "yyyy/mm/d".
    format.append(field == u'Y' ? digits[i] : std::min<size_t>(digits[i], 2), field == u'Y' ? u'y'
                                                                              : field == u'M'
                                                                                  ? u'm'
                                                                                  : u'd');
  }
  return true;
}

// 0 for none, 1 for AM, 2 for PM.
int ReadDesignator(TCursor& cursor, const TLocaleSettings& locale) {
  // The locale's designator is tried before the English one.
  if (cursor.Word(locale.TimeAMString) || cursor.Word(u"AM")) return 1;
  if (cursor.Word(locale.TimePMString) || cursor.Word(u"PM")) return 2;
  return 0;
}

// Reads a time of day with its designator; `fraction` receives the part of
// the day, and `format` the code that shows it as it was typed.
bool ParseTime(TCursor& cursor, const TLocaleSettings& locale, double& fraction,
               std::u16string& format) {
  int designator = ReadDesignator(cursor, locale);
  // A designator before the time is kept in front of it in the format, with a blank if one was
  // typed.
  if (designator != 0) format += cursor.Blanks() ? u"AM/PM " : u"AM/PM";

  const char16_t separators[] = {u':', locale.TimeSeparator};
  const std::u16string_view separatorSet(separators, 2);
  int hour, minute, second = 0;
  size_t digits;
  char16_t separator, again;
  if (!cursor.Number(2, hour, digits)) return false;
  // One "h" per typed hour digit: "9:30" gives "h:mm", "09:30" gives "hh:mm".
  format.append(digits, u'h');
  if (!cursor.OneOf(separatorSet, separator) || !cursor.Number(2, minute, digits) || digits != 2)
    return false;
  AppendSeparator(separator, u':', locale.TimeSeparator, format);
  format += u"mm";
  const size_t afterMinutes = cursor.Position();
  if (cursor.OneOf(separatorSet, again)) {
    // Once a second separator is read, seconds must follow with the same separator. "10:30:5"
    // fails and is not retried without seconds.
    if (again != separator || !cursor.Number(2, second, digits) || digits != 2) return false;
    AppendSeparator(separator, u':', locale.TimeSeparator, format);
    format += u"ss";
  } else {
    cursor.Reset(afterMinutes);
  }

  if (designator == 0) {
    const size_t beforeBlanks = cursor.Position();
    const bool blank = cursor.Blanks();
    designator = ReadDesignator(cursor, locale);
    // Blanks not followed by a designator are given back, so the caller's end check sees them.
    if (designator == 0)
      cursor.Reset(beforeBlanks);
    else
      format += blank ? u" AM/PM" : u"AM/PM";
  }
  if (designator != 0) {
    if (hour < 1 || hour > 12) return false;
    // Maps 12 AM to 0, 12 PM to 12 and 1 PM to 13. Hour 0 or above 12 with a designator fails.
    hour = hour % 12 + (designator == 2 ? 12 : 0);
  }
  if (hour > 23 || minute > 59 || second > 59) return false;
  // 13:45:30 gives 49530 / 86400, about 0.5733.
  fraction = (hour * 3600 + minute * 60 + second) / kSecondsPerDay;
  return true;
}

}  // namespace

bool ParseDateText(std::u16string_view text, const TLocaleSettings& locale, TDateText& date) {
  TCursor cursor(text);
  cursor.Blanks();
  const size_t start = cursor.Position();
  long long days = 0;
  std::u16string format;
  // ParseDate may advance the cursor before failing, so on failure the text is reread from the
  // start as a time.
  const bool hasDate = ParseDate(cursor, locale, days, format);
  if (hasDate) {
    const bool blank = cursor.Blanks();
    if (cursor.AtEnd()) {
      date = {double(days), true, false, std::move(format)};
      return true;
    }
    // A date and a time need at least one blank between them. Any number of blanks is written as
    // one space.
    if (!blank) return false;
    format += u' ';
  } else {
    cursor.Reset(start);
    format.clear();
  }
  double fraction = 0;
  if (!ParseTime(cursor, locale, fraction, format)) return false;
  cursor.Blanks();
  if (!cursor.AtEnd()) return false;
  // A time alone keeps days 0, so its number is the fraction of the day. `date` is only written on
  // success.
  date = {double(days) + fraction, hasDate, true, std::move(format)};
  return true;
}

namespace {

// Reads exactly `count` digits at `pos` into `value`.
bool ReadDigits(std::string_view text, size_t& pos, size_t count, int& value) {
  // Advances pos only when all count digits are read.
  if (pos + count > text.size()) return false;
  value = 0;
  for (size_t i = 0; i < count; ++i) {
    const char c = text[pos + i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  pos += count;
  return true;
}

bool ReadChar(std::string_view text, size_t& pos, char c) {
  if (pos >= text.size() || text[pos] != c) return false;
  ++pos;
  return true;
}

}  // namespace

bool ParseIsoDateTime(std::string_view text, bool is1904, double& number) {
  size_t pos = 0;
  double days = 0, seconds = 0;
  // Text counts as dated only when it holds ten characters or more and has a '-' at index 4.
  // Otherwise it is read as a time, with an optional leading 'T'.
  const bool hasDate = text.size() >= 10 && text[4] == '-';
  if (hasDate) {
    int year, month, day;
    if (!ReadDigits(text, pos, 4, year) || !ReadChar(text, pos, '-') ||
        !ReadDigits(text, pos, 2, month) || !ReadChar(text, pos, '-') ||
        !ReadDigits(text, pos, 2, day) || year < 1 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month))
      return false;
    days = double(DaysFromCivil(year, month, day) + DayOf1970);
    // The 1900 count holds a 29 February 1900: its days before March are one lower.
    if (is1904)
      days -= Days1900To1904;
    else if (year < 1900 || (year == 1900 && month <= 2))
      --days;
    if (pos == text.size()) {
      number = days;
      return true;
    }
    if (!ReadChar(text, pos, 'T')) return false;
  } else {
    ReadChar(text, pos, 'T');
  }
  int hour, minute, second = 0;
  // Hour 24 passes here; the seconds check below lets only 24:00:00 through, as a fraction of 1.
  if (!ReadDigits(text, pos, 2, hour) || !ReadChar(text, pos, ':') ||
      !ReadDigits(text, pos, 2, minute) || hour > 24 || minute > 59)
    return false;
  double fraction = 0;
  if (ReadChar(text, pos, ':')) {
    if (!ReadDigits(text, pos, 2, second) || second > 59) return false;
    if (ReadChar(text, pos, '.')) {
      double unit = 0.1;
      const size_t start = pos;
      // ".250" adds 0.2 + 0.05 + 0.0 = 0.25 seconds. A point without digits fails.
      for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos, unit /= 10)
        fraction += (text[pos] - '0') * unit;
      if (pos == start) return false;
    }
  }
  seconds = hour * 3600.0 + minute * 60.0 + second + fraction;
  if (seconds > kSecondsPerDay) return false;
  // The zone, read past.
  if (!ReadChar(text, pos, 'Z') && pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    ++pos;
    int zoneHour, zoneMinute;
    if (!ReadDigits(text, pos, 2, zoneHour)) return false;
    ReadChar(text, pos, ':');
    if (!ReadDigits(text, pos, 2, zoneMinute)) return false;
  }
  if (pos != text.size()) return false;
  number = days + seconds / kSecondsPerDay;
  return true;
}

}  // namespace cells
