#include "cells/numfmt/builtin_formats.h"

#include <array>
#include <string_view>

namespace cells {

namespace {

// Ids 0-58; the empty text for ids that the locale fills in (5-8, 14, 22,
// 41-44) and for the ids 23-26 that no locale defines.
constexpr std::array<std::u16string_view, BuiltinFormatCount> Codes = {
    u"",  // 0 General
    u"0",
    u"0.00",
    u"#,##0",
    u"#,##0.00",
    u"",
    u"",
    u"",
    u"",  // 5-8: currency
    u"0%",
    u"0.00%",
    u"0.00E+00",
    u"# ?/?",
    u"# ?\?/?\?",
    u"",  // 14: the locale's short date
    u"d-mmm-yy",
    u"d-mmm",
    u"mmm-yy",
    u"h:mm AM/PM",
    u"h:mm:ss AM/PM",
    u"h:mm",
    u"h:mm:ss",
    u"",  // 22: date and time
    u"",
    u"",
    u"",
    u"",  // 23-26
    // 27-36 and 50-58: the Japanese dates and times
    u"[$-411]ge.m.d",
    u"[$-411]ggge\"年\"m\"月\"d\"日\"",
    u"[$-411]ggge\"年\"m\"月\"d\"日\"",
    u"m/d/yy",
    u"yyyy\"年\"m\"月\"d\"日\"",
    u"h\"時\"mm\"分\"",
    u"h\"時\"mm\"分\"ss\"秒\"",
    u"yyyy\"年\"m\"月\"",
    u"m\"月\"d\"日\"",
    u"[$-411]ge.m.d",
    u"#,##0 ;(#,##0)",  // 37-40 as ECMA-376 Part 1 lists them
    u"#,##0 ;[Red](#,##0)",
    u"#,##0.00;(#,##0.00)",
    u"#,##0.00;[Red](#,##0.00)",
    u"",
    u"",
    u"",
    u"",  // 41-44: accounting
    u"mm:ss",
    u"[h]:mm:ss",
    u"mm:ss.0",
    u"##0.0E+0",
    u"@",
    u"[$-411]ge.m.d",
    u"[$-411]ggge\"年\"m\"月\"d\"日\"",
    u"yyyy\"年\"m\"月\"",
    u"m\"月\"d\"日\"",
    u"[$-411]ggge\"年\"m\"月\"d\"日\"",
    u"yyyy\"年\"m\"月\"",
    u"m\"月\"d\"日\"",
    u"[$-411]ge.m.d",
    u"[$-411]ggge\"年\"m\"月\"d\"日\"",
};

// The currency formats 5-8 (whole and two decimals, the negative plain or
// red) and the accounting formats 41-44 (without and with the currency),
// from the locale's currency string and its position.
std::u16string CurrencyCode(int id, const TLocaleSettings& locale) {
  const std::u16string currency = u"\"" + locale.CurrencyString + u"\"";
  const bool after = locale.CurrencyFormat == 1 || locale.CurrencyFormat == 3;
  const bool space = locale.CurrencyFormat >= 2;
  auto place = [&](std::u16string_view number) {
    const std::u16string gap = space ? u"\\ " : u"";
    return after ? std::u16string(number) + gap + currency
                 : currency + gap + std::u16string(number);
  };
  if (id >= 5 && id <= 8) {
    const std::u16string_view number = id <= 6 ? u"#,##0" : u"#,##0.00";
    const std::u16string red = id == 6 || id == 8 ? u"[Red]" : u"";
    // Bracketed negatives where the locale writes them so, else a minus sign.
    if (locale.NegCurrFormat == 0 || locale.NegCurrFormat == 4 || locale.NegCurrFormat >= 14)
      return place(number) + u"_);" + red + u"\\(" + place(number) + u"\\)";
    const std::u16string negative =
        after ? u"\\-" + place(number)
              : currency + (space ? u"\\ " : u"") + u"\\-" + std::u16string(number);
    return place(number) + u";" + red + negative;
  }
  const bool withCurrency = id == 42 || id == 44;
  const std::u16string_view number = id <= 42 ? u"#,##0" : u"#,##0.00";
  const std::u16string_view dash = id <= 42 ? u"\"-\"" : u"\"-\"??";
  const std::u16string lead = withCurrency ? u"_ " + currency + u"* " : u"_ * ";
  return lead + std::u16string(number) + u"_ ;" + lead + u"\\-" + std::u16string(number) + u"_ ;" +
         lead + std::u16string(dash) + u"_ ;_ @_ ";
}

// Year, month and day in the order the short date format names them first.
std::u16string ShortDateCode(const TLocaleSettings& locale) {
  for (char16_t c : locale.ShortDateFormat) {
    const std::u16string sep(1, locale.DateSeparator);
    switch (c) {
      case u'y':
      case u'Y':
        return u"YYYY" + sep + u"mm" + sep + u"dd";
      case u'm':
      case u'M':
        return u"mm" + sep + u"dd" + sep + u"YYYY";
      case u'd':
      case u'D':
        return u"dd" + sep + u"mm" + sep + u"YYYY";
      default:
        break;
    }
  }
  return {};
}

}  // namespace

bool IsPortableBuiltinFormat(int id) {
  return (id >= 0 && id <= 4) || (id >= 9 && id <= 22) || (id >= 37 && id <= 49);
}

std::u16string BuiltinFormat(int id, const TLocaleSettings& locale) {
  if (id == 14 || id == 22) {
    std::u16string date = ShortDateCode(locale);
    if (date.empty()) return id == 14 ? u"mm/dd/YYYY" : u"mm/dd/YYYY hh:mm";
    if (id == 22) date += u" hh" + std::u16string(1, locale.TimeSeparator) + u"mm";
    return date;
  }
  if ((id >= 5 && id <= 8) || (id >= 41 && id <= 44)) return CurrencyCode(id, locale);
  if (id < 0 || id >= BuiltinFormatCount) return {};
  return std::u16string(Codes[id]);
}

}  // namespace cells
