/*
 * Maps built-in number format ids to their codes. Ids 0-49 come from a fixed table, except ids 14
 * and 22, which are built from the locale's short date order and its separators.
 */
#include "xls/numfmt/builtin_formats.h"

#include <array>
#include <string_view>

namespace xls {

namespace {

constexpr std::array<std::u16string_view, BuiltinFormatCount> Codes = {
    u"",  // 0 General
    u"0",
    u"0.00",
    u"#,##0",
    u"#,##0.00",
    u"",
    u"",
    u"",
    u"",  // 5-8
    u"0%",
    u"0.00%",
    u"0.00E+00",
    u"?/?",
    u"# ?\?/?\?",
    u"",  // 14: the locale's short date
    u"DD-MMM-YY",
    u"DD-MMM",
    u"MMM-YY",
    u"h:mm AM/PM",
    u"h:mm:ss AM/PM",
    u"hh:mm",
    u"hh:mm:ss",
    u"",  // 22: date and time
    u"",
    u"",
    u"",
    u"",
    u"",
    u"",
    u"",
    u"",
    u"",
    u"",
    u"",
    u"",
    u"",
    u"",  // 23-36
    u"#,##0 _$;-#,##0 _$",
    u"#,##0 _$;[Red]-#,##0 _$",
    u"#,##0.00 _$;-#,##0.00 _$",
    u"#,##0.00 _$;[Red]-#,##0.00 _$",
    u"",
    u"",
    u"",
    u"",  // 41-44
    u"mm:ss",
    u"[h]:mm:ss",
    u"mm:ss,0",
    u"##0.0E+0",
    u"@",
};

// Year, month and day in the order the short date format names them first.
std::u16string ShortDateCode(const TLocaleSettings& locale) {
  // The first y, m or d letter of the short date format picks the order, so "d.M.yyyy" with
  // separator '.' gives "dd.mm.YYYY". A format with none of these letters gives the empty text.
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

std::u16string BuiltinFormat(int id, const TLocaleSettings& locale) {
  // Ids 14 and 22 are handled before the table, so their empty table entries are never returned.
  // When no order is found they fall back to month first with '/'; id 22 adds " hh", the time
  // separator and "mm".
  if (id == 14 || id == 22) {
    std::u16string date = ShortDateCode(locale);
    if (date.empty()) return id == 14 ? u"mm/dd/YYYY" : u"mm/dd/YYYY hh:mm";
    if (id == 22) date += u" hh" + std::u16string(1, locale.TimeSeparator) + u"mm";
    return date;
  }
  if (id < 0 || id >= BuiltinFormatCount) return {};
  return std::u16string(Codes[id]);
}

}  // namespace xls
