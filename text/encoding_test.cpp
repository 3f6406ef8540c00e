#include "text/encoding.h"

#include <gtest/gtest.h>

namespace text {
namespace {

using namespace std::string_literals;

std::string Cp932(std::u16string_view text) {
  std::string out;
  AppendCp932(text, out);
  return out;
}

std::string Utf8(std::u16string_view text) {
  std::string out;
  AppendUtf8(text, out);
  return out;
}

// Where Microsoft's code page 932 differs from JIS Shift_JIS, and its NEC and
// IBM extensions: each must travel both ways unchanged.
TEST(Cp932Test, MicrosoftMappingRoundTrips) {
  const struct {
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {"\x81\x60", u"\uFF5E"},  // fullwidth tilde, not WAVE DASH
      {"\x81\x5F", u"\uFF3C"},  // fullwidth reverse solidus
      {"\x81\x61", u"\u2225"},  // parallel to
      {"\x81\x7C", u"\uFF0D"},  // fullwidth hyphen-minus
      {"\x81\x91", u"\uFFE0"},  // cent
      {"\x81\x92", u"\uFFE1"},  // pound
      {"\x81\xCA", u"\uFFE2"},  // not sign
      {"\x87\x40", u"\u2460"},  // NEC: circled digit one
      {"\x87\x82", u"\u2116"},  // NEC: numero
      {"\xFA\x40", u"\u2170"},  // IBM: small roman numeral one
      {"\xFC\x4B", u"\u9ED1"},  // IBM: the last kanji
      {"\x5C\x7E", u"\\~"},     // ASCII stays ASCII
      {"\xB1\xDF", u"\uFF71\uFF9F"}, {"\x93\xFA\x96\x7B\x8C\xEA", u"日本語"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    EXPECT_EQ(DecodeCp932(c.bytes), c.text);
    EXPECT_EQ(Cp932(c.text), c.bytes);
  }
}

TEST(Cp932Test, OneWayMappingsAndSubstitutes) {
  // NEC-selected IBM extensions read like their IBM twins.
  EXPECT_EQ(DecodeCp932("\xED\x40"), u"\u7E8A");
  // Invalid bytes become U+FFFD; a line break after a lone lead byte survives.
  EXPECT_EQ(DecodeCp932("a\x81\r\nb"), u"a\uFFFD\r\nb");
  EXPECT_EQ(DecodeCp932("\x80\xA0"), u"\uFFFD\uFFFD");
  // Windows' best-fit neighbours; everything else becomes "?", a surrogate
  // pair or a lone surrogate one "?".
  EXPECT_EQ(Cp932(u"\u301C\u2212"), "\x81\x60\x81\x7C");
  EXPECT_EQ(Cp932(u"\u00E9|\U0001F600|\xD800"), "?|?|?");
}

TEST(Utf8Test, DecodesStrictly) {
  const struct {
    std::string bytes;
    std::optional<std::u16string> text;
  } cases[] = {
      {"", u""},
      {"plain ascii, longer than eight", u"plain ascii, longer than eight"},
      {"\xC2\xA9\xE3\x81\x82\xF0\x9F\x98\x80", u"\u00A9\u3042\U0001F600"},
      {"\xEF\xBF\xBF\xF4\x8F\xBF\xBF", u"\uFFFF\U0010FFFF"},
      {"\xC0\x80", std::nullopt},          // overlong NUL
      {"\xE0\x80\xAF", std::nullopt},      // overlong slash
      {"\xED\xA0\x80", std::nullopt},      // surrogate
      {"\xF4\x90\x80\x80", std::nullopt},  // above U+10FFFF
      {"abcdefgh\xE3\x81", std::nullopt},  // cut short at the end
      {"\xE3\x81"
       "abc",
       std::nullopt},          // cut short before ASCII
      {"\x80", std::nullopt},  // stray continuation byte
      {"\xFE\xFF", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(DecodeUtf8(c.bytes), c.text);
  }
}

TEST(Utf8Test, EncodesAndReplacesLoneSurrogates) {
  const std::u16string text = u"a\u00E9\u3042\U0001F600\uFFFF";
  EXPECT_EQ(DecodeUtf8(Utf8(text)), text);
  EXPECT_EQ(Utf8(std::u16string{u'x', 0xD800, u'y', 0xDC00}), "x\xEF\xBF\xBDy\xEF\xBF\xBD");
}

std::u16string DecodeText(std::string_view bytes) {
  const TDetectedEncoding detected = DetectEncoding(bytes);
  return Decode(bytes.substr(detected.MarkLength), detected.Encoding).value_or(u"");
}

TEST(DecodeTest, ChoosesEncodingByMark) {
  const struct {
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {"\xEF\xBB\xBF\xE3\x81\x82", u"あ"},
      {"\xEF\xBB\xBF\xE3\x81", u""},  // invalid UTF-8: nothing at all
      {"\xEF\xBB\xBF", u""},
      {"\xFF\xFE\x42\x30\x41\x00"s, u"あA"},
      {"\xFE\xFF\x30\x42\x00\x41"s, u"あA"},
      {"\xFF\xFE\x41\x00\x42"s, u"A"},  // odd last byte ignored
      {"\xFE\xFF\x00"s, u""},
      {"\xE3\x81\x82", DecodeCp932("\xE3\x81\x82")},  // UTF-8 without a mark is code page 932
      {"\x82\xA0", u"あ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(DecodeText(c.bytes), c.text);
  }
}

}  // namespace
}  // namespace text
