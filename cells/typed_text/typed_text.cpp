#include "cells/typed_text/typed_text.h"

#include "cells/ascii.h"
#include "cells/typed_text/date_text.h"
#include "cells/typed_text/number_text.h"

namespace cells {

namespace {

// The built-in number format 11.
constexpr std::u16string_view kExponentFormat = u"0.00E+00";

// Without leading and trailing blanks and control characters.
std::u16string_view Trim(std::u16string_view text) {
  while (!text.empty() && text.front() <= u' ') text.remove_prefix(1);
  while (!text.empty() && text.back() <= u' ') text.remove_suffix(1);
  return text;
}

// Whether `text` equals `upper` (upper-case ASCII) in either case.
bool EqualsIgnoringCase(std::u16string_view text, std::u16string_view upper) {
  if (text.size() != upper.size()) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (UpperAscii(text[i]) != upper[i]) return false;
  return true;
}

bool IsDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

// The digit picture of a typed number ("1,234.50" as "#,##0.00", ".5" as
// "#.0"), whether blanks stand next to its marker, and whether the general
// text would show it otherwise than typed.
struct TNumberShape {
  std::u16string Picture;
  bool Blank = false;
  bool NeedsFormat = false;
};

TNumberShape ShapeOf(std::u16string_view s, const TLocaleSettings& locale) {
  TNumberShape shape;
  shape.Blank = !s.empty() && (s.front() == u' ' || s.back() == u' ');
  const bool grouping = s.find(locale.ThousandSeparator) != s.npos;
  const size_t point = s.find(locale.DecimalSeparator);
  size_t decimals = 0;
  bool integerDigits = true, trailingZero = false;
  if (point != s.npos) {
    for (size_t i = point + 1; i < s.size() && IsDigit(s[i]); ++i) ++decimals;
    trailingZero = decimals > 0 && s[point + decimals] == u'0';
    integerDigits = point > 0 && IsDigit(s[point - 1]);
  }
  shape.Picture = grouping ? u"#,##0" : integerDigits ? u"0" : u"#";
  if (decimals > 0) {
    shape.Picture += u'.';
    shape.Picture.append(decimals, u'0');
  }
  shape.NeedsFormat = grouping || trailingZero || !integerDigits;
  return shape;
}

// A number, with the percent or currency marker the text carries.
bool ConvertNumber(std::u16string_view s, const TLocaleSettings& locale, TTypedText& result) {
  bool percent = false, currency = false, percentFirst = false, currencyFirst = false;
  const std::u16string_view currencyString = locale.CurrencyString;
  if (!s.empty() && s.front() == u'%') {
    s.remove_prefix(1);
    percent = percentFirst = true;
  } else if (s.size() > 1 && s.back() == u'%') {
    s.remove_suffix(1);
    percent = true;
  } else if (!s.empty() && !currencyString.empty()) {
    if (s.starts_with(currencyString)) {
      s.remove_prefix(currencyString.size());
      currency = currencyFirst = true;
    } else if (s.ends_with(currencyString)) {
      s.remove_suffix(currencyString.size());
      currency = true;
    }
  }

  TTypedNumber number;
  if (!ParseTypedNumber(s, locale, number)) return false;
  result.Kind = TTypedText::TKind::Number;
  result.Number = percent ? number.Value / 100 : number.Value;
  if (number.HasExponent) {
    result.Format = std::u16string(kExponentFormat);
    return true;
  }
  // The format shows the number as it was typed: its thousands separators,
  // its decimals (trailing zeros too), its marker where it stood.
  const TNumberShape shape = ShapeOf(s, locale);
  if (percent) {
    result.Format = percentFirst ? u"%" + shape.Picture : shape.Picture + u"%";
  } else if (currency) {
    // "¥-1,200" and "-1,200¥": the minus sign next to the digits.
    const std::u16string quoted = u"\"" + std::u16string(currencyString) + u"\"";
    const std::u16string gap = shape.Blank ? u"\\ " : u"";
    result.Format =
        currencyFirst ? quoted + gap + shape.Picture + u";" + quoted + gap + u"\\-" + shape.Picture
                      : shape.Picture + gap + quoted + u";\\-" + shape.Picture + gap + quoted;
  } else if (shape.NeedsFormat) {
    result.Format = shape.Picture;
  }
  return true;
}

// Texts such as "1.30" or "1.2.3" are decimal or section numbers, not times of
// day, in locales whose time separator is the dot.
bool IsDottedNumber(std::u16string_view text) {
  auto isWhole = [](std::u16string_view piece) {
    if (piece.empty()) return false;
    for (char16_t c : piece)
      if (c < u'0' || c > u'9') return false;
    return true;
  };
  size_t start = 0;
  for (int piece = 0; piece < 3; ++piece) {
    const size_t dot = text.find(u'.', start);
    if (dot == std::u16string_view::npos) {
      return piece >= 1 && isWhole(text.substr(start));
    }
    if (!isWhole(text.substr(start, dot - start))) return false;
    start = dot + 1;
  }
  return true;
}

// The time format as a number format: the Windows designator "AMPM" becomes
// "AM/PM" outside double-quoted text.
std::u16string TimeNumberFormat(std::u16string_view format) {
  std::u16string result;
  result.reserve(format.size() + 1);
  bool quoted = false;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == u'"') quoted = !quoted;
    if (!quoted && EqualsIgnoringCase(format.substr(i, 4), u"AMPM")) {
      result += u"AM/PM";
      i += 3;
    } else {
      result += format[i];
    }
  }
  return result;
}

bool ConvertDateTime(std::u16string_view t, const TLocaleSettings& locale,
                     std::u16string_view dateFormat, std::u16string_view timeFormat,
                     TTypedText& result) {
  TDateText date;
  if (!ParseDateText(t, locale, date)) return false;
  if (!date.HasDate && IsDottedNumber(t)) return false;

  // The parser knows which parts it read, also where the date and the time
  // separator are the same character.
  // Without formats of the caller's, the date shows as it was typed.
  std::u16string format;
  if (dateFormat.empty() && timeFormat.empty()) {
    format = std::move(date.Format);
  } else {
    if (date.HasDate) format = dateFormat.empty() ? locale.ShortDateFormat : dateFormat;
    if (date.HasTime) {
      if (date.HasDate) format += u' ';
      format += TimeNumberFormat(timeFormat.empty() ? locale.ShortTimeFormat : timeFormat);
    }
  }
  result.Kind = TTypedText::TKind::DateTime;
  result.Number = date.Number;
  result.Format = std::move(format);
  return true;
}

}  // namespace

TTypedText ConvertTypedText(std::u16string_view text, const TLocaleSettings& locale,
                            std::u16string_view dateFormat, std::u16string_view timeFormat) {
  TTypedText result;
  const std::u16string_view t = Trim(text);
  if (ConvertNumber(t, locale, result)) return result;
  if (EqualsIgnoringCase(t, u"FALSE") || EqualsIgnoringCase(t, u"TRUE")) {
    result.Kind = TTypedText::TKind::Boolean;
    result.Boolean = t.size() == 4;
    return result;
  }
  ConvertDateTime(t, locale, dateFormat, timeFormat, result);  // otherwise a string
  return result;
}

}  // namespace cells
