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

#include "xls/numfmt/number_format.h"
#include "xls/numfmt/number_format_cache.h"

namespace xls {
namespace {

// One row of lo_cases.tsv: whether the workbook uses the 1904 date system, the cell's number, its
// format code and the text LibreOffice showed for it.
struct TLoCase {
  bool Is1904;
  double Value;
  std::u16string Code, Shown;
};

// Reads the sequence length from the lead byte (below 0x80 one byte, below 0xE0 two, below 0xF0
// three, else four), keeps the lead's payload bits and appends six bits per continuation byte;
// code points from 0x10000 become a surrogate pair, e.g. U+1F600 less 0x10000 is 0xF600, giving
// 0xD800 + 0x3D and 0xDC00 + 0x200.
std::u16string FromUtf8(const std::string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = s[i];
    char32_t cp;
    int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    cp = n == 1 ? c : c & (0x3F >> (n - 1));
    // The bound on i + k stops at the end of a cut-short sequence; i still advances by n, which
    // ends the outer loop.
    for (int k = 1; k < n && i + k < s.size(); ++k) cp = cp << 6 | (s[i + k] & 0x3F);
    i += n;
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

// Encodes each UTF-16 unit on its own in one, two or three bytes chosen by its value; used only to
// build the failure message.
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

// A backslash before t, n or r gives a tab, newline or carriage return, and before any other
// character gives that character, so two backslashes give one; a backslash that ends the string is
// kept as is.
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

// VARNEL_SOURCE_DIR comes from the build; a file that cannot be opened yields no cases, which the
// test's size check then reports.
std::vector<TLoCase> ReadCases() {
  std::ifstream in(VARNEL_SOURCE_DIR "/xls/numfmt/testing/lo_cases.tsv");
  std::vector<TLoCase> cases;
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    // substr with npos - start takes the rest of the line, so the last field is kept; two tabs
    // side by side give an empty field.
    for (size_t start = 0;;) {
      size_t tab = line.find('\t', start);
      fields.push_back(line.substr(start, tab - start));
      if (tab == line.npos) break;
      start = tab + 1;
    }
    // Rows that don't split into exactly four fields, such as blank lines, are skipped.
    if (fields.size() != 4) continue;
    TLoCase c{fields[0] == "1", 0, FromUtf8(Unescape(fields[2])), FromUtf8(Unescape(fields[3]))};
    // from_chars leaves Value at its 0 when the field does not parse.
    std::from_chars(fields[1].data(), fields[1].data() + fields[1].size(), c.Value);
    cases.push_back(std::move(c));
  }
  return cases;
}

// A kind of case where our text differs from LibreOffice's on purpose.
struct TKnownDifference {
  // Printed in the summary; its address is also the key under which the test counts the cases it
  // explains.
  const char* Reason;
  // Tells whether this difference accounts for a case, given the case and our rendered text.
  std::function<bool(const TLoCase&, const std::u16string& ours)> Applies;
};

bool Has(std::u16string_view s, std::u16string_view part) {
  return s.find(part) != s.npos;
}

std::u16string Without(std::u16string s, char16_t c) {
  std::erase(s, c);
  return s;
}

// Drops the zeros that start a group of digits ("2005/09/01 01:00" -> "2005/9/1 1:00").
std::u16string WithoutLeadingZeros(std::u16string_view s) {
  std::u16string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // A zero is dropped only when it starts a digit group and another digit follows, so at most
    // one zero per group goes and a lone zero stays: "0:05" becomes "0:5", "007" becomes "07".
    const bool groupStart = i == 0 || s[i - 1] < u'0' || s[i - 1] > u'9';
    if (s[i] == u'0' && groupStart && i + 1 < s.size() && s[i + 1] >= u'0' && s[i + 1] <= u'9')
      continue;
    out += s[i];
  }
  return out;
}

const std::vector<TKnownDifference>& KnownDifferences() {
  using C = const TLoCase&;
  using S = const std::u16string&;
  // Built once; the test takes the first entry whose Applies holds, so an entry listed earlier
  // hides later ones for the cases it matches, and every entry must match at least one case.
  static const std::vector<TKnownDifference> differences = {
      {"no fractions: \"/\" always starts a date run, so \"?/?\" shows the number around the "
       "date separator",
       [](C c, S) { return Has(c.Code, u"?/") || Has(c.Code, u"/?"); }},
      {"a second section \"@\" is the section of negative numbers, where \"@\" fits no step: "
       "the general text of the magnitude (LibreOffice takes it for the text section)",
       [](C c, S) { return c.Value < 0 && c.Code.ends_with(u";@"); }},
      {"a fill (\"*\" and a character) shows its character once; LibreOffice's export drops it",
       [](C c, S ours) {
         // Compares with all spaces removed, as the fills these codes use are spaces.
         return Has(c.Code, u"* ") && Without(ours, u' ') == Without(c.Shown, u' ');
       }},
      {"built-in ids 37-40 (\"#,##0 _$\"): LibreOffice shows its own formats, without the "
       "trailing spaces of the code",
       [](C c, S ours) { return Has(c.Code, u" _$") && Without(ours, u' ') == c.Shown; }},
      {"the locale's abbreviated month names: Windows' Japanese ones are bare numbers, "
       "LibreOffice's carry 月 (and it drops the zero of DD in built-in id 15)",
       [](C c, S ours) {
         // Codes without an abbreviated month name are never explained here.
         return Has(c.Code, u"MMM") || Has(c.Code, u"mmm")
                    ? WithoutLeadingZeros(ours) == WithoutLeadingZeros(Without(c.Shown, u'月'))
                    : false;
       }},
      {"built-in ids 14 and 20-22: LibreOffice uses its Japanese system formats, which show "
       "months, days and hours without leading zeros",
       [](C c, S ours) {
         return (c.Code == u"YYYY/mm/dd" || c.Code == u"YYYY/mm/dd hh:mm" || c.Code == u"hh:mm" ||
                 c.Code == u"hh:mm:ss") &&
                WithoutLeadingZeros(ours) == WithoutLeadingZeros(c.Shown);
       }},
      {"the locale's long date and time ([$-F800], [$-F400]): Windows' Japanese yyyy年M月d日 and "
       "H:mm:ss, LibreOffice's YYYY年MM月DD日（NNNN） and HH:MM:SS",
       [](C c, S) { return Has(c.Code, u"[$-F800]") || Has(c.Code, u"[$-F400]"); }},
      {"an \"m\" without an hour before it in its run is the month, and a \"0\" after the "
       "seconds is a number run of the whole value (no tenths of seconds)",
       [](C c, S) { return c.Code.starts_with(u"mm"); }},
      {"a space ends the run with the hour, so an AM/PM after it does not make the hours 12-hour",
       [](C c, S) { return Has(c.Code, u" AM/PM"); }},
      {"\"mmmmm\" is the long month name (LibreOffice: its first letter)",
       [](C c, S) { return Has(c.Code, u"mmmmm"); }},
      {"the minus sign leads the number run, after the currency text written before it",
       [](C c, S ours) {
         // Our text with every minus removed and one put in front must equal LibreOffice's, e.g.
         // ours "¥-5" against "-¥5".
         return c.Value < 0 && ours.find(u'-') != ours.npos &&
                u"-" + Without(ours, u'-') == c.Shown;
       }},
      {"seconds are whole seconds cut from the time; LibreOffice rounds elapsed times",
       [](C c, S ours) {
         // Equal lengths and equal texts but for the last two characters: only the seconds digits
         // differ.
         return Has(c.Code, u"[h]") && ours.size() == c.Shown.size() &&
                ours.substr(0, ours.size() - 2) == c.Shown.substr(0, c.Shown.size() - 2);
       }},
  };
  return differences;
}

TEST(LibreOfficeOracle, SampleWorkbookFormatsShowAsLibreOfficeShowsThem) {
  const std::vector<TLoCase> cases = ReadCases();
  // Fewer than 1001 cases means the file was not found or was read only in part.
  ASSERT_GT(cases.size(), 1000u) << "testing/lo_cases.tsv is missing or cut short";
  // One cache for all cases, so each distinct code is parsed once.
  TNumberFormatCache cache;
  // Keyed by the Reason pointer, which stays the same for each entry because the differences live
  // in a static vector.
  std::map<const char*, int> explained;
  int agreed = 0;
  std::string unexplained;
  for (const TLoCase& c : cases) {
    std::u16string ours;
    TRenderInfo info;
    cache.Get(c.Code).Render(TFormatValue::FromNumber(c.Value), c.Is1904, ours, info);
    if (ours == c.Shown) {
      ++agreed;
      continue;
    }
    const TKnownDifference* known = nullptr;
    // The first matching difference wins, so a case counts under one reason only.
    for (const TKnownDifference& d : KnownDifferences())
      if (d.Applies(c, ours)) {
        known = &d;
        break;
      }
    if (known) {
      ++explained[known->Reason];
      continue;
    }
    // to_chars writes the shortest text that reads back as the same double and does not terminate
    // it, so the returned end gets the null; 31 bytes leave room for it.
    char value[32];
    *std::to_chars(value, value + 31, c.Value).ptr = 0;
    unexplained += "  " + std::string(value) + "\t" + ToUtf8(c.Code) + "\tours [" + ToUtf8(ours) +
                   "]\tLibreOffice [" + ToUtf8(c.Shown) + "]\n";
  }
  std::printf("%d of %zu cases agree\n", agreed, cases.size());
  for (const TKnownDifference& d : KnownDifferences()) {
    // operator[] inserts a zero count for a reason never matched, which the expectation below then
    // fails.
    std::printf("  %4d differ: %s\n", explained[d.Reason], d.Reason);
    EXPECT_GT(explained[d.Reason], 0) << "listed but never seen: " << d.Reason;
  }
  // Every case that neither agrees nor is explained is listed with its value, code and both texts.
  EXPECT_TRUE(unexplained.empty()) << "differences without a reason:\n" << unexplained;
}

}  // namespace
}  // namespace xls
