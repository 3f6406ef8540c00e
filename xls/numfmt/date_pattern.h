// Date and time patterns: "yyyy/mm/dd", "h:mm AM/PM", and the locale's own date
// and time formats. A pattern is read once into tokens and rendered for a date
// number: days since 30 December 1899 with the time of day as fraction.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "xls/locale/locale_settings.h"

namespace xls {

class TDatePattern {
 public:
  // One character of a pattern and whether it is quoted or escaped text.
  struct TPatternChar {
    char16_t Char;
    bool Literal;
  };

  TDatePattern() = default;
  // `afterHours`: the pattern follows an hour (an elapsed-hours bracket), so an
  // "m" at its start means minutes.
  explicit TDatePattern(const std::vector<TPatternChar>& chars, bool afterHours = false);
  // A locale format: text in single or double quotes is literal.
  static TDatePattern FromLocaleFormat(std::u16string_view format);

  // Appends the rendering of `dateNumber`, or "##" when that date cannot be
  // shown (not a number, before year 1 or after year 9999). Sets isDate and
  // isTime when the pattern holds date or time tokens.
  void Render(double dateNumber, const TLocaleSettings& locale, std::u16string& text, bool& isDate,
              bool& isTime) const;

 private:
  enum class TKind : uint8_t {
    Literal,
    Day,
    Day2,
    ShortDayName,
    LongDayName,
    ShortDate,
    LongDate,
    Month,
    Month2,
    ShortMonthName,
    LongMonthName,
    Year2,
    Year4,
    Hour,
    Hour2,
    Minute,
    Minute2,
    Second,
    Second2,
    ShortTime,
    LongTime,
    DateAndTime,
    Designator,
    LetterAmPm,
    DateSeparator,
    TimeSeparator,
  };
  struct TToken {
    TKind Kind;
    char16_t Text[2];  // Literal: the character; LetterAmPm: what shows for AM and PM
  };
  struct TParts;

  void RenderParts(const TParts& parts, const TLocaleSettings& locale, int depth,
                   std::u16string& text, bool& isDate, bool& isTime) const;

  std::vector<TToken> Tokens;
  bool TwelveHour = false;  // an AM/PM token is present
};

}  // namespace xls
