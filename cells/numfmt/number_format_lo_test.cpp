// The format codes and numbers of the sample workbooks, rendered by us and by
// LibreOffice (its "as shown" CSV export with the Japanese locale, kept in
// testing/lo_cases.tsv; testing/make_lo_cases.py rebuilds it). Every text must
// agree, or fall under one of the differences listed below with its reason.
#include <gtest/gtest.h>

#include <charconv>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cells/numfmt/number_format.h"
#include "cells/numfmt/number_format_cache.h"

namespace cells {
namespace {

// One row of the case table: the workbook's date system, the cell's number, its format code and
// the text recorded for it.
struct TLoCase {
  bool Is1904;
  double Value;
  std::u16string Code, Shown;
};

// Decodes UTF-8 into UTF-16 without checking: the lead byte alone sets the length (below 0x80 one
// byte, below 0xE0 two, below 0xF0 three, else four), and the mask keeps its payload bits, so 0xE6
// 0x9C 0x88 gives 6, then 0x19C, then 0x6708.
std::u16string FromUtf8(const std::string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = s[i];
    char32_t cp;
    int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    cp = n == 1 ? c : c & (0x3F >> (n - 1));
    // A sequence cut short by the end of the string keeps only the bits read so far, and the outer
    // loop then ends because i passes the size.
    for (int k = 1; k < n && i + k < s.size(); ++k) cp = cp << 6 | (s[i + k] & 0x3F);
    i += n;
    // Code points above the basic plane become a surrogate pair: 0x1F600 less 0x10000 is 0xF600,
    // giving 0xD83D and 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += char16_t(0xD800 + (cp >> 10));
      out += char16_t(0xDC00 + (cp & 0x3FF));
    } else {
      out += char16_t(cp);
    }
  }
  return out;
}

// Encodes each UTF-16 unit on its own as one, two or three bytes; its text only goes into the
// failure report.
std::string ToUtf8(std::u16string_view s) {
  std::string out;
  for (char16_t c : s) {
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | c >> 6), out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xE0 | c >> 12), out += char(0x80 | (c >> 6 & 0x3F)),
          out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Undoes the table's backslash escapes: t, n and r after a backslash become tab, newline and
// carriage return, any other escaped character stands for itself, and a backslash ending the
// string is kept.
std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    char e = s[++i];
    out += e == 't' ? '\t' : e == 'n' ? '\n' : e == 'r' ? '\r' : e;
  }
  return out;
}

// Reads the case table one line at a time; a missing file yields no cases, which the test's size
// check then reports.
std::vector<TLoCase> ReadCases() {
  std::ifstream in(VARNEL_SOURCE_DIR "/cells/numfmt/testing/lo_cases.tsv");
  std::vector<TLoCase> cases;
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    for (size_t start = 0;;) {
      size_t tab = line.find('\t', start);
      // On the last field tab is npos, and npos - start still reaches past the end, so substr
      // takes the rest of the line.
      fields.push_back(line.substr(start, tab - start));
      if (tab == line.npos) break;
      start = tab + 1;
    }
    // Rows with other than four tab-separated fields are skipped; a value field from_chars cannot
    // read leaves Value at 0.
    if (fields.size() != 4) continue;
    TLoCase c{fields[0] == "1", 0, FromUtf8(Unescape(fields[2])), FromUtf8(Unescape(fields[3]))};
    std::from_chars(fields[1].data(), fields[1].data() + fields[1].size(), c.Value);
    cases.push_back(std::move(c));
  }
  return cases;
}

// A kind of case where our text differs from LibreOffice's on purpose.
struct TKnownDifference {
  // Also the key of the test's tally, compared by pointer, so each entry must keep one string
  // object.
  const char* Reason;
  std::function<bool(const TLoCase&, const std::u16string& ours)> Applies;
};

bool Has(std::u16string_view s, std::u16string_view part) {
  return s.find(part) != s.npos;
}

std::u16string Without(std::u16string s, char16_t c) {
  std::erase(s, c);
  return s;
}

std::u16string TrimRight(std::u16string s) {
  while (!s.empty() && s.back() == u' ') s.pop_back();
  return s;
}

// Drops the zeros that start a group of digits ("2005/09/01 01:00" -> "2005/9/1 1:00").
std::u16string WithoutLeadingZeros(std::u16string_view s) {
  std::u16string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // Only a zero that starts a group and has a digit after it is dropped, judged on the input:
    // "0" and "10" stay, and "007" becomes "07" since its second zero follows a zero.
    const bool groupStart = i == 0 || s[i - 1] < u'0' || s[i - 1] > u'9';
    if (s[i] == u'0' && groupStart && i + 1 < s.size() && s[i + 1] >= u'0' && s[i + 1] <= u'9')
      continue;
    out += s[i];
  }
  return out;
}

// English month abbreviations as LibreOffice's Japanese locale writes them (Jan -> 1月).
std::u16string WithJapaneseMonths(std::u16string s) {
  static constexpr std::u16string_view months[] = {u"Jan", u"Feb", u"Mar", u"Apr",
                                                   u"May", u"Jun", u"Jul", u"Aug",
                                                   u"Sep", u"Oct", u"Nov", u"Dec"};
  // Each three-letter name found is replaced by its month number and 月; substr(m < 9) drops the
  // tens digit for January to September, so Mar becomes 3月 and Nov 11月. The search resumes at the
  // replacement, which starts with a digit, so no name is matched twice.
  for (int m = 0; m < 12; ++m)
    for (size_t at = s.find(months[m]); at != s.npos; at = s.find(months[m], at))
      s.replace(at, 3, std::u16string(1, char16_t(u'0' + (m + 1) / 10)).substr(m < 9) +
                           char16_t(u'0' + (m + 1) % 10) + u"月");
  return s;
}

// Built once; the test counts a mismatch under the first entry whose Applies holds and fails any
// entry never counted, so a broad entry placed early can hide a narrower one after it.
const std::vector<TKnownDifference>& KnownDifferences() {
  using C = const TLoCase&;
  using S = const std::u16string&;
  // Each one a habit of LibreOffice's own, where a Japanese spreadsheet shows what we show.
  static const std::vector<TKnownDifference> differences = {
      {"LibreOffice counts days below 61 from 30 December 1899; the serial calendar of "
       "spreadsheet files starts on 1 January 1900 and holds a 29 February 1900",
       [](C c, S) {
         // LibreOffice's count from 30 December 1899 is what a 1904 workbook's day
         // n - 1462 shows.
         if (c.Is1904 || !(c.Value >= 0 && c.Value < 60)) return false;
         // Renders only the first section (the whole code when there is no semicolon) as a 1904
         // workbook's day shifted back by Days1900To1904, then normalises both texts as the later
         // entries do.
         std::u16string shifted;
         TRenderInfo info;
         TNumberFormat(c.Code.substr(0, c.Code.find(u';')))
             .Render(TFormatValue::FromNumber(c.Value - Days1900To1904), true, shifted, info);
         // Compared as LibreOffice's other habits below leave them.
         return WithoutLeadingZeros(WithJapaneseMonths(shifted)) ==
                WithoutLeadingZeros(WithJapaneseMonths(c.Shown));
       }},
      {"LibreOffice's Japanese locale names the months of \"mmm\" 1月-12月, where Japanese Excel "
       "writes Jan-Dec unless the code names a Japanese locale; and the samples' old code for "
       "built-in id 15, \"DD-MMM-YY\", shows its day without the zero",
       [](C c, S ours) {
         // Our English month names are turned into month numbers, and leading zeros are dropped on
         // both sides before comparing.
         return (Has(c.Code, u"MMM") || Has(c.Code, u"mmm")) &&
                WithoutLeadingZeros(WithJapaneseMonths(ours)) == WithoutLeadingZeros(c.Shown);
       }},
      {"a negative date or time of the 1900 count: LibreOffice shows a date before 1900 or a "
       "signed time, where Excel shows #####",
       [](C c, S ours) { return !c.Is1904 && c.Value < 0 && ours == u"#####"; }},
      {"built-in ids 14 and 22: LibreOffice's Japanese system date shows months, days and hours "
       "without leading zeros (Windows' short date is yyyy/MM/dd)",
       [](C c, S ours) {
         // Only these two exact codes qualify, and the texts must agree once leading zeros are
         // gone.
         return (c.Code == u"YYYY/mm/dd" || c.Code == u"YYYY/mm/dd hh:mm") &&
                WithoutLeadingZeros(ours) == WithoutLeadingZeros(c.Shown);
       }},
      {"the locale's long date and time ([$-F800], [$-F400]): LibreOffice's own "
       "YYYY年MM月DD日（NNNN） and HH:MM:SS in place of Windows' yyyy年M月d日 and H:mm:ss",
       [](C c, S) { return Has(c.Code, u"[$-F800]") || Has(c.Code, u"[$-F400]"); }},
      {"built-in ids 37-40 (\"#,##0 _$\"): LibreOffice shows its own formats, without the "
       "trailing spaces of the code",
       [](C c, S ours) { return Has(c.Code, u" _$") && Without(ours, u' ') == c.Shown; }},
      {"LibreOffice rounds elapsed times ([h]:mm:ss) to the second, where it cuts the seconds "
       "of clock times",
       [](C c, S ours) {
         // Same length and all but the last two characters equal: only the seconds differ.
         return Has(c.Code, u"[h]") && ours.size() == c.Shown.size() &&
                ours.substr(0, ours.size() - 2) == c.Shown.substr(0, c.Shown.size() - 2);
       }},
      {"LibreOffice rounds tenths of a second without carrying into the seconds (36.96 s "
       "shows as 36.9)",
       [](C c, S ours) {
         // Equal lengths, ours ending .0 and the recorded text .9: the tenth rounded up and
         // carried into the seconds on our side.
         return Has(c.Code, u"ss.0") && ours.size() == c.Shown.size() && ours.ends_with(u".0") &&
                c.Shown.ends_with(u".9");
       }},
      {"LibreOffice's kanji numerals write 一千 for 千 ([DBNum1]) and leave out the 壱 before 百 "
       "([DBNum2]), where Excel's NUMBERSTRING and [DBNum] write 千 and 壱百",
       [](C c, S ours) {
         // The recorded text has one extra leading character, or ours has one the recorded text
         // lacks.
         return Has(c.Code, u"[DBNum") && (c.Shown == u"一" + ours || u"壱" + c.Shown == ours);
       }},
      {"LibreOffice reads no language tag such as [$-ja-JP] in a bracket",
       [](C c, S) { return Has(c.Code, u"[$-ja-JP]"); }},
      {"a whole number under a fixed denominator (\"# ?/8\"): LibreOffice leaves no blanks for "
       "the denominator's digits",
       [](C c, S ours) {
         // Equal after trailing blanks are trimmed, and ours longer: only our blanks for the
         // denominator's digits differ.
         return Has(c.Code, u"/") && TrimRight(ours) == TrimRight(c.Shown) &&
                ours.size() > c.Shown.size();
       }},
      {"LibreOffice writes the letters of \"A/P\" in lower case",
       [](C c, S ours) {
         // All but the last character agree, taking the designator letter to end the text.
         return Has(c.Code, u"A/P") && ours.size() == c.Shown.size() &&
                ours.substr(0, ours.size() - 1) == c.Shown.substr(0, c.Shown.size() - 1);
       }},
      {"LibreOffice does not read the Japanese designators \"午前/午後\" as a code",
       [](C c, S) { return Has(c.Code, u"午前/午後"); }},
      {"LibreOffice pads \"_x\" with two blanks",
       [](C c, S ours) { return Has(c.Code, u"_x") && ours + u" " == c.Shown; }},
  };
  return differences;
}

// Renders every recorded case and sorts each mismatch into a known difference or the failure
// report.
TEST(LibreOfficeOracle, SampleWorkbookFormatsShowAsLibreOfficeShowsThem) {
  const std::vector<TLoCase> cases = ReadCases();
  // Guards against an empty or cut table, which would otherwise pass with nothing compared.
  ASSERT_GT(cases.size(), 1000u) << "testing/lo_cases.tsv is missing or cut short";
  TNumberFormatCache cache;
  std::map<const char*, int> explained;
  int agreed = 0;
  std::string unexplained;
  for (const TLoCase& c : cases) {
    std::u16string ours;
    TRenderInfo info;
    // Codes repeat across cases, so the cache parses each once; the reference from Get is used
    // before the next Get.
    cache.Get(c.Code).Render(TFormatValue::FromNumber(c.Value), c.Is1904, ours, info);
    if (ours == c.Shown) {
      ++agreed;
      continue;
    }
    const TKnownDifference* known = nullptr;
    for (const TKnownDifference& d : KnownDifferences())
      if (d.Applies(c, ours)) {
        known = &d;
        break;
      }
    if (known) {
      ++explained[known->Reason];
      continue;
    }
    char value[32];
    *std::to_chars(value, value + 31, c.Value).ptr = 0;
    unexplained += "  " + std::string(value) + "\t" + ToUtf8(c.Code) + "\tours [" + ToUtf8(ours) +
                   "]\tLibreOffice [" + ToUtf8(c.Shown) + "]\n";
  }
  std::printf("%d of %zu cases agree\n", agreed, cases.size());
  for (const TKnownDifference& d : KnownDifferences()) {
    // operator[] yields 0 for a reason never counted, so the expectation below reports entries no
    // case needs any more.
    std::printf("  %4d differ: %s\n", explained[d.Reason], d.Reason);
    EXPECT_GT(explained[d.Reason], 0) << "listed but never seen: " << d.Reason;
  }
  EXPECT_TRUE(unexplained.empty()) << "differences without a reason:\n" << unexplained;
}

}  // namespace
}  // namespace cells
