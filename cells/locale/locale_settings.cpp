/*
 * Builds the two built-in locale profiles, each once on first use, and hands out references to
 * them. FindLocale searches only these two tables, so it only finds Japanese (0x0411) and US
 * English (0x0409). DefaultLocale returns the Japanese one.
 */
#include "cells/locale/locale_settings.h"

namespace cells {

namespace {

// Windows' values for Japanese (Japan): abbreviated month names are bare
// numbers there, the long ones carry 月.
TLocaleSettings MakeJapanese() {
  // CurrencyFormat 0 puts the yen sign before the number with no space. NegCurrFormat 1 makes the
  // built-in currency codes show negatives with a minus sign instead of brackets. CurrencyDecimals
  // 0 means whole yen.
  return TLocaleSettings{
      .LocaleId = 0x0411,
      .DecimalSeparator = u'.',
      .ThousandSeparator = u',',
      .DateSeparator = u'/',
      .TimeSeparator = u':',
      .ShortDateFormat = u"yyyy/MM/dd",
      .LongDateFormat = u"yyyy'年'M'月'd'日'",
      .ShortTimeFormat = u"H:mm",
      .LongTimeFormat = u"H:mm:ss",
      .ShortMonthNames = {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"10", u"11",
                          u"12"},
      .LongMonthNames = {u"1月", u"2月", u"3月", u"4月", u"5月", u"6月", u"7月", u"8月", u"9月",
                         u"10月", u"11月", u"12月"},
      .ShortDayNames = {u"日", u"月", u"火", u"水", u"木", u"金", u"土"},
      .LongDayNames = {u"日曜日", u"月曜日", u"火曜日", u"水曜日", u"木曜日", u"金曜日", u"土曜日"},
      .TimeAMString = u"午前",
      .TimePMString = u"午後",
      .CurrencyString = u"¥",
      .CurrencyFormat = 0,
      .NegCurrFormat = 1,
      .CurrencyDecimals = 0,
  };
}

// Windows' values for English (United States).
TLocaleSettings MakeUsEnglish() {
  // NegCurrFormat 0 makes the built-in currency codes put negative amounts in brackets. The time
  // formats use the AMPM token, so they show TimeAMString and TimePMString.
  return TLocaleSettings{
      .LocaleId = 0x0409,
      .DecimalSeparator = u'.',
      .ThousandSeparator = u',',
      .DateSeparator = u'/',
      .TimeSeparator = u':',
      .ShortDateFormat = u"M/d/yyyy",
      .LongDateFormat = u"dddd, MMMM d, yyyy",
      .ShortTimeFormat = u"h:mm AMPM",
      .LongTimeFormat = u"h:mm:ss AMPM",
      .ShortMonthNames = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun", u"Jul", u"Aug", u"Sep",
                          u"Oct", u"Nov", u"Dec"},
      .LongMonthNames = {u"January", u"February", u"March", u"April", u"May", u"June", u"July",
                         u"August", u"September", u"October", u"November", u"December"},
      .ShortDayNames = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"},
      .LongDayNames = {u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday",
                       u"Saturday"},
      .TimeAMString = u"AM",
      .TimePMString = u"PM",
      .CurrencyString = u"$",
      .CurrencyFormat = 0,
      .NegCurrFormat = 0,
      .CurrencyDecimals = 2,
  };
}

}  // namespace

// A function-local static is initialised once, safely even when first called from several threads,
// and lives until exit. References handed out stay valid for the whole run.
const TLocaleSettings& DefaultLocale() {
  static const TLocaleSettings japanese = MakeJapanese();
  return japanese;
}

const TLocaleSettings& UsEnglishLocale() {
  static const TLocaleSettings english = MakeUsEnglish();
  return english;
}

// The two identifiers differ, so the search order does not change the result; any other
// identifier, such as 0x0407, gives nullptr.
const TLocaleSettings* FindLocale(uint16_t localeId) {
  for (const TLocaleSettings* profile : {&DefaultLocale(), &UsEnglishLocale()})
    if (profile->LocaleId == localeId) return profile;
  return nullptr;
}

}  // namespace cells
