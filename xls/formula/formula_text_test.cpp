// GetFormula against two references: the formula texts a person types (the
// parser's input, each read back into the very same tokens), and token lists
// written by hand from the published BIFF8 token layouts for the forms other
// programs write (no parenthesis tokens, IF's jumps, one-argument SUM,
// cached-area markers) and for the tokens no text can stand for.
#include "xls/formula/formula_text.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/error.h"
#include "core/utf8.h"
#include "xls/formula/formula_sheets.h"
#include "xls/formula/parse_string.h"

namespace xls {
namespace {

// Three sheets; EXTERNSHEET entries are made in the order the parser asks.
class TSheets : public TFormulaSheets {
 public:
  int SheetCount() const override { return 3; }
  std::u16string SheetName(int index) const override { return Names[index]; }
  uint16_t AddExternSheet(int firstSheet, int lastSheet) override {
    for (size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i] == std::pair(firstSheet, lastSheet)) return static_cast<uint16_t>(i);
    entries_.emplace_back(firstSheet, lastSheet);
    return static_cast<uint16_t>(entries_.size() - 1);
  }
  TExternSheetNames Names3d() const {
    return [this](uint16_t index) -> std::optional<TSheetSpan> {
      if (index >= entries_.size()) return std::nullopt;
      return TSheetSpan{Names[entries_[index].first], Names[entries_[index].second]};
    };
  }
  const std::u16string Names[3] = {u"Sheet1", u"My Sheet", u"日本's"};

 private:
  std::vector<std::pair<int, int>> entries_;
};

std::vector<uint8_t> Parse(std::u16string_view text, TSheets& sheets) {
  TParseString parser(text, &sheets);
  parser.Parse();
  return parser.Tokens();
}

// Formula texts: each parses, GetFormula renders the tokens as the text
// written (or, typed otherwise, as the text given beside it), and that text
// parses again into the same bytes.
TEST(GetFormula, TypedTextsComeBackAndParseIntoTheSameTokens) {
  const std::u16string_view texts[] = {
      u"=1+2*3", u"=(1+2)*3", u"=1-(2-3)", u"=1-2-3", u"=2^3^2", u"=-2^2", u"=-A1%",
      u"=-(A1%)", u"=--A1", u"=-+A1", u"=+-A1", u"=10%%", u"=A1&\"x\"&B$2",
      u"=\"say \"\"hi\"\"\"", u"=\"日本語\"", u"=TRUE", u"=FALSE", u"=#N/A", u"=#DIV/0!",
      u"=#NULL!+#VALUE!+#REF!+#NAME?+#NUM!", u"=70000", u"=0.5", u"=1.5e-07", u"=1e+300",
      u"=$A$1+A$1+$A1+IV65536", u"=SUM(A1:B2)", u"=SUM($A$1:B$2)", u"=COUNT(A:B)",
      u"=COUNT($A:$C)", u"=SUM(1:3)", u"=SUM($2:$2)", u"=A1:B2:C3", u"=(A1,B2)",
      u"=SUM((A1,B2),C3)", u"=Sheet1!A1", u"='My Sheet'!A1:B2", u"='日本''s'!$C$3",
      u"=SUM('Sheet1:My Sheet'!A1)", u"=SUM('My Sheet:日本''s'!A1:A2)", u"=PI()",
      u"=IF(A1>1,\"yes\",\"no\")", u"=SUM(A1,,B1)", u"=IF(,1)", u"=ROUND(PI(),2)",
      u"=A1=B1", u"=A1<>B1", u"=A1<=B1", u"=A1>=B1", u"=A1<B1&C1", u"=(A1<B1)&C1",
      u"= 1 + 2", u"=SUM( A1, B1 )", u"=( 1 )", u"=- A1", u"= -A1", u"=PI( )",
      u"=SUM(1, )", u"=A1 %", u"=1+-2", u"=1-(-2)", u"=(-2)^2"};
  // Typed otherwise than GetFormula writes them.
  const std::pair<std::u16string_view, std::u16string_view> respelled[] = {
      {u"=sum(a1:b2)", u"=SUM(A1:B2)"},
      {u"=sheet1!a1", u"=Sheet1!A1"},
      {u"=true", u"=TRUE"},
      {u"=1.50", u"=1.5"},
      {u"=65535.0", u"=65535"},
      {u"=.5", u"=0.5"},
      {u"=A1:A65536", u"=A:A"},
      {u"=SUM(a1 ,b1)", u"=SUM(A1,B1)"},
      {u"=SUM( A1 , B1 )", u"=SUM( A1, B1 )"},
  };
  std::vector<std::pair<std::u16string_view, std::u16string_view>> cases(respelled,
                                                                           std::end(respelled));
  for (std::u16string_view text : texts) cases.emplace_back(text, text);
  for (const auto& [typed, expected] : cases) {
    SCOPED_TRACE(core::ToUtf8(typed));
    TSheets sheets;
    const std::vector<uint8_t> tokens = Parse(typed, sheets);
    const std::optional<std::u16string> rendered = GetFormula(tokens, sheets.Names3d());
    ASSERT_TRUE(rendered);
    EXPECT_EQ(core::ToUtf8(*rendered), core::ToUtf8(expected));
    EXPECT_EQ(Parse(*rendered, sheets), tokens);
  }
}

// Token lists as other programs write them, spelled out byte by byte.
TEST(GetFormula, TokensOfOtherWritersAndTokensWithoutText) {
  const TExternSheetNames oneSheet = [](uint16_t index) -> std::optional<TSheetSpan> {
    if (index != 0) return std::nullopt;
    return TSheetSpan{u"Data", u"Data"};
  };
  struct TCase {
    std::vector<uint8_t> Tokens;
    const char* Text;  // nullptr: cannot be rendered
  };
  const TCase cases[] = {
      // 1 2 + 3 *: no parenthesis token, the precedence needs one.
      {{0x1E, 1, 0, 0x1E, 2, 0, 0x03, 0x1E, 3, 0, 0x05}, "=(1+2)*3"},
      // 1 2 3 - -: the right operand of the same level.
      {{0x1E, 1, 0, 0x1E, 2, 0, 0x1E, 3, 0, 0x04, 0x04}, "=1-(2-3)"},
      // 2 3 ^ unary minus.
      {{0x1E, 2, 0, 0x1E, 3, 0, 0x07, 0x13}, "=-(2^3)"},
      // A1 in value class (0x44) plus a negative number.
      {{0x44, 0, 0, 0x00, 0xC0, 0x1F, 0, 0, 0, 0, 0, 0, 0xF0, 0xBF, 0x03}, "=A1+-1"},
      // IF(A1,1,2) with its jumps (tAttrIf, tAttrGoto) and a volatile mark.
      {{0x19, 0x01, 0, 0, 0x44, 0, 0, 0, 0xC0, 0x19, 0x02, 8, 0, 0x1E, 1, 0, 0x19, 0x08, 7, 0,
        0x1E, 2, 0, 0x19, 0x08, 3, 0, 0x42, 3, 1, 0},
       "=IF(A1,1,2)"},
      // CHOOSE(1,2,3) with its jump table of two entries and one more.
      {{0x1E, 1, 0, 0x19, 0x04, 2, 0, 6, 0, 12, 0, 18, 0, 0x1E, 2, 0, 0x19, 0x08, 9, 0, 0x1E, 3,
        0, 0x19, 0x08, 3, 0, 0x42, 3, 100, 0},
       "=CHOOSE(1,2,3)"},
      // SUM of one area written as tAttrSum.
      {{0x25, 0, 0, 1, 0, 0, 0xC0, 0, 0xC0, 0x19, 0x10, 0, 0}, "=SUM(A1:A2)"},
      // A union in a cached-area marker (tMemFunc), as an argument.
      {{0x29, 11, 0, 0x24, 0, 0, 0, 0xC0, 0x24, 1, 0, 0, 0xC0, 0x10, 0x42, 1, 4, 0},
       "=SUM((A1,A2))"},
      // A 3-D reference to a sheet the names give, and one they do not.
      {{0x3A, 0, 0, 4, 0, 1, 0xC0}, "=Data!B5"},
      {{0x3A, 1, 0, 4, 0, 1, 0xC0}, nullptr},
      // Line breaks (space attribute kind 1) are left out.
      {{0x1E, 1, 0, 0x19, 0x40, 1, 2, 0x1E, 2, 0, 0x03}, "=1+2"},
      // Intersection, a defined name, an array, a shared formula pointer, a
      // reference made invalid, a macro command, an unknown error code.
      {{0x24, 0, 0, 0, 0xC0, 0x24, 0, 0, 0, 0xC0, 0x0F}, nullptr},
      {{0x23, 1, 0, 0, 0}, nullptr},
      {{0x20, 0, 0, 0, 0, 0, 0, 0}, nullptr},
      {{0x01, 0, 0, 0, 0}, nullptr},
      {{0x2A, 0, 0, 0, 0}, nullptr},
      {{0x22, 0, 0x01, 0x80}, nullptr},
      {{0x1C, 0x99}, nullptr},
      // Malformed lists: cut short, two results, an operator without operands.
      {{0x1E, 1}, nullptr},
      {{0x1E, 1, 0, 0x1E, 2, 0}, nullptr},
      {{0x03}, nullptr},
      {{}, nullptr},
  };
  for (const TCase& c : cases) {
    const std::optional<std::u16string> text = GetFormula(c.Tokens, oneSheet);
    if (!c.Text) {
      EXPECT_FALSE(text) << core::ToUtf8(*text);
      continue;
    }
    ASSERT_TRUE(text) << c.Text;
    EXPECT_EQ(core::ToUtf8(*text), c.Text);
  }
}

}  // namespace
}  // namespace xls
