// Renderings checked against texts worked out by hand from the format rules,
// with the built-in Japanese profile ("." decimal, "," thousands, "/" and ":").
#include "xls/numfmt/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "xls/numfmt/number_format_cache.h"

namespace xls {
namespace {

// A number, a format code and the text expected from rendering the number with it.
struct TNumberCase {
  double Value;
  std::u16string_view Code;
  std::u16string_view Text;
};

// Parses code afresh on each call, without the cache; info is optional and, when null, the render
// info goes to a local that is dropped.
std::u16string Render(const TFormatValue& value, std::u16string_view code, bool is1904 = false,
                      TRenderInfo* info = nullptr) {
  std::u16string text;
  TRenderInfo ignored;
  TNumberFormat(code).Render(value, is1904, text, info ? *info : ignored);
  return text;
}

// Renders each case in the given date system; on failure the message names the value and the code,
// converted unit by unit to a narrow string.
void ExpectNumbers(std::initializer_list<TNumberCase> cases, bool is1904 = false) {
  for (const TNumberCase& c : cases)
    EXPECT_EQ(Render(TFormatValue::FromNumber(c.Value), c.Code, is1904), c.Text)
        << c.Value << " with code " << std::string(c.Code.begin(), c.Code.end());
}

// An empty code and "General" both give the general text: up to 15 significant digits, fixed while
// that fits and scientific otherwise, e.g. 1e15 needs 16 digits and shows as 1E15, while
// 999999999999999 keeps its 15.
TEST(GeneralText, FifteenDigitsFixedOrScientific) {
  ExpectNumbers({
      {12, u"", u"12"},
      {1234.5, u"", u"1234.5"},
      {1.0 / 3, u"", u"0.333333333333333"},
      {2.0 / 3, u"", u"0.666666666666667"},
      {1e20, u"", u"1E20"},
      {-1.5e-7, u"", u"-1.5E-7"},
      {0.00001, u"", u"0.00001"},
      {0.0000099999, u"", u"9.9999E-6"},
      {999999999999999, u"", u"999999999999999"},
      {1e15, u"", u"1E15"},
      {1234567890123456789.0, u"", u"1.23456789012346E18"},
      {0.1 + 0.2, u"", u"0.3"},
      {-0.0, u"", u"0"},
      {41229, u"", u"41229"},
      {1234.5, u"General", u"1234.5"},
      {-1234.5, u"General;General", u"1234.5"},  // the second section shows no sign
      {1234.5, u"0.00kg", u"1234.5"},            // "k" fits no step
      {std::numeric_limits<double>::quiet_NaN(), u"", u"NAN"},
      {-std::numeric_limits<double>::infinity(), u"", u"-INF"},
  });
}

// Rounding is half away from zero: 2.5 gives 3 and -2.5 gives -3; each "%" multiplies by 100
// again, so "0%%" shows 0.5 as 5000%%.
TEST(NumberPicture, DigitsSeparatorsAndLiterals) {
  ExpectNumbers({
      {1234.5, u"#,##0.00", u"1,234.50"},
      {1234.5, u"0", u"1235"},
      {2.5, u"0", u"3"},
      {-2.5, u"0", u"-3"},
      {1.005, u"0.00", u"1.01"},  // the shortest text of the double is 1.005
      {1234.5, u"0.0%", u"123450.0%"},
      {0.07, u"0%", u"7%"},
      {0.5, u"0%%", u"5000%%"},
      {1234567.891, u"#,##0", u"1,234,568"},
      {123, u"#,##0", u"123"},
      {0, u"#,##0", u"0"},
      {0.5, u"#", u"1"},
      {0.4, u"#", u""},
      {0.5, u"#.##", u".5"},
      {5, u"#.##", u"5"},
      {5, u"0.0#", u"5.0"},
      {5.25, u"0.0#", u"5.25"},
      {5, u"000", u"005"},
      {12345, u"00", u"12345"},
      {-0.001, u"0", u"0"},  // rounds to zero: no minus sign
      {1234, u"0-0", u"123-4"},
      {1234, u"#,##0,", u"1,234"},  // a trailing "," does not scale
      {5, u"0\" pcs\"", u"5 pcs"},
      {5, u"0\"E+0\"", u"5E+0"},  // quoted text never forms an exponent
      {5, u"$#,##0_);($#,##0)", u"$5 "},
      {-5, u"$#,##0_);($#,##0)", u"($5)"},
      {1234, u"[$¥-411]#,##0", u"¥1,234"},
      {1234, u"#,##0[$円-411]", u"1,234円"},
      {1234, u"\\#0", u"#1234"},
      {7, u"*x0", u"x7"},
      {1e18, u"0", u"1E18"},
      {123456789012345678.0, u"0", u"123456789012345680"},
      {0.5, u"?/?", u"1/1"},
      {0.5, u"# ?/?", u"1 1/1"},
      {5, u"0 0", u"5 5"},
  });
}

// The exponent is chosen so the mantissa fills the integer digits; with "##0" it is a multiple of
// three, e.g. 12345.6789 is 12.3E+3 and 0.00012345 is 123.5E-6; "E-" shows a sign only on negative
// exponents.
TEST(NumberPicture, ScientificNotation) {
  ExpectNumbers({
      {1234.5, u"0.00E+00", u"1.23E+03"},
      {0.00012345, u"0.00E+00", u"1.23E-04"},
      {0.00012345, u"0.00E-00", u"1.23E-04"},
      {1234.5, u"0.00E-00", u"1.23E03"},
      {9.999, u"0.00E+00", u"1.00E+01"},
      {0, u"0.00E+00", u"0.00E+00"},
      {-1234.5, u"0.0e+0", u"-1.2e+3"},
      {12345, u"00.0E+0", u"12.3E+3"},
      {123456.12, u"##0.0E+0", u"123.5E+3"},
      {12345.6789, u"##0.0E+0", u"12.3E+3"},
      {0.00012345, u"##0.0E+0", u"123.5E-6"},
      {999.96, u"##0.0E+0", u"1.0E+3"},
      {1e300, u"0.00E+00", u"1E300"},  // 10^18 and more: the general text
  });
}

// Without conditions a second section takes negatives without their sign and a third takes zero; a
// value that no section accepts fills the text with #.
TEST(SectionChoice, SignsConditionsAndSuppression) {
  ExpectNumbers({
      {-5, u"0;(0)", u"(5)"},
      {-5, u"0", u"-5"},
      {0, u"0;(0);\"zero\"", u"zero"},
      {0, u"0;(0)", u"0"},
      {-5, u"[<0]\"neg\";0", u"neg"},
      {5, u"[<0]\"neg\";0", u"5"},
      {5, u"[>10]0", u"###################"},
      {50, u"[>10]0", u"50"},
      {-5, u"[<=-1]0;0", u"5"},   // "<=" a negative bound: the section shows the sign itself...
      {-5, u"[>=0]0;0", u"5"},    // ...and so does the one after a failed ">=0"
      {-5, u"[>=10]0;0", u"-5"},  // ">=10" failing says nothing of the sign
      {5, u"[=5]\"five\";0", u"five"},
      {-5, u"[=5]\"five\";0", u"-5"},
      {50, u"[<10]0;[<100]\"mid\";\"big\"", u"mid"},
      {500, u"[<10]0;[<100]\"mid\";\"big\"", u"big"},
      {500, u"[<10]0;[<100]\"mid\"", u"###################"},
      {5, u"0;0;0;@;\"ignored\"", u"5"},
      {-5, u"0;-0", u"-5"},
      {-5, u"0;", u""},
  });
}

// Serials count days from 1899/12/30 in the 1900 system (1 is 1899/12/31) with no 1900/02/29: 60
// is 1900/02/28 and 61 is 1900/03/01; the fraction is the time of day, so 0.75 is 18:00.
TEST(DateRuns, TokensAndSeparators) {
  // 0.7505 of a day is 64843.2 seconds, shown as 18:00:43; 0.999999999 is 86399.9999 seconds,
  // which rounds to midnight of serial 1, so its dd is 31; dates past 9999/12/31 or before
  // 0001/01/01 show as ##.
  ExpectNumbers({
      {41229, u"yyyy/mm/dd", u"2012/11/16"},
      {41229, u"yy-m-d", u"12-11-16"},  // "-" is no date character: three runs
      {-41229, u"yy-m-d", u"87-2-11"},  // 11 February 1787: the "-"s show no sign
      {41229.5, u"ddd dddd", u"金 金曜日"},
      {41229, u"mmm mmmm", u"11 11月"},
      {41229, u"yyyy\"年\"m\"月\"d\"日\"", u"2012年11月16日"},
      {41229.75, u"h:mm", u"18:00"},
      {0.75, u"h:mm AM/PM", u"18:00 午後"},  // the space ends the run with the hour
      {0.75, u"h:mmAM/PM", u"6:00午後"},
      {0.25, u"hh:mm:ssa/p", u"06:00:00a"},
      {0.5, u"hAMPM", u"12午後"},
      {0.7505, u"hh:mm:ss", u"18:00:43"},
      {0.67899999, u"hh:mm:ss", u"16:17:45"},         // 16:17:45.6: whole seconds are shown
      {0.999999999, u"dd hh:mm:ss", u"31 00:00:00"},  // rounds to the next day's midnight
      {41229.5, u"ddddd", u"2012/11/16"},
      {41229.5, u"dddddd", u"2012年11月16日"},
      {41229.5, u"c", u"2012/11/16 12:00:00"},
      {41229.5, u"t", u"12:00"},
      {41229.5, u"tt", u"12:00:00"},
      {41229.5, u"yyyy/mm/dd h:mm", u"2012/11/16 12:00"},
      {41229, u"[$-F800]", u"2012年11月16日"},
      {0.5, u"[$-F400]", u"12:00:00"},
      {41229, u"[$-409]mmm d yyyy", u"Nov 16 2012"},
      {41229, u"mmm d, yyyy", u"11 16 2012"},  // "," is a number run without digits
      {41229, u"[$-409]dddd", u"Friday"},
      {0.75, u"[$-409]h:mmAM/PM", u"6:00PM"},
      {41229, u"[$-9999]mmm", u"11"},  // unknown locale: ignored
      {41229, u"yyyy\\年", u"2012年"},
      {41229, u"m", u"11"},
      {41229.5, u"hmm", u"1200"},
      {41229.5, u"h d m", u"12 16 11"},  // runs are split, so the month stays a month
      {41229.5, u"mm:ss", u"11:00"},     // no hour before: a month
      {1, u"yyyy/mm/dd", u"1899/12/31"},
      {60, u"yyyy/mm/dd", u"1900/02/28"},
      {61, u"yyyy/mm/dd", u"1900/03/01"},
      {-1.25, u"yyyy/mm/dd hh:mm", u"1899/12/28 18:00"},
      {-693593, u"yyyy/mm/dd", u"0001/01/01"},
      {2958465.99999, u"yyyy/mm/dd hh:mm:ss", u"9999/12/31 23:59:59"},
      {2958465.999999996, u"yyyy/mm/dd", u"##"},  // rounds into the year 10000
      {-700000, u"yyyy/mm/dd", u"##"},
      {3e6, u"yyyy/mm/dd", u"##"},
      {std::numeric_limits<double>::quiet_NaN(), u"yyyy", u"##"},
      {std::numeric_limits<double>::infinity(), u"h:mm", u"##"},
  });
  // In the 1904 system serials are 1462 days smaller: 41229 - 1462 = 39767 is the same date.
  ExpectNumbers({{39767, u"yyyy/mm/dd", u"2012/11/16"}}, true);
}

// Elapsed tokens in brackets count the whole value: 1.0625 days is 25.5 hours (25:30) or 1530
// minutes, 0.5 day is 43200 seconds and -1.1 days is -26.4 hours, -26:24; values too large or NaN
// fill with #.
TEST(ElapsedTime, HoursMinutesSeconds) {
  ExpectNumbers({
      {1.0625, u"[h]:mm:ss", u"25:30:00"},
      {1.0625, u"[h]", u""},  // the bracket ends the section: skipped
      {1.0625, u"[hhhh]:mm", u"0025:30"},
      {1.0625, u"[mm]:ss", u"1530:00"},
      {0.5, u"[s] \"s\"", u"43200 s"},
      {-1.0625, u"[h]:mm", u"-25:30"},
      {-1.1, u"[h]:mm", u"-26:24"},
      {1e300, u"[h]:mm", u"####"},
      {std::numeric_limits<double>::quiet_NaN(), u"[h]:mm", u"####"},
  });
}

// Per these cases, day, month or year tokens set IsDate and hours or minutes set IsTime, elapsed
// ones included; "c" sets both and a number code neither.
TEST(DateRuns, ReportDateAndTimeTokens) {
  struct {
    std::u16string_view Code;
    bool IsDate, IsTime;
  } cases[] = {{u"yyyy/mm/dd", true, false}, {u"h:mm", false, true},     {u"[h]:mm", false, true},
               {u"0.00", false, false},      {u"[$-F800]", true, false}, {u"c", true, true}};
  for (const auto& c : cases) {
    TRenderInfo info;
    Render(TFormatValue::FromNumber(41229.5), c.Code, false, &info);
    EXPECT_EQ(info.IsDate, c.IsDate) << std::string(c.Code.begin(), c.Code.end());
    EXPECT_EQ(info.IsTime, c.IsTime) << std::string(c.Code.begin(), c.Code.end());
  }
}

// A colour counts only as an exactly cased name at the start of the section that is chosen:
// "[red]" and a name after the picture give none, and in "0;[Red]0" only negatives get red.
TEST(Colours, ExactNamesAtTheStartOfTheChosenSection) {
  struct {
    TFormatValue Value;
    std::u16string_view Code;
    bool HasColour;
    uint32_t Colour;
  } cases[] = {
      {TFormatValue::FromNumber(5), u"[Red]0", true, 0xFF0000},
      {TFormatValue::FromNumber(5), u"[red]0", false, 0},
      {TFormatValue::FromNumber(5), u"0;[Red]0", false, 0},
      {TFormatValue::FromNumber(-5), u"0;[Red]0", true, 0xFF0000},
      {TFormatValue::FromNumber(5), u"[Green]0", true, 0x008000},
      {TFormatValue::FromNumber(5), u"0[Blue]", false, 0},
      {TFormatValue::FromString(u"x"), u"[Blue]0", true, 0x0000FF},
      {TFormatValue::FromString(u"x"), u"[Blue]General", false, 0},
      {TFormatValue::FromString(u"x"), u"0;0;0;[Magenta]@", true, 0xFF00FF},
  };
  for (const auto& c : cases) {
    TRenderInfo info;
    Render(c.Value, c.Code, false, &info);
    EXPECT_EQ(info.HasColour, c.HasColour) << std::string(c.Code.begin(), c.Code.end());
    if (c.HasColour) {
      EXPECT_EQ(info.Colour, c.Colour);
    }
  }
  // The one-call form leaves the caller's colour alone unless the code names one.
  std::u16string text;
  // Sentinel values: a code without a valid colour name must leave colour as it was but still set
  // isDate and isTime.
  uint32_t colour = 0x123456;
  bool isDate = true, isTime = true;
  RenderCellText(TFormatValue::FromNumber(5), u"[red]0", false, text, colour, isDate, isTime);
  EXPECT_EQ(colour, 0x123456u);
  EXPECT_FALSE(isDate);
  RenderCellText(TFormatValue::FromNumber(5), u"[Red]0", false, text, colour, isDate, isTime);
  EXPECT_EQ(text, u"5");
  EXPECT_EQ(colour, 0xFF0000u);
}

// Strings use the fourth section, or a first section holding "@", where each "@" stands for the
// text; under a numeric picture the string shows unchanged. Booleans show as TRUE or FALSE under a
// code and as True with an empty code; an empty value shows nothing.
TEST(OtherValues, StringsBooleansAndEmpty) {
  struct {
    TFormatValue Value;
    std::u16string_view Code;
    std::u16string_view Text;
  } cases[] = {
      {TFormatValue::FromString(u"abc"), u"@\" kg\"", u"abc kg"},
      {TFormatValue::FromString(u"abc"), u"0.00", u"abc"},
      {TFormatValue::FromString(u"abc"), u"", u"abc"},
      {TFormatValue::FromString(u"abc"), u"\"<\"@\">\"", u"<abc>"},
      {TFormatValue::FromString(u"abc"), u"[$¥-411]@", u"¥abc"},
      {TFormatValue::FromString(u"abc"), u"@@", u"abcabc"},
      {TFormatValue::FromString(u"abc"), u"@0", u"abc"},  // "0" is no step of a text section
      {TFormatValue::FromString(u"abc"), u"0;0;0;\"text\"", u"text"},
      {TFormatValue::FromString(u"abc"), u"0;0;0;", u""},
      {TFormatValue::FromString(u"abc"), u"0;0;0;_(@_)", u" abc "},
      {TFormatValue::FromBoolean(true), u"0.00", u"TRUE"},
      {TFormatValue::FromBoolean(false), u"General", u"FALSE"},
      {TFormatValue::FromBoolean(true), u"", u"True"},
      {TFormatValue{}, u"0.00", u""},
      {TFormatValue{}, u"", u""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Render(c.Value, c.Code), c.Text) << std::string(c.Code.begin(), c.Code.end());
}

// Codes cut short or overgrown render within the fallbacks and in bounded time.
TEST(MalformedCodes, RenderSomethingSensible) {
  // Per these cases, a section count past four still takes the first section for a positive value,
  // and an exponent without mantissa digits is shown as literal text.
  ExpectNumbers({
      {5, u"0\"abc", u"5abc"},  // unclosed quote: text to the end
      {5, u"[Red", u""},        // unclosed bracket: skipped to the end
      {5, u"0[<", u"5"},
      {5, u"[$", u""},
      {5, u"[$-", u""},
      {5, u"0\\", u"5"},
      {5, u"0_", u"5 "},
      {5, u"0;1;2;3;4;5;6", u"5"},
      {5, u"[=abc]0", u"5"},    // no number: not a condition
      {5, u"[>1e999]0", u"5"},  // out of range: no condition
      {5, u"E+0", u"E+0"},      // an exponent without mantissa digits
      {5, u".", u"."},
  });
  // Every one of the 5000 decimal places is rendered: 1 shows as "1." followed by 5000 zeros.
  const std::u16string places = u"0." + std::u16string(5000, u'0');
  EXPECT_EQ(Render(TFormatValue::FromNumber(1), places), u"1." + std::u16string(5000, u'0'));
  // 1e-300 gives "0." then 299 zeros and a 1 at the 300th decimal place, index 2 + 299, for 5002
  // characters in all.
  std::u16string tiny = Render(TFormatValue::FromNumber(1e-300), places);
  EXPECT_EQ(tiny.size(), 5002u);
  EXPECT_EQ(tiny[2 + 299], u'1');
  // Each "%" multiplies by 100 again, so 3000 of them take the double to infinity, shown as INF.
  const std::u16string percents(3000, u'%');
  EXPECT_EQ(Render(TFormatValue::FromNumber(5), u"0" + percents), u"INF");
}

// The same code text gives the same object's address; a different code gives another one.
TEST(NumberFormatCache, ReturnsOneParsedFormatPerCode) {
  TNumberFormatCache cache;
  const TNumberFormat& a = cache.Get(u"0.00");
  EXPECT_EQ(&cache.Get(u"0.00"), &a);
  EXPECT_NE(&cache.Get(u"0.000"), &a);
  std::u16string text;
  TRenderInfo info;
  cache.Get(u"0.00").Render(TFormatValue::FromNumber(2), false, text, info);
  EXPECT_EQ(text, u"2.00");
}

}  // namespace
}  // namespace xls
