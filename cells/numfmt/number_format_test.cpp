// Renderings checked against texts worked out by hand from the format rules,
// with the built-in Japanese profile ("." decimal, "," thousands, "/" and ":").
#include "cells/numfmt/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "cells/numfmt/builtin_formats.h"
#include "cells/numfmt/number_format_cache.h"

namespace cells {
namespace {

struct TNumberCase {
  double Value;
  std::u16string_view Code;
  std::u16string_view Text;
};

std::u16string Render(const TFormatValue& value, std::u16string_view code, bool is1904 = false,
                      TRenderInfo* info = nullptr) {
  std::u16string text;
  TRenderInfo ignored;
  TNumberFormat(code).Render(value, is1904, text, info ? *info : ignored);
  return text;
}

void ExpectNumbers(std::initializer_list<TNumberCase> cases, bool is1904 = false) {
  for (const TNumberCase& c : cases)
    EXPECT_EQ(Render(TFormatValue::FromNumber(c.Value), c.Code, is1904), c.Text)
        << c.Value << " with code " << std::string(c.Code.begin(), c.Code.end());
}

TEST(GeneralText, FifteenDigitsFixedOrScientific) {
  ExpectNumbers({
      {12, u"", u"12"},
      {1234.5, u"", u"1234.5"},
      {1.0 / 3, u"", u"0.333333333333333"},
      {2.0 / 3, u"", u"0.666666666666667"},
      {1e20, u"", u"1E+20"},
      {-1.5e-7, u"", u"-1.5E-07"},
      {0.00001, u"", u"0.00001"},
      {0.0000099999, u"", u"9.9999E-06"},
      {999999999999999, u"", u"999999999999999"},
      {1e15, u"", u"1E+15"},
      {1234567890123456789.0, u"", u"1.23456789012346E+18"},
      // The exponent signed and of two digits at least, as Excel's and
      // LibreOffice's General both write it.
      {123456789012345678.0, u"", u"1.23456789012346E+17"},
      {1e-7, u"", u"1E-07"},
      {1e300, u"", u"1E+300"},
      {-2.5e-300, u"", u"-2.5E-300"},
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
      {1234, u"#,##0,", u"1"},  // a "," after the last digit place divides by 1000
      {5, u"0\" pcs\"", u"5 pcs"},
      {5, u"0\"E+0\"", u"5E+0"},  // quoted text never forms an exponent
      {5, u"$#,##0_);($#,##0)", u"$5 "},
      {-5, u"$#,##0_);($#,##0)", u"($5)"},
      {1234, u"[$¥-411]#,##0", u"¥1,234"},
      {1234, u"#,##0[$円-411]", u"1,234円"},
      {1234, u"\\#0", u"#1234"},
      {7, u"*x0", u"7"},  // a fill shows nothing in a grid text
      // Large numbers keep their integer digits, 15 significant and then
      // zeros, as Excel and LibreOffice both show them.
      {1e18, u"0", u"1000000000000000000"},
      {1234567890123456789.0, u"0", u"1234567890123460000"},
      {1234567890123456789.0, u"#,##0", u"1,234,567,890,123,460,000"},
      {123456789012345678.0, u"0", u"123456789012346000"},
      {1e20, u"0.00", u"100000000000000000000.00"},
      {-1e19, u"#,##0;(#,##0)", u"(10,000,000,000,000,000,000)"},
      {0.1 + 0.2, u"0.00000000000000000", u"0.30000000000000000"},
      {5, u"0 0", u"0 5"},  // one picture: the literal between the digit places
  });
}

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
      {1e300, u"0.00E+00", u"1.00E+300"},
      {1.5e-300, u"0.0E+00", u"1.5E-300"},
  });
}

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

TEST(DateRuns, TokensAndSeparators) {
  ExpectNumbers({
      {41229, u"yyyy/mm/dd", u"2012/11/16"},
      {41229, u"yy-m-d", u"12-11-16"},  // "-" is no date character: three runs
      {-41229, u"yy-m-d", u"#####"},  // negative: no date of the 1900 count (below)
      {41229.5, u"ddd dddd", u"Fri Friday"},
      {41229, u"mmm mmmm", u"Nov November"},
      {41229, u"yyyy\"年\"m\"月\"d\"日\"", u"2012年11月16日"},
      {41229.75, u"h:mm", u"18:00"},
      {0.75, u"h:mm AM/PM", u"6:00 午後"},
      {0.75, u"h:mmAM/PM", u"6:00午後"},
      {0.25, u"hh:mm:ssa/p", u"06:00:00a"},
      {0.5, u"hAMPM", u"12午後"},
      {0.7505, u"hh:mm:ss", u"18:00:43"},
      {0.67899999, u"hh:mm:ss", u"16:17:45"},         // 16:17:45.6: whole seconds are shown
      {0.999999999, u"dd hh:mm:ss", u"01 00:00:00"},  // rounds to the next day's midnight
      {41229.5, u"ddddd", u"2012/11/16"},
      {41229.5, u"dddddd", u"2012年11月16日"},
      {41229.5, u"c", u"2012/11/16 12:00:00"},
      {41229.5, u"t", u"12:00"},
      {41229.5, u"tt", u"12:00:00"},
      {41229.5, u"yyyy/mm/dd h:mm", u"2012/11/16 12:00"},
      {41229, u"[$-F800]", u"2012年11月16日"},
      {0.5, u"[$-F400]", u"12:00:00"},
      {41229, u"[$-409]mmm d yyyy", u"Nov 16 2012"},
      {41229, u"mmm d, yyyy", u"Nov 16, 2012"},
      {41229, u"[$-409]dddd", u"Friday"},
      {41229, u"[$-409]mmmmm", u"N"},  // the month's initial
      {0.75, u"[$-409]h:mmAM/PM", u"6:00PM"},
      {41229, u"[$-9999]mmm", u"Nov"},  // unknown locale: ignored
      {41229, u"yyyy\\年", u"2012年"},
      {41229, u"m", u"11"},
      {41229.5, u"hmm", u"1200"},
      {41229.5, u"h d m", u"12 16 11"},   // the day between: the month stays a month
      {41229.5, u"mm:ss", u"00:00"},      // before the seconds: minutes
      {0, u"yyyy/mm/dd", u"1900/01/00"},  // the spreadsheet calendar's first days
      {1, u"yyyy/mm/dd", u"1900/01/01"},
      {59, u"yyyy/mm/dd", u"1900/02/28"},
      {60, u"yyyy/mm/dd", u"1900/02/29"},
      {61, u"yyyy/mm/dd", u"1900/03/01"},

      {2958465.99999, u"yyyy/mm/dd hh:mm:ss", u"9999/12/31 23:59:59"},
      {2958465.999999996, u"yyyy/mm/dd", u"##"},  // rounds into the year 10000
      {3e6, u"yyyy/mm/dd", u"##"},
      {std::numeric_limits<double>::quiet_NaN(), u"yyyy", u"##"},
      {std::numeric_limits<double>::infinity(), u"h:mm", u"##"},
  });
  // A 1904 workbook's days run on before 1904 (1462 days earlier than the same
  // number in the 1900 count).
  ExpectNumbers({{39767, u"yyyy/mm/dd", u"2012/11/16"},
                 {-41229 - 1462, u"yy-m-d", u"87-2-11"},  // 11 February 1787: the "-"s show no sign
                 {-1.25 - 1462, u"yyyy/mm/dd hh:mm", u"1899/12/28 18:00"},
                 {-693593 - 1462, u"yyyy/mm/dd", u"0001/01/01"},
                 {-700000, u"yyyy/mm/dd", u"##"}},
                true);
}

// A negative date or time in the 1900 count shows as "#####", elapsed times
// included (Microsoft's "How to correct a ##### error": dates and times must
// be positive in the 1900 date system; a 1904 workbook shows negative times
// with their sign).
TEST(DateRuns, NegativeDatesAndTimesShowHashes) {
  ExpectNumbers({
      {-1, u"yyyy/mm/dd", u"#####"},
      {-0.25, u"h:mm", u"#####"},
      {-1.0625, u"[h]:mm", u"#####"},
      {-45293, u"[$-411]ggge年m月d日", u"#####"},
      {-0.0, u"h:mm", u"0:00"},
  });
}

// Month and weekday names are English unless the code names a Japanese locale,
// as Japanese Excel shows them (Microsoft's "Number format codes": mmm Jan,
// mmmm January, mmmmm J, ddd Sun, dddd Sunday; the Japanese names come from
// "aaa", "m月" or a [$-411] tag). 45293 is Tuesday 2 January 2024.
TEST(DateRuns, NamesFollowTheCodesLocale) {
  ExpectNumbers({
      {45293, u"mmm mmmm mmmmm", u"Jan January J"},
      {45293, u"ddd dddd", u"Tue Tuesday"},
      {45293, u"[$-409]mmm ddd", u"Jan Tue"},
      {45293, u"[$-411]mmm mmmm ddd dddd", u"1 1月 火 火曜日"},
      {45293, u"[$-ja-JP]mmmm dddd", u"1月 火曜日"},
      {45293, u"[$-ja]dddd", u"火曜日"},
      {45293, u"[$-30411]dddd", u"火曜日"},  // the calendar before the locale
      {45293, u"[$-ja-JP-x-gannen]mmmm ddd", u"1月 火"},
      {45293, u"[$-411-x-gannen]dddd", u"火曜日"},
      {45293, u"aaa aaaa", u"火 火曜日"},  // Japanese whatever the locale
      {45293, u"[$-409]aaaa", u"火曜日"},
      {45293, u"m月d日", u"1月2日"},
      {45293, u"[DBNum1]mmm", u"Jan"},  // numerals are no locale
  });
}

// Built-in formats as ECMA-376 Part 1 (18.8.30 numFmt) lists them: the dates
// 15-17 with English month names, the accounting-style 37-40 with brackets.
TEST(BuiltinFormats, RenderAsEcma376ListsThem) {
  const struct {
    int Id;
    double Value;
    std::u16string_view Text;
  } cases[] = {{15, 45293, u"2-Jan-24"},     {16, 45293, u"2-Jan"},
               {17, 45293, u"Jan-24"},       {15, 39304, u"10-Aug-07"},  // DateFormats.xls B1
               {37, 1234, u"1,234 "},        {37, -1234, u"(1,234)"},
               {38, -1234, u"(1,234)"},      {39, 1234.5, u"1,234.50"},
               {39, -1234.5, u"(1,234.50)"}, {40, -1234.5, u"(1,234.50)"}};
  for (const auto& c : cases) {
    TRenderInfo info;
    EXPECT_EQ(Render(TFormatValue::FromNumber(c.Value), BuiltinFormat(c.Id), false, &info), c.Text)
        << c.Id << " " << c.Value;
    EXPECT_EQ(info.HasColour, (c.Id == 38 || c.Id == 40) && c.Value < 0) << c.Id;
  }
}

// Japanese eras, each one's first and last day, as a Japanese spreadsheet shows
// them (LibreOffice with the Japanese locale agrees on every date from 1900 on).
TEST(JapaneseDates, ErasFromTheirFirstDay) {
  ExpectNumbers({
      {1, u"ggge\"年\"m\"月\"d\"日\"", u"明治33年1月1日"},  // the first day of the serial calendar
      {326, u"[$-411]ggge\"年\"m\"月\"d\"日\"", u"明治33年11月21日"},
      {4594, u"ggge年m月d日", u"明治45年7月29日"},
      {4595, u"ggge年m月d日", u"大正1年7月30日"},
      {9855, u"ggge年m月d日", u"大正15年12月24日"},
      {9856, u"ggge年m月d日", u"昭和1年12月25日"},
      {32515, u"ggge年m月d日", u"昭和64年1月7日"},
      {32516, u"ggge年m月d日", u"平成1年1月8日"},
      {43585, u"ggge年m月d日", u"平成31年4月30日"},
      {43586, u"ggge年m月d日", u"令和1年5月1日"},
      {45293, u"[$-411]ge.m.d", u"R6.1.2"},
      {45293, u"[$-ja-JP]gg ggg", u"令 令和"},
      {4594, u"gge", u"明45"},
      {4595, u"g", u"T"},
      {45293, u"e ee", u"6 06"},
      {45293, u"yyyy年m月d日", u"2024年1月2日"},  // kanji stand for themselves
      {39995, u"yyyy\"年\"m\"月\"", u"2009年7月"},
  });
}

// "[$-ja-JP-x-gannen]" writes an era's first year as 元年, as Microsoft documents
// for Excel's Japanese calendar since the Reiwa era; other years keep their number.
// Meiji's first years come before the 1900 count: a 1904 workbook's negative
// days reach them.
TEST(JapaneseDates, MeijiBeforeTheSerialCalendar) {
  ExpectNumbers({
      {-11662 - 1462, u"ggge年m月d日", u"明治1年1月25日"},  // 25 January 1868
      {-11300 - 1462, u"ggge年m月d日", u"明治2年1月21日"},
  }, true);
}

// Elapsed times of a 1904 workbook keep their sign.
TEST(ElapsedTime, NegativeIn1904Workbooks) {
  ExpectNumbers({{-1.0625, u"[h]:mm", u"-25:30"}, {-1.1, u"[h]:mm", u"-26:24"}}, true);
}

TEST(JapaneseDates, GannenForTheFirstYear) {
  ExpectNumbers({
      {43586, u"[$-ja-JP-x-gannen]ggge\"年\"m\"月\"d\"日\"", u"令和元年5月1日"},
      {43830, u"[$-ja-JP-x-gannen]ggge年", u"令和元年"},  // 31 December 2019
      {43831, u"[$-ja-JP-x-gannen]ggge年", u"令和2年"},
      {32516, u"[$-411-x-gannen]ggge年m月d日", u"平成元年1月8日"},
      {32515, u"[$-411-x-gannen]ggge年", u"昭和64年"},
      {43586, u"[$-ja-JP]ggge年", u"令和1年"},  // without the tag: the number
      {43586, u"[$-411]ggge年", u"令和1年"},
  });
}

TEST(JapaneseDates, WeekdaysAaaAndAaaa) {
  ExpectNumbers({
      {45291, u"aaa aaaa", u"日 日曜日"},  // 31 December 2023
      {45292, u"aaa aaaa", u"月 月曜日"},
      {45293, u"m月d日(aaa)", u"1月2日(火)"},
      {45294, u"aaaa", u"水曜日"},
      {45295, u"aaaa", u"木曜日"},
      {45296, u"aaaa", u"金曜日"},
      {45297, u"aaaa", u"土曜日"},
      {1, u"aaaa", u"日曜日"},   // the serial calendar's weekdays run on without a gap
      {60, u"aaaa", u"水曜日"},  // its 29 February 1900
      {61, u"aaaa yyyy/m/d", u"木曜日 1900/3/1"},
      {45293, u"[$-409]dddd", u"Tuesday"},
  });
}

TEST(JapaneseDates, KanjiNumeralsDBNum) {
  ExpectNumbers({
      {123, u"[DBNum1]General", u"百二十三"},
      {45293, u"[DBNum1]General", u"四万五千二百九十三"},
      {1024, u"[DBNum1]General", u"千二十四"},
      {10000, u"[DBNum1]General", u"一万"},
      {123, u"[DBNum1]0", u"百二十三"},
      {123, u"[DBNum2]General", u"壱百弐拾参"},
      {12345, u"[DBNum2]General", u"壱萬弐阡参百四拾伍"},
      {456, u"[DBNum2]General", u"四百伍拾六"},
      {123, u"[DBNum3]General", u"１２３"},
      {45293, u"[DBNum1][$-411]ggge年m月d日", u"令和六年一月二日"},
      {45293, u"[DBNum1]yyyy年m月d日", u"二〇二四年一月二日"},
      {45293, u"[DBNum3]yyyy年m月d日", u"２０２４年１月２日"},
  });
}

// "m" and "mm" are minutes right after an hour or right before seconds, with
// only literal text between; else the month.
TEST(DateRuns, MinutesOrMonth) {
  ExpectNumbers({
      {0.520833333333333, u"h\"時\"mm\"分\"", u"12時30分"},
      {0.516493055555556, u"h時mm分ss秒", u"12時23分45秒"},
      {0.00144675925925926, u"mm:ss", u"02:05"},
      {45293.5, u"h m", u"12 0"},
      {45293.5, u"m s", u"0 0"},
      {45293.5, u"m", u"1"},
      {45293.5, u"yyyy/m/d h:mm", u"2024/1/2 12:00"},
      {45293.5, u"[h]\"時間\"m\"分\"", u"1087044時間0分"},
      {45293.5, u"mm/dd hh:mm:ss", u"01/02 12:00:00"},
      {0.6789999, u"hh:mm:ss.0", u"16:17:45.6"},
      {2.0 / 86400, u"[ss]", u"02"},
  });
}

TEST(DateRuns, TwelveHourClocks) {
  ExpectNumbers({
      {0.75, u"h:mm AM/PM", u"6:00 午後"},
      {0.75, u"h:mm am/pm", u"6:00 午後"},
      {0.75, u"AM/PMh", u"午後6"},
      {0.25, u"h:mm A/P", u"6:00 A"},
      {0.75, u"h:mm a/p", u"6:00 p"},
      {0.75, u"午前/午後h:mm", u"午後6:00"},
      {0, u"h AM/PM", u"12 午前"},
      {0.5, u"h AM/PM", u"12 午後"},
      {0.75, u"[$-409]h:mm AM/PM", u"6:00 PM"},
  });
}

TEST(NumberPicture, Fractions) {
  ExpectNumbers({
      {3.25, u"# ?/?", u"3 1/4"},
      {0.75, u"?/?", u"3/4"},
      {3, u"# ?/?", u"3    "},  // a whole number leaves the fraction's places blank
      {0, u"# ?/?", u"0    "},
      {0.01, u"# ?/?", u"0    "},
      {0.97, u"# ?/?", u"1    "},
      {0.75, u"# ?/?", u" 3/4"},
      {-3.25, u"# ?/?", u"-3 1/4"},
      {3.25, u"# ?\?/??", u"3  1/4 "},
      {3.25, u"?\?/??", u"13/4 "},
      {2.5, u"?/?", u"5/2"},
      {0, u"?/?", u"0/1"},
      {0.97, u"?/?", u"1/1"},
      {3.25, u"?/8", u"26/8"},
      {1.5, u"# ?/4", u"1 2/4"},
      {1.5, u"# ?\?/16", u"1  8/16"},
      {0.0625, u"# ?\?/16", u"  1/16"},
      {3.3, u"# #/100", u"3 30/100"},
      {0.333, u"# ??\?/???", u" 332/997"},
      {3.14159265, u"# ??\?/???", u"3  16/113"},
      {1234.5, u"#,##0 ?/?", u"1,234 1/2"},
      {0.25, u"00/00", u"01/04"},
      {3.25, u"\"x\"# ?/?\"y\"", u"x3 1/4y"},
  });
}

// Commas after the last digit place, text between digit places, "?" places,
// and characters that are no codes.
TEST(NumberPicture, ScalingLiteralsAndSpaces) {
  ExpectNumbers({
      {1234567, u"#,##0,", u"1,235"},
      {1234567, u"0.0,,", u"1.2"},
      {-1234567, u"#,##0,", u"-1,235"},
      {1234567, u"#,##0,,", u"1"},
      {12345, u"0,\"千\"", u"12千"},
      {3125551234, u"(###) ###-####", u"(312) 555-1234"},
      {1234567, u"000-0000", u"123-4567"},
      {1.5, u"0.0?", u"1.5 "},
      {1.5, u"0.???", u"1.5  "},
      {12, u"??0", u" 12"},
      {3, u"0.??", u"3.  "},
      {-1200, u"¥#,##0;¥-#,##0", u"¥-1,200"},
      {-1200, u"\"¥\"#,##0;\"¥\"\\-#,##0", u"¥-1,200"},
      {-1200, u"[$¥-411]#,##0", u"-¥1,200"},
      {-5, u"$#,##0", u"-$5"},
      {1234, u"#,##0円", u"1,234円"},
      {1234, u"€ #,##0.00", u"€ 1,234.00"},
      {5, u"0*x", u"5"},
      {5, u"0_x", u"5 "},
      {-1, u"0;@", u"-1"},  // a last section with "@" is the text's
      {-100, u"0;\"@ \"0", u"@ 100"},
  });
}

TEST(ElapsedTime, HoursMinutesSeconds) {
  ExpectNumbers({
      {1.0625, u"[h]:mm:ss", u"25:30:00"},
      {1.0625, u"[h]", u"25"},
      {1.0625, u"[hhhh]:mm", u"0025:30"},
      {1.0625, u"[mm]:ss", u"1530:00"},
      {0.5, u"[s] \"s\"", u"43200 s"},
      {1e300, u"[h]:mm", u"##"},
      {std::numeric_limits<double>::quiet_NaN(), u"[h]:mm", u"##"},
  });
}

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
  uint32_t colour = 0x123456;
  bool isDate = true, isTime = true;
  RenderCellText(TFormatValue::FromNumber(5), u"[red]0", false, text, colour, isDate, isTime);
  EXPECT_EQ(colour, 0x123456u);
  EXPECT_FALSE(isDate);
  RenderCellText(TFormatValue::FromNumber(5), u"[Red]0", false, text, colour, isDate, isTime);
  EXPECT_EQ(text, u"5");
  EXPECT_EQ(colour, 0xFF0000u);
}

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
      {TFormatValue::FromBoolean(true), u"", u"TRUE"},
      {TFormatValue{}, u"0.00", u""},
      {TFormatValue{}, u"", u""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Render(c.Value, c.Code), c.Text) << std::string(c.Code.begin(), c.Code.end());
}

// Codes cut short or overgrown render within the fallbacks and in bounded time.
TEST(MalformedCodes, RenderSomethingSensible) {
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
      {5, u".", u"5"},
  });
  const std::u16string places = u"0." + std::u16string(5000, u'0');
  EXPECT_EQ(Render(TFormatValue::FromNumber(1), places), u"1." + std::u16string(5000, u'0'));
  std::u16string tiny = Render(TFormatValue::FromNumber(1e-300), places);
  EXPECT_EQ(tiny.size(), 5002u);
  EXPECT_EQ(tiny[2 + 299], u'1');
  const std::u16string percents(3000, u'%');
  EXPECT_EQ(Render(TFormatValue::FromNumber(5), u"0" + percents), u"INF");
}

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
}  // namespace cells
