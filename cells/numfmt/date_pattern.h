// Date and time patterns: "yyyy/mm/dd", "h:mm AM/PM", "[h]:mm:ss",
// "ggge年m月d日(aaa)" and the locale's own date and time formats. A pattern is
// read once into tokens and rendered for a date number: days since 30 December
// 1899 with the time of day as fraction, shown in the serial calendar of
// spreadsheet files (day 1 is 1 January 1900, day 60 the 29 February 1900
// that spreadsheets count).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cells/locale/locale_settings.h"
#include "cells/workbook_facts.h"

namespace cells {

// How the pattern's names show. Month and weekday names ("mmm", "dddd")
// are English, as a spreadsheet shows them whatever the user's language,
// unless the format names its locale ("[$-411]", "[$-ja-JP]"): then they are
// that locale's. With `Gannen` ("[$-ja-JP-x-gannen]") the first year of an
// era shows as 元 (令和元年).
struct TDateOptions {
  bool LocaleNames = false;
  bool Gannen = false;
};


class TDatePattern {
 public:
  // One character of a pattern and whether it is quoted or escaped text. An
  // elapsed-time bracket ("[h]", "[mm]", "[ss]") is one character H, M or S
  // with the number of letters it held as `ElapsedWidth`.
  struct TPatternChar {
    char16_t Char;
    bool Literal;
    uint16_t ElapsedWidth = 0;
  };

  TDatePattern() = default;
  // "m" and "mm" are minutes right after an hour or right before a seconds
  // token, with only literal text between; else the month. An AM/PM, A/P or
  // 午前/午後 token anywhere in the pattern turns the hours to a 12-hour clock.
  explicit TDatePattern(const std::vector<TPatternChar>& chars, TDateOptions options = {});
  // A locale format, with that locale's names: text in single or double quotes is literal.
  static TDatePattern FromLocaleFormat(std::u16string_view format);

  // Appends the rendering of `value` (a day count with the time as fraction;
  // `is1904` counts it from 1 January 1904), or "##" when that date cannot be
  // shown (not a number, before year 1 or after year 9999). A negative value
  // in the 1900 count shows as "#####". Sets isDate and
  // isTime when the pattern holds date or time tokens.
  void Render(double value, bool is1904, const TLocaleSettings& locale, std::u16string& text,
              bool& isDate, bool& isTime) const;

 private:
  enum class TKind : uint8_t {
    Literal,
    Day,
    Day2,
    ShortDayName,
    LongDayName,
    JapaneseShortDayName,
    JapaneseLongDayName,
    ShortDate,
    LongDate,
    Month,
    Month2,
    ShortMonthName,
    LongMonthName,
    MonthInitial,
    Year2,
    Year4,
    Era,
    EraYear,
    Hour,
    Hour2,
    Minute,
    Minute2,
    Second,
    Second2,
    SubSecond,
    ElapsedHours,
    ElapsedMinutes,
    ElapsedSeconds,
    ShortTime,
    LongTime,
    DateAndTime,
    Designator,
    JapaneseDesignator,
    LetterAmPm,
    DateSeparator,
    TimeSeparator,
  };
  struct TToken {
    TKind Kind;
    char16_t Text[2];    // Literal: the character; LetterAmPm: what shows for AM and PM
    uint16_t Width = 0;  // Era: 1-3 letters; EraYear, SubSecond, Elapsed*: digits
  };
  struct TParts;

  void MarkMinutes();
  void RenderParts(const TParts& parts, double value, const TLocaleSettings& locale, int depth,
                   std::u16string& text, bool& isDate, bool& isTime) const;

  std::vector<TToken> Tokens;
  TDateOptions Options;
  bool TwelveHour = false;  // an AM/PM token is present
  bool Elapsed = false;     // an elapsed-time token is present
  int SubSecondDigits = 0;  // the most digits of a fraction of a second shown
};

}  // namespace cells
