#include "text/encoding.h"

#include "core/utf8.h"
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace text {
namespace {

using namespace std::string_literals;

std::string Utf8(std::u16string_view text) {
  std::string out;
  core::AppendUtf8(text, out);
  return out;
}

std::string RunCommand(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  char chunk[1 << 16];
  for (size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) output.append(chunk, n);
  pclose(pipe);
  return output;
}

// python3's cp932 codec, an independent table of Windows' code page 932.
struct TCp932Oracle {
  std::vector<std::u16string> Decoded;  // by the two bytes, lead * 256 + trail
  std::vector<uint16_t> Code;           // by BMP character; 0xFFFF: none
};

const TCp932Oracle* Oracle() {
  static const TCp932Oracle* oracle = []() -> TCp932Oracle* {
    const std::string bytes =
        RunCommand("/usr/bin/python3 '" VARNEL_SOURCE_DIR "/text/testing/cp932_oracle.py'");
    auto* o = new TCp932Oracle;
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t at = 0;
    for (int pair = 0; pair < 0x10000; ++pair) {
      if (at >= bytes.size()) return nullptr;
      std::u16string text(s[at++], u'\0');
      for (char16_t& unit : text) {
        unit = static_cast<char16_t>(s[at] | s[at + 1] << 8);
        at += 2;
      }
      o->Decoded.push_back(std::move(text));
    }
    if (bytes.size() != at + 2 * 0x10000) return nullptr;
    for (int c = 0; c < 0x10000; ++c, at += 2)
      o->Code.push_back(static_cast<uint16_t>(s[at] << 8 | s[at + 1]));
    return o;
  }();
  return oracle;
}

int Byte(char b) {
  return static_cast<unsigned char>(b);
}

// The character that one or two bytes of code page 932 read as.
std::u16string OracleRead(const TCp932Oracle& oracle, const std::string& bytes) {
  if (bytes.size() == 2) return oracle.Decoded[Byte(bytes[0]) << 8 | Byte(bytes[1])];
  return oracle.Decoded[Byte(bytes[0]) << 8 | ' '].substr(0, 1);
}

std::string CodeBytes(uint16_t code) {
  return code > 0xFF ? std::string{char(code >> 8), char(code & 0xFF)} : std::string(1, char(code));
}

// Every two bytes read as python3's codec reads them (its replacement rules
// included), so every single byte, lead and trail too.
TEST(Cp932Test, DecodesEveryBytePairAsTheIndependentTable) {
  const TCp932Oracle* oracle = Oracle();
  if (!oracle) GTEST_SKIP() << "/usr/bin/python3 with its cp932 codec is not available";
  for (int pair = 0; pair < 0x10000; ++pair) {
    const std::string bytes{char(pair >> 8), char(pair & 0xFF)};
    ASSERT_EQ(DecodeCp932(bytes), oracle->Decoded[pair]) << std::hex << "bytes " << pair;
  }
}

// Every BMP character written as python3's codec writes it, except that the
// NEC-selected IBM extensions (0xED40-0xEEFC), which Windows writes as their
// IBM twins (0xFA40-0xFC4B), must take the twin; what the codec cannot write
// becomes "?". The count of changed characters is what reading back shows.
TEST(Cp932Test, EncodesEveryCharacterAsTheIndependentTable) {
  const TCp932Oracle* oracle = Oracle();
  if (!oracle) GTEST_SKIP() << "/usr/bin/python3 with its cp932 codec is not available";
  int necSelected = 0;
  for (int c = 1; c < 0x10000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const std::u16string text(1, static_cast<char16_t>(c));
    std::string ours;
    const size_t changed = AppendCp932(text, ours);
    EXPECT_EQ(CountCp932Changes(text), changed);
    const uint16_t theirs = oracle->Code[c];
    if (theirs == 0xFFFF) {
      ASSERT_EQ(ours, "?") << std::hex << "U+" << c;
      ASSERT_EQ(changed, 1u) << std::hex << "U+" << c;
      continue;
    }
    if (theirs >= 0xED40 && theirs <= 0xEEFC) {
      ++necSelected;
      ASSERT_EQ(ours.size(), 2u);
      const int code = Byte(ours[0]) << 8 | Byte(ours[1]);
      ASSERT_TRUE(code >= 0xFA40 && code <= 0xFC4B) << std::hex << "U+" << c << " as " << code;
      ASSERT_EQ(OracleRead(*oracle, ours), text) << std::hex << "U+" << c;
    } else {
      ASSERT_EQ(ours, CodeBytes(theirs)) << std::hex << "U+" << c;
    }
    ASSERT_EQ(changed, OracleRead(*oracle, ours) == text ? 0u : 1u) << std::hex << "U+" << c;
  }
  EXPECT_GT(necSelected, 300);  // the rule above was exercised
}

TEST(Cp932Test, ControlBytesAndSubstitutes) {
  // 0x00-0x7F are ASCII both ways, 0x1A, 0x1C and 0x7F included.
  std::string ascii;
  std::u16string asciiText;
  for (int b = 0; b < 0x80; ++b) {
    ascii += char(b);
    asciiText += char16_t(b);
  }
  EXPECT_EQ(DecodeCp932(ascii), asciiText);
  std::string written;
  EXPECT_EQ(AppendCp932(asciiText, written), 0u);
  EXPECT_EQ(written, ascii);
  // A lone lead byte before a line break: the break survives.
  EXPECT_EQ(DecodeCp932("a\x81\r\nb"), u"a\uFFFD\r\nb");
  // Characters without a form: each one "?", a surrogate pair or a lone
  // surrogate one "?", default-ignorable ones not dropped.
  written.clear();
  EXPECT_EQ(AppendCp932(u"\u00E9|\U0001F600|\xD800|\u200B|\uFEFF|\u00A5", written), 6u);
  EXPECT_EQ(written, "?|?|?|?|?|?");
  // Windows' neighbours for JIS forms are written but counted as changes.
  written.clear();
  EXPECT_EQ(AppendCp932(u"\u301C\u2212\uFF5E", written), 2u);
  EXPECT_EQ(written, "\x81\x60\x81\x7C\x81\x60");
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
      {"\x82\xA0", u"あ"},
      // Without a mark: UTF-8 whenever it is valid UTF-8 beyond ASCII, even
      // where the same bytes are also valid code page 932.
      {"\xE3\x82\x8A\xE3\x82\x93\xE3\x81\x94\t1\n", u"りんご\t1\n"},
      {"\xE3\x81\x82", u"あ"},
      {"\xE3\x81\x82\xE3\x81\x82", u"ああ"},  // also code page 932 "縺ゅ≠"
      {"\xE6\x9D\xB1\xE4\xBA\xAC\r\n\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF\r\n\xE7\x8C\xAB\r\n",
       u"東京\r\nこんにちは\r\n猫\r\n"},  // also code page 932
      {"abc\xC3\xA9", u"abc\u00E9"},
      {"\x82\xA0\xE3\x81\x82", DecodeCp932("\x82\xA0\xE3\x81\x82")},  // not UTF-8
      {"plain", u"plain"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(DecodeText(c.bytes), c.text);
  }
}

}  // namespace
}  // namespace text
