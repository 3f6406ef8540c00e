/*
 * Tests FromUtf8 together with text::ToUtf8. Valid text round-trips, including an embedded NUL and
 * a non-BMP character. Lone surrogates encode as U+FFFD, and each malformed byte decodes to one
 * U+FFFD.
 */
#include "app/utf8.h"

#include <gtest/gtest.h>

#include "text/encoding.h"

namespace app {
namespace {

TEST(Utf8, ValidTextRoundTrips) {
  for (std::u16string text :
       {std::u16string(u""), std::u16string(u"abc"), std::u16string(u"日本語 ß"),
        std::u16string(u"\U0001F600\u00A0\uFFFF"), std::u16string(u"\0x", 2)})
    EXPECT_EQ(FromUtf8(text::ToUtf8(text)), text);
}

TEST(Utf8, LoneSurrogatesBecomeReplacementCharacters) {
  // "\xEF\xBF\xBD" is the UTF-8 form of U+FFFD.
  EXPECT_EQ(text::ToUtf8(u"a\xD800"), "a\xEF\xBF\xBD");
  EXPECT_EQ(text::ToUtf8(u"\xDC00\xD800x"), "\xEF\xBF\xBD\xEF\xBF\xBDx");
}

TEST(Utf8, MalformedBytesBecomeOneReplacementEach) {
  const std::pair<std::string, std::u16string> cases[] = {
      {"\x80", u"\uFFFD"},
      {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // overlong
      {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},            // overlong
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
      {"\xE6\x97", u"\uFFFD\uFFFD"},                      // cut short
      {"a\xE6\x97"
       "b",
       u"a\uFFFD\uFFFDb"},
  };
  // On a failure, the message shows the input's byte count.
  for (const auto& [bytes, text] : cases) EXPECT_EQ(FromUtf8(bytes), text) << bytes.size();
}

}  // namespace
}  // namespace app
