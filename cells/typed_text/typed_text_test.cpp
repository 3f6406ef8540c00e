// Cell texts against the typed values and number formats a user of the
// Japanese (and US English) regional settings expects. Date numbers come from
// Python's date arithmetic: (date(y, m, d) - date(1899, 12, 30)).days.
#include "cells/typed_text/typed_text.h"

#include <gtest/gtest.h>

#include "cells/numfmt/number_format.h"

namespace cells {
namespace {

using TKind = TTypedText::TKind;

struct TExpected {
  TKind Kind;
  double Number = 0;  // Boolean: 1 for true
  std::optional<std::u16string_view> Format;
};

TExpected String() {
  return {TKind::String, 0, std::nullopt};
}
TExpected Number(double value, std::optional<std::u16string_view> format = std::nullopt) {
  return {TKind::Number, value, format};
}
TExpected Boolean(bool value) {
  return {TKind::Boolean, value ? 1.0 : 0.0, std::nullopt};
}
TExpected Date(double value, std::u16string_view format) {
  return {TKind::DateTime, value, format};
}

struct TCase {
  std::u16string_view Text;
  TExpected Expected;
};

void ExpectConversions(std::initializer_list<TCase> cases,
                       const TLocaleSettings& locale = DefaultLocale(),
                       std::u16string_view dateFormat = {}, std::u16string_view timeFormat = {}) {
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(c.Text)));
    const TTypedText typed = ConvertTypedText(c.Text, locale, dateFormat, timeFormat);
    ASSERT_EQ(int(typed.Kind), int(c.Expected.Kind));
    if (typed.Kind == TKind::Boolean) {
      EXPECT_EQ(typed.Boolean, c.Expected.Number == 1);
    } else if (typed.Kind != TKind::String) {
      EXPECT_NEAR(typed.Number, c.Expected.Number, 1e-9);
    }
    EXPECT_EQ(typed.Format, c.Expected.Format);
  }
}

constexpr std::u16string_view kYen = u"\"¥\"#,##0;\"¥\"\\-#,##0";

TEST(TypedText, Numbers) {
  ExpectConversions({
      {u"12", Number(12)},
      {u"-3.5", Number(-3.5)},
      {u"+7", Number(7)},
      {u"5.", Number(5)},
      {u".25", Number(0.25, u"#.00")},
      {u"  42\t\r\n", Number(42)},         // blanks and control characters around are dropped
      {u"1,234", Number(1234, u"#,##0")},  // separators show again
      {u"-1,234,567.25", Number(-1234567.25, u"#,##0.00")},
      {u"1,234.5", Number(1234.5, u"#,##0.0")},
      {u"123,456,789,012", Number(123456789012, u"#,##0")},
      {u"1.50", Number(1.5, u"0.00")},  // so do trailing zeros
      {u"1.5", Number(1.5)},
      {u"0.1", Number(0.1)},
      {u"1.7976931348623157e308", Number(1.7976931348623157e308, u"0.00E+00")},
  });
}

TEST(TypedText, PercentExponentAndCurrency) {
  ExpectConversions({
      {u"50%", Number(0.5, u"0%")},
      {u"%50", Number(0.5, u"%0")},
      {u"12.5%", Number(0.125, u"0.0%")},
      {u".5%", Number(0.005, u"#.0%")},
      {u"1,234%", Number(12.34, u"#,##0%")},
      {u"1e3", Number(1000, u"0.00E+00")},
      {u"1.5E+3", Number(1500, u"0.00E+00")},
      {u"-2.5e-3", Number(-0.0025, u"0.00E+00")},
      {u"1e2%", Number(1, u"0.00E+00")},  // the exponent's format goes first
      {u"¥1,000", Number(1000, kYen)},
      {u"1,200¥", Number(1200, u"#,##0\"¥\";\\-#,##0\"¥\"")},
      {u"¥-1,000", Number(-1000, kYen)},
      {u"¥ 1,000", Number(1000, u"\"¥\"\\ #,##0;\"¥\"\\ \\-#,##0")},
      {u"¥1000", Number(1000, u"\"¥\"0;\"¥\"\\-0")},
      {u"¥1,000.50", Number(1000.5, u"\"¥\"#,##0.00;\"¥\"\\-#,##0.00")},
      {u"¥1e3", Number(1000, u"0.00E+00")},
  });
}

// What the export writes reopens as it was typed: the value rendered with the
// format chosen for it gives the typed text back (LibreOffice with the
// Japanese locale shows these values and formats as the same texts).
TEST(TypedText, ReopensAsTyped) {
  const std::u16string_view texts[] = {
      u"¥-1,200",       u"¥1,200",   u"1,200¥",   u"¥ 1,000",   u"¥1,000.50", u"12.5%",
      u"%50",           u"1,234%",   u"1,234",    u"1.50",      u"-0.250",    u"2024/1/2",
      u"2024/01/02",    u"2024-1-2", u"1900/1/1", u"1900/2/28", u"12:30",     u"9:05:30",
      u"2024/1/2 9:05", u"午後1:45", u"TRUE",     u"FALSE",     u"42",        u"-3.5",
  };
  for (std::u16string_view text : texts) {
    const TTypedText typed = ConvertTypedText(text);
    ASSERT_NE(int(typed.Kind), int(TKind::String)) << testing::PrintToString(std::u16string(text));
    const TFormatValue value = typed.Kind == TKind::Boolean
                                   ? TFormatValue::FromBoolean(typed.Boolean)
                                   : TFormatValue::FromNumber(typed.Number);
    std::u16string shown;
    TRenderInfo info;
    TNumberFormat(typed.Format.value_or(u"")).Render(value, false, shown, info);
    EXPECT_EQ(shown, text) << testing::PrintToString(typed.Format.value_or(u""));
  }
}

TEST(TypedText, Booleans) {
  ExpectConversions({
      {u"TRUE", Boolean(true)},
      {u" true ", Boolean(true)},
      {u"False", Boolean(false)},
      {u"FALSE\n", Boolean(false)},
      {u"yes", String()},
      {u"TRUE1", String()},
  });
}

TEST(TypedText, DatesAndTimesInTheShortNotations) {
  ExpectConversions({
      // The format shows the date as it was typed.
      {u"2026/12/12", Date(46368, u"yyyy/mm/dd")},
      {u"2012/11/16", Date(41229, u"yyyy/mm/dd")},
      {u"2026/1/5", Date(46027, u"yyyy/m/d")},
      {u"2026-12-12", Date(46368, u"yyyy\\-mm\\-dd")},
      {u"2026.12.12", Date(46368, u"yyyy\\.mm\\.dd")},
      {u"2028/2/29", Date(46812, u"yyyy/m/dd")},
      {u"1900/1/1", Date(1, u"yyyy/m/d")},  // the serial calendar's day 1
      {u"1900/2/28", Date(59, u"yyyy/m/dd")},
      {u"1900/3/1", Date(61, u"yyyy/m/d")},
      {u"9999/12/31", Date(2958465, u"yyyy/mm/dd")},
      {u"12:30", Date(0.5208333333333334, u"hh:mm")},
      {u"0:00", Date(0, u"h:mm")},
      {u"23:59:59", Date(0.9999884259259259, u"hh:mm:ss")},
      {u"午後1:45", Date(0.5729166666666666, u"AM/PMh:mm")},
      {u"午前 12:15", Date(0.010416666666666666, u"AM/PM hh:mm")},
      {u"1:45 pm", Date(0.5729166666666666, u"h:mm AM/PM")},
      {u"2026/12/12 13:45", Date(46368.572916666664, u"yyyy/mm/dd hh:mm")},
      {u"2026/12/12  午後1:45:30", Date(46368.57326388889, u"yyyy/mm/dd AM/PMh:mm:ss")},
  });
}

TEST(TypedText, TextsThatStayStrings) {
  ExpectConversions({
      {u"", String()},
      {u"   ", String()},
      {u"12,34", String()},
      {u"1234,567", String()},
      {u"1,2", String()},    // no group of three digits: not twelve
      {u"1,2,3", String()},  // a list, not 123
      {u"1,,234", String()},
      {u",123", String()},
      {u"1.234,5", String()},
      {u"+123,456", String()},
      {u"-¥1,000", String()},  // the sign must follow the currency string
      {u"¥", String()},
      {u"%", String()},
      {u"5%%", String()},
      {u"1e", String()},
      {u"e5", String()},
      {u"1e400", String()},  // too large for a double
      {u"1e-400", String()},
      {u"--5", String()},
      {u"1 000", String()},
      {u"１２", String()},  // full-width digits
      {u"3/4", String()},   // no year: not a date of the current year
      {u"1.2.3", String()},
      {u"10.0.1", String()},
      {u"192.168.0.1", String()},
      {u"2026/2/29", String()},
      {u"2026/13/1", String()},
      {u"1899/12/31", String()},
      {u"2026/12-12", String()},
      {u"12/12/2026", String()},  // the Japanese order puts the year first
      {u"26/12/12", String()},
      {u"2026/12/12午後1:45", String()},
      {u"3:2", String()},  // a score, not a time
      {u"24:00", String()},
      {u"12:60", String()},
      {u"13:00 PM", String()},
      {u"りんご", String()},
      {u"東京 タワー", String()},
      {u"12\n34", String()},
      {u"first line\nsecond line", String()},
      {u"  leading blanks", String()},
  });
}

TEST(TypedText, ExplicitDateAndTimeFormats) {
  ExpectConversions(
      {
          {u"2026/12/12 13:45", Date(46368.572916666664, u"yyyy-mm-dd hh:mm AM/PM")},
          {u"13:45", Date(0.5729166666666666, u"hh:mm AM/PM")},
          {u"2026/12/12", Date(46368, u"yyyy-mm-dd")},
      },
      DefaultLocale(), u"yyyy-mm-dd", u"hh:mm ampm");
  // Quoted text keeps its letters.
  ExpectConversions({{u"9:05", Date(0.3784722222222222, u"h\"AMPM\" AM/PM")}}, DefaultLocale(), {},
                    u"h\"AMPM\" AMPM");
}

TEST(TypedText, UsEnglishSettings) {
  const TLocaleSettings& us = UsEnglishLocale();
  const std::u16string_view dollars = u"\"$\"#,##0.00;\"$\"\\-#,##0.00";
  ExpectConversions(
      {
          {u"12/13/2026", Date(46369, u"mm/dd/yyyy")},
          {u"2026/12/13", Date(46369, u"yyyy/mm/dd")},  // a four-digit first number is the year
          {u"13/12/2026", String()},
          {u"1:45 PM", Date(0.5729166666666666, u"h:mm AM/PM")},
          {u"12/13/2026 1:45 AM", Date(46369.07291666667, u"mm/dd/yyyy h:mm AM/PM")},
          {u"$1,234.50", Number(1234.5, dollars)},
          {u"$1,234", Number(1234, u"\"$\"#,##0;\"$\"\\-#,##0")},
          {u"¥1,000", String()},
      },
      us);
}

TEST(TypedText, DotAsTimeSeparator) {
  // Finnish-like settings: "1.30" is no number there, and must not become 1:30.
  TLocaleSettings locale = DefaultLocale();
  locale.DecimalSeparator = u',';
  locale.ThousandSeparator = u'\u00A0';
  locale.DateSeparator = u'.';
  locale.TimeSeparator = u'.';
  locale.ShortDateFormat = u"d.M.yyyy";
  locale.ShortTimeFormat = u"H.mm";
  ExpectConversions(
      {
          {u"12,5", Number(12.5)},
          {u"1\u00A0234,5", Number(1234.5, u"#,##0.0")},
          {u"1.30", String()},
          {u"1.30.15", String()},
          // As typed: a ":" or "." that is not the locale's separator token shows as itself.
          {u"12:30", Date(0.5208333333333334, u"hh\\:mm")},
          {u"13.12.2026", Date(46369, u"dd\\.mm\\.yyyy")},
          {u"13.12.2026 1.30", Date(46369.0625, u"dd\\.mm\\.yyyy h\\.mm")},
      },
      locale);
}

TEST(TypedText, TwoDigitYearsWhereTheShortDateWritesThem) {
  TLocaleSettings locale = DefaultLocale();
  locale.ShortDateFormat = u"yy/MM/dd";
  ExpectConversions(
      {
          {u"29/12/31", Date(47483, u"yy/mm/dd")},  // 2029
          {u"30/1/1", Date(10959, u"yy/m/d")},      // 1930
          {u"2026/12/12", Date(46368, u"yyyy/mm/dd")},
          {u"026/12/12", String()},
      },
      locale);
}

}  // namespace
}  // namespace cells
