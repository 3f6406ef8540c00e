// The regional settings the spreadsheet side reads: separators, date and time
// notations, month and day names, designators and the currency notation. One
// plain table per profile; the built-in Japanese (Windows ja-JP) profile is the
// default, as the program was made for Japanese users.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace cells {

// Date and time formats are patterns in the notation of the date renderer:
// d/m/y/h/n/s tokens, "/" and ":" for the separators below, "AMPM" for the
// designator, quoted text in '...' or "...".
struct TLocaleSettings {
  uint16_t LocaleId;  // Windows locale identifier (0x0411 ja-JP)

  char16_t DecimalSeparator;
  char16_t ThousandSeparator;
  char16_t DateSeparator;
  char16_t TimeSeparator;

  std::u16string ShortDateFormat;
  std::u16string LongDateFormat;
  std::u16string ShortTimeFormat;
  std::u16string LongTimeFormat;

  std::array<std::u16string, 12> ShortMonthNames;  // January first
  std::array<std::u16string, 12> LongMonthNames;
  std::array<std::u16string, 7> ShortDayNames;  // Sunday first
  std::array<std::u16string, 7> LongDayNames;

  std::u16string TimeAMString;  // may be empty: shown as "AM"
  std::u16string TimePMString;  // may be empty: shown as "PM"

  std::u16string CurrencyString;
  int CurrencyFormat;  // 0-3: position of the currency string and the space
  int NegCurrFormat;   // 0-15: position of sign, brackets and currency string
  int CurrencyDecimals;
};

// The user's settings: the built-in ja-JP profile, the same for the whole run.
const TLocaleSettings& DefaultLocale();

// The fixed US-English settings (locale 1033) that formula texts are read and
// written with.
const TLocaleSettings& UsEnglishLocale();

// The profile for a Windows locale identifier, or nullptr when there is none.
const TLocaleSettings* FindLocale(uint16_t localeId);

}  // namespace cells
