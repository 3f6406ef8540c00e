/*
 * Checks TParseString by parsing UTF-8 formula texts converted with U16 and comparing the token
 * bytes, as space-separated hex, or the message raised. Expected bytes are written with commas
 * between tokens and pass through Normal before the comparison. TFakeSheets answers sheet lookups
 * from a fixed list and keeps its extern sheet entries for the life of one object, so in the 3-D
 * test the indexes written depend on the order of the cases.
 */
#include "xls/formula/parse_string.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/error.h"

namespace xls {
namespace {

// A workbook of three sheets whose EXTERNSHEET entries are kept as the
// references of a workbook keep them: an existing entry for the same sheets
// is reused, a new one appended.
class TFakeSheets : public TFormulaSheets {
 public:
  // The position in this list is the sheet index that FindSheet returns and AddExternSheet
  // receives.
  std::vector<std::u16string> Names{u"Sheet1", u"Sheet2", u"My Sheet", u"It's", u"日本"};
  // Entry i is extern sheet i, the index written into 3-D tokens.
  std::vector<std::pair<int, int>> Entries;

  int SheetCount() const override { return static_cast<int>(Names.size()); }
  std::u16string SheetName(int index) const override { return Names[index]; }
  // The search is linear, so a repeated pair returns its earlier index.
  uint16_t AddExternSheet(int firstSheet, int lastSheet) override {
    for (size_t i = 0; i < Entries.size(); ++i)
      if (Entries[i] == std::pair(firstSheet, lastSheet)) return static_cast<uint16_t>(i);
    Entries.emplace_back(firstSheet, lastSheet);
    return static_cast<uint16_t>(Entries.size() - 1);
  }
};

// Decodes UTF-8 without checking it; the cases hold only well-formed text.
std::u16string U16(std::string_view utf8) {
  std::u16string out;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = utf8[i];
    char32_t cp;
    // The lead byte gives the number of continuation bytes: none below 0x80, one below 0xE0, two
    // below 0xF0, otherwise three.
    int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    // 0x3F >> extra keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07.
    cp = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) cp = cp << 6 | (utf8[i + k] & 0x3F);
    i += 1 + extra;
    // Above 0xFFFF a surrogate pair is built; for U+1F600, 0xD7C0 + 0x7D gives 0xD83D and 0xDC00 |
    // 0x200 gives 0xDE00.
    if (cp > 0xFFFF)
      out += {char16_t(0xD7C0 + (cp >> 10)), char16_t(0xDC00 | (cp & 0x3FF))};
    else
      out += char16_t(cp);
  }
  return out;
}

// Writes upper-case pairs separated by single spaces, with none at either end.
std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (uint8_t b : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// Hex bytes as written in the cases, commas grouping tokens.
std::string Normal(std::string_view hex) {
  // Commas are dropped, runs of spaces squeezed to one and the ends trimmed, so "1E 01 00, 03"
  // becomes "1E 01 00 03".
  std::string out;
  for (char c : hex)
    if (c != ',') out += c;
  std::string squeezed;
  for (char c : out)
    if (c != ' ' || (!squeezed.empty() && squeezed.back() != ' ')) squeezed += c;
  while (!squeezed.empty() && squeezed.back() == ' ') squeezed.pop_back();
  return squeezed;
}

// The tokens of `formula`, or the message it raises.
std::string Parse(const std::u16string& formula, TFakeSheets* sheets = nullptr) {
  // Without sheets every sheet name is unknown; only EVarnelError is caught, so any other
  // exception fails the test.
  try {
    TParseString parser(formula, sheets);
    parser.Parse();
    return Hex(parser.Tokens());
  } catch (const core::EVarnelError& error) {
    return error.what();
  }
}

struct TCase {
  std::string Formula;   // UTF-8
  std::string Expected;  // token bytes in hex, or the message
};

// Token bytes worked out by hand from the BIFF8 formula token layouts.
const TCase TokenCases[] = {
    // operators, precedence, associativity
    {"=1+2", "1E 01 00, 1E 02 00, 03"},
    {"=1+2*3", "1E 01 00, 1E 02 00, 1E 03 00, 05, 03"},
    {"=1-2-3", "1E 01 00, 1E 02 00, 04, 1E 03 00, 04"},
    {"=8/4", "1E 08 00, 1E 04 00, 06"},
    {"=2^3^2", "1E 02 00, 1E 03 00, 07, 1E 02 00, 07"},
    {"=\"a\"&\"b\"", "17 01 00 61, 17 01 00 62, 08"},
    {"=1<2", "1E 01 00, 1E 02 00, 09"},
    {"=1<=2", "1E 01 00, 1E 02 00, 0A"},
    {"=1=2", "1E 01 00, 1E 02 00, 0B"},
    {"=1>=2", "1E 01 00, 1E 02 00, 0C"},
    {"=1>2", "1E 01 00, 1E 02 00, 0D"},
    {"=1<>2", "1E 01 00, 1E 02 00, 0E"},
    {"=1+2=3&4", "1E 01 00, 1E 02 00, 03, 1E 03 00, 1E 04 00, 08, 0B"},
    {"=(1+2)*3", "1E 01 00, 1E 02 00, 03, 15, 1E 03 00, 05"},
    // unary signs and percent
    {"=-1", "1E 01 00, 13"},
    {"=+-1", "1E 01 00, 12, 13"},
    {"=-2^2", "1E 02 00, 13, 1E 02 00, 07"},
    {"=10%", "1E 0A 00, 14"},
    {"=10%%", "1E 0A 00, 14, 14"},
    {"=-A1%", "44 00 00 00 C0, 13, 14"},
    // numbers
    {"=0", "1E 00 00"},
    {"=65535", "1E FF FF"},
    {"=65536", "1F 00 00 00 00 00 00 F0 40"},
    {"=1.5", "1F 00 00 00 00 00 00 F8 3F"},
    {"=.5", "1F 00 00 00 00 00 00 E0 3F"},
    {"=2.0", "1E 02 00"},
    {"=1e3", "1E E8 03"},
    {"=1.5E-1", "1F 33 33 33 33 33 33 C3 3F"},
    // strings, Booleans, errors
    {"=\"a\"\"b\"", "17 03 00 61 22 62"},
    {"=\"\"", "17 00 00"},
    {"=\"é\"", "17 01 00 E9"},
    {"=\"日本\"", "17 02 01 E5 65 2C 67"},
    {"=TRUE", "1D 01"},
    {"=false", "1D 00"},
    {"=TRUE()", "41 22 00"},
    {"=#NULL!", "1C 00"},
    {"=#DIV/0!", "1C 07"},
    {"=#VALUE!", "1C 0F"},
    {"=#REF!", "1C 17"},
    {"=#NAME?", "1C 1D"},
    {"=#NUM!", "1C 24"},
    {"=#n/a", "1C 2A"},
    // references and areas
    {"=A1", "44 00 00 00 C0"},
    {"=a1", "44 00 00 00 C0"},
    {"=$A$1", "44 00 00 00 00"},
    {"=A$1", "44 00 00 00 40"},
    {"=$A1", "44 00 00 00 80"},
    {"=IV65536", "44 FF FF FF C0"},
    {"=(A1)", "44 00 00 00 C0, 15"},
    {"=A1*2", "44 00 00 00 C0, 1E 02 00, 05"},
    {"=A1:B2", "45 00 00 01 00 00 C0 01 C0"},
    {"=B2:A1", "45 01 00 00 00 01 C0 00 C0"},
    {"=$A$1:B$2", "45 00 00 01 00 00 00 01 40"},
    {"=A:A", "45 00 00 FF FF 00 C0 00 C0"},
    {"=$A:$B", "45 00 00 FF FF 00 80 01 80"},
    {"=1:1", "45 00 00 00 00 00 C0 FF C0"},
    {"=$1:$3", "45 00 00 02 00 00 40 FF 40"},
    {"=A1:B2:C3", "25 00 00 01 00 00 C0 01 C0, 24 02 00 02 C0, 11"},
    {"=A1,B1", "24 00 00 00 C0, 24 00 00 01 C0, 10"},
    {"=A1:B", "Unexpected Identifier: \"B\" on formula \"=A1:B\""},
    // an area whose first end lies outside the sheet is no area
    {"=ZZZ:A", "Unexpected Identifier: \"ZZZ:A\" on formula \"=ZZZ:A\""},
    // functions, argument counts and classes
    {"=PI()", "41 13 00"},
    {"=SUM()", "42 00 04 00"},
    {"=SUM(1,,2)", "1E 01 00, 16, 1E 02 00, 42 03 04 00"},
    {"=SUM(,)", "16, 16, 42 02 04 00"},
    {"=SUM(A1:B2)", "25 00 00 01 00 00 C0 01 C0, 42 01 04 00"},
    {"=SUM(A1,B1)", "24 00 00 00 C0, 24 00 00 01 C0, 42 02 04 00"},
    {"=SUM((A1,B1))", "24 00 00 00 C0, 24 00 00 01 C0, 10, 15, 42 01 04 00"},
    {"=IF(A1>0,1,2)", "44 00 00 00 C0, 1E 00 00, 0D, 1E 01 00, 1E 02 00, 42 03 01 00"},
    {"=SUM(IF(A1,B1))", "44 00 00 00 C0, 24 00 00 01 C0, 22 02 01 00, 42 01 04 00"},
    {"=ABS(A1)", "44 00 00 00 C0, 41 18 00"},
    {"=abs(-1)", "1E 01 00, 13, 41 18 00"},
    {"=ROUND(PI(),2)", "41 13 00, 1E 02 00, 41 1B 00"},
    {"=LOG10(100)", "1E 64 00, 41 17 00"},
    {"=DBCS(\"a\")", "17 01 00 61, 41 D7 00"},
    {"=ERROR.TYPE(#N/A)", "1C 2A, 41 05 01"},
    {"=INDEX(A1:B2,1,1)", "25 00 00 01 00 00 C0 01 C0, 1E 01 00, 1E 01 00, 42 03 1D 00"},
    {"=SUMPRODUCT(A1:B2)", "65 00 00 01 00 00 C0 01 C0, 42 01 E4 00"},
    {"=TRANSPOSE(A1:B2)", "65 00 00 01 00 00 C0 01 C0, 61 53 00"},
    {"=MMULT(A1:B2,A1:B2)", "65 00 00 01 00 00 C0 01 C0, 65 00 00 01 00 00 C0 01 C0, 61 A5 00"},
    // spaces
    {"= 1 + 2", "19 40 00 01, 1E 01 00, 19 40 00 01, 1E 02 00, 19 40 00 01, 03"},
    {"=1  *2", "1E 01 00, 1E 02 00, 19 40 00 02, 05"},
    {"= ( 1 )", "19 40 00 01, 1E 01 00, 19 40 04 01, 19 40 02 01, 15"},
    {"=A1 : B2", "24 00 00 00 C0, 19 40 00 01, 24 01 00 01 C0, 19 40 00 01, 11"},
    {"=A1: B2", "24 00 00 00 C0, 19 40 00 01, 24 01 00 01 C0, 11"},
    {"= SUM(1)", "1E 01 00, 19 40 00 01, 42 01 04 00"},
    {"=SUM( )", "19 40 04 01, 42 00 04 00"},
    {"=SUM(1 ,2 )", "1E 01 00, 1E 02 00, 19 40 04 01, 42 02 04 00"},
    {"=SUM(1, )", "1E 01 00, 19 40 04 01, 16, 42 02 04 00"},
    {"=1 %", "1E 01 00, 19 40 00 01, 14"},
    {"= - 1", "19 40 00 01, 1E 01 00, 19 40 00 01, 13"},
};

// Only the expected text needs Normal, since Hex already writes the same form.
TEST(ParseStringTest, WritesTokens) {
  for (const TCase& c : TokenCases)
    EXPECT_EQ(Parse(U16(c.Formula)), Normal(c.Expected)) << c.Formula;
}

// Every message of the parser, with its exact text and position.
const TCase RefusedCases[] = {
    {"1+2", "Formula must start with \"=\": \"1+2\""},
    {"", "Formula must start with \"=\": \"\""},
    {"=", "Unexpected end of formula: \"=\""},
    {"=1+", "Unexpected end of formula: \"=1+\""},
    {"=SUM(1", "Unexpected end of formula: \"=SUM(1\""},
    {"=SUM(1,", "Unexpected end of formula: \"=SUM(1,\""},
    {"=A1 ", "Unexpected char \" \" at pos 4 on formula: \"=A1 \""},
    {"=A1B", "Unexpected char \"B\" at pos 4 on formula: \"=A1B\""},
    {"=日本", "Unexpected char \"日\" at pos 2 on formula: \"=日本\""},
    {"=1+😀", "Unexpected char \"😀\" at pos 4 on formula: \"=1+😀\""},
    {"=SUM(1;2)", "Unexpected char \";\" at pos 7 on formula: \"=SUM(1;2)\""},
    {"='My Sheet'A1", "Unexpected char \"A\" at pos 12 on formula: \"='My Sheet'A1\""},
    {"=\"abc", "Unterminated string on formula: \"=\"abc\""},
    {"='My Sheet", "Unterminated string on formula: \"='My Sheet\""},
    {"=(1", "Missing closing parentheses on formula: \"=(1\""},
    {"=(1,2", "Missing closing parentheses on formula: \"=(1,2\""},
    {"=SUM (1)", "Unexpected Identifier: \"SUM\" on formula \"=SUM (1)\""},
    {"=total", "Unexpected Identifier: \"TOTAL\" on formula \"=total\""},
    {"=IW1", "Unexpected Identifier: \"IW1\" on formula \"=IW1\""},
    {"=A65537", "Unexpected Identifier: \"A65537\" on formula \"=A65537\""},
    {"=A0", "Unexpected Identifier: \"A0\" on formula \"=A0\""},
    {"=#FOO", "Unexpected Identifier: \"#FOO\" on formula \"=#FOO\""},
    {"=#abcdefgh", "Unexpected Identifier: \"#ABCDEFG\" on formula \"=#abcdefgh\""},
    {"=Sheet1!A0", "Unexpected Identifier: \"0, 1\" on formula \"=Sheet1!A0\""},
    {"=Sheet1!B", "Unexpected Identifier: \"0, 2\" on formula \"=Sheet1!B\""},
    {"=FOO(1)", "Function not found: \"FOO\" on formula \"=FOO(1)\""},
    {"=ABS(1,2)", "Invalid number of parameters to function \"ABS\": Expected 1 and found 2"},
    {"=PI(1)", "Invalid number of parameters to function \"PI\": Expected 0 and found 1"},
    {"=IF(1)", "Invalid number of parameters to function \"IF\": Expected 2 and found 1"},
    {"=Sheet9!A1", "Invalid sheet: SHEET9"},
    {"='Nope'!A1", "Invalid sheet: Nope"},
    {"=Sheet1:Nope!A1", "Invalid sheet: NOPE"},
    {"=Sheet1!Total", "External names are not supported: TOTAL"},
    {"=Sheet1!A1b", "External names are not supported: A1B"},
    {"=Sheet1!", "External names are not supported: "},
    {"={1,2}", "Writing array formulas is not yet supported"},
    {"=\"" + std::string(256, 'x') + "\"", "Invalid String record"},
    {"=(1+)", "Formula can't be evaluated: \"=(1+)\""},
    {"=SUM(1+,2)", "Formula can't be evaluated: \"=SUM(1+,2)\""},
    {"=*2", "Unexpected char \"*\" at pos 2 on formula: \"=*2\""},
    {"=)", "Unexpected char \")\" at pos 2 on formula: \"=)\""},
    {"== total ==", "Unexpected char \"=\" at pos 2 on formula: \"== total ==\""},
    {"= ^1", "Unexpected char \"^\" at pos 3 on formula: \"= ^1\""},
    {"=1.2.3", "'1.2.3' は浮動小数点数ではありません"},
    {"=1e", "'1e' は浮動小数点数ではありません"},
    {"=.", "'.' は浮動小数点数ではありません"},
    {"=1e999", "'1e999' は浮動小数点数ではありません"},
};

// Messages are compared exactly, without Normal, and sheets are supplied so that known sheet names
// can be found.
TEST(ParseStringTest, RefusesWithMessages) {
  TFakeSheets sheets;
  for (const TCase& c : RefusedCases)
    EXPECT_EQ(Parse(U16(c.Formula), &sheets), c.Expected) << c.Formula;
}

TEST(ParseStringTest, StringOf255CharactersIsTheLongest) {
  std::string text(255, 'x');
  // 255 characters pass: id 17, length FF, flag 00.
  EXPECT_EQ(Parse(U16("=\"" + text + "\"")).substr(0, 8), "17 FF 00");
}

TEST(ParseStringTest, ReferencesOtherSheetsThroughTheirExternSheetEntries) {
  TFakeSheets sheets;
  // The cases share one sheets object, so each new sheet pair takes the next entry number and
  // later cases reuse it: "sheet2!$b$2" writes entry 0 again.
  const TCase cases[] = {
      {"=Sheet2!A1", "5A 00 00 00 00 00 C0"},      // entry 0: sheet 1
      {"=sheet2!$b$2", "5A 00 00 01 00 01 00"},    // the same entry, any case
      {"='My Sheet'!B2", "5A 01 00 01 00 01 C0"},  // entry 1: sheet 2
      {"='It''s'!A1", "5A 02 00 00 00 00 C0"},     // entry 2: sheet 3
      {"=SUM(Sheet2!A1:A3)", "3B 00 00 00 00 02 00 00 C0 00 C0, 42 01 04 00"},
      {"=Sheet1:Sheet2!A:A", "5B 03 00 00 00 FF FF 00 C0 00 C0"},  // entry 3: sheets 0-1
      {"= Sheet2!A1+1", "19 40 00 01, 5A 00 00 00 00 00 C0, 1E 01 00, 03"},
      {"='日本'!A1", "5A 04 00 00 00 00 C0"},  // entry 4: sheet 4
  };
  for (const TCase& c : cases)
    EXPECT_EQ(Parse(U16(c.Formula), &sheets), Normal(c.Expected)) << c.Formula;
  // Entries appear in creation order; "Sheet1:Sheet2" is the pair {0, 1}.
  std::vector<std::pair<int, int>> expected{{1, 1}, {2, 2}, {3, 3}, {0, 1}, {4, 4}};
  EXPECT_EQ(sheets.Entries, expected);
}

TEST(ParseStringTest, ForcedThreeDReferencesLoseTheirRelativeFlags) {
  TFakeSheets sheets;
  std::u16string formula = u"=SUM(A1:B2)+$C$3";
  // Every reference becomes 3-D on entry 0, created for the default "Sheet2", without relative
  // bits; the area, SUM's argument, is written 0x3B and the lone "$C$3" 0x5A.
  TParseString parser(formula, &sheets, true, u"Sheet2");
  parser.Parse();
  EXPECT_EQ(Hex(parser.Tokens()),
            Normal("3B 00 00 00 00 01 00 00 00 01 00, 42 01 04 00, 5A 00 00 02 00 02 00, 03"));
}

TEST(ParseStringTest, HandsOnTheTokensWithTheirLength) {
  std::u16string formula = u"=1+2";
  TParseString parser(formula, nullptr);
  parser.Parse();
  // Seven token bytes plus the two length bytes.
  ASSERT_EQ(parser.TotalSize(), 9u);
  // Filled with EE so the byte before position 20 shows nothing was written in front of it.
  std::vector<uint8_t> record(20 + parser.TotalSize(), 0xEE);
  parser.CopyToPtr(record.data(), 20);
  // From byte 19 on: the untouched EE, the length 07 00, then the tokens.
  EXPECT_EQ(Hex({record.begin() + 19, record.end()}), Normal("EE 07 00 1E 01 00 1E 02 00 03"));
  std::vector<uint8_t> bare(7);
  parser.CopyToPtrNoLen(bare.data(), 0);
  EXPECT_EQ(bare, parser.Tokens());
}

// No text, however long or deep, runs the parser past 1023 characters, so
// nesting stays bounded.
TEST(ParseStringTest, LongAndDeepTexts) {
  auto repeat = [](std::string_view piece, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) out += piece;
    return out;
  };
  // 3 + 510 * 2 = 1023 characters, exactly the limit.
  std::string longest = "=11" + repeat("+1", 510);  // 1023 characters
  ASSERT_EQ(longest.size(), 1023u);
  // 11 is written 0B.
  EXPECT_EQ(Parse(U16(longest)).substr(0, 14), "1E 0B 00 1E 01");
  // One character more, 1024 in all, raises.
  std::string tooLong = "=111" + repeat("+1", 510);
  EXPECT_EQ(Parse(U16(tooLong)), "Formula too long: \"" + tooLong + "\"");
  // 2 + 1020 + 2 = 1024 characters; stepping over the spaces alone passes the limit.
  std::string spaces = "=1" + std::string(1020, ' ') + "+1";
  EXPECT_EQ(Parse(U16(spaces)), "Formula too long: \"" + spaces + "\"");

  // 510 nested parentheses in 1022 characters still parse.
  std::string parens = "=" + repeat("(", 510) + "1" + repeat(")", 510);
  EXPECT_EQ(Parse(U16(parens)), "1E 01 00 " + Normal(repeat("15 ", 510)));
  // Every level steps over a "(" until the text runs out at 1023 characters.
  std::string open = "=" + repeat("(", 1022);
  EXPECT_EQ(Parse(U16(open)), "Unexpected end of formula: \"" + open + "\"");
  // Stepping past 1024 stops the recursion long before 100000 levels.
  std::string deeper = "=" + repeat("(", 100000);
  EXPECT_EQ(Parse(U16(deeper)).substr(0, 18), "Formula too long: ");
  // 1 + 204 * 4 + 1 + 204 = 1022 characters of nested calls.
  std::string calls = "=" + repeat("ABS(", 204) + "1" + repeat(")", 204);
  EXPECT_EQ(Parse(U16(calls)), "1E 01 00 " + Normal(repeat("41 18 00 ", 204)));
  // 1021 signs give 1021 minus tokens after the operand.
  std::string signs = "=" + repeat("-", 1021) + "1";
  EXPECT_EQ(Parse(U16(signs)), "1E 01 00 " + Normal(repeat("13 ", 1021)));
  // 5 + 508 * 2 + 2 = 1023 characters holding 509 arguments, more than SUM accepts.
  std::string arguments = "=SUM(" + repeat("1,", 508) + "1)";
  EXPECT_EQ(Parse(U16(arguments)),
            "Invalid number of parameters to function \"SUM\": Expected 0 and found 509");
}

}  // namespace
}  // namespace xls
