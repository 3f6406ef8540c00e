#include "core/word_count.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/string_list.h"

namespace core {
namespace {

TEST(CountWords, Cases) {
  struct Case {
    std::u16string text;
    int words;
  };
  const Case cases[] = {
      {u"", 0},
      {u"a b", 2},
      {u"a\u3000b", 2},
      {u"\u3000a\u3000", 1},
      {u"   ", 0},
      {u"\u3000\u3000", 0},
      {u"a\tb", 2},
      {u"a\r\nb", 2},
      {u"a,b", 1},
      {u"日本語のテキスト", 1},
      {u"He said \"hello world\"", 3},
      {u"\"a b\" c", 2},
      {u"\"ab\"cd", 2},
      {u"ab\"cd ef\"", 2},
      {u"\"\"", 1},
      {u"\"\"\"\"", 1},  // one quoted quote
      {u"\"a b", 1},     // unclosed: runs to the end
      {u"\"a\" \"", 2},  // the second quote opens an empty unclosed word
      {u"\"a\"\"b\" c", 2},
      {u"a \u0301", 1},                   // a mark after a separator joins the separator run
      {u"a \u0301b", 2},                  // ... and does not swallow the word after it
      {u"a \xDC00\u0301 b", 2},           // a stray low surrogate rides on the separator too
      {u"a \U0001F600", 2},               // a high surrogate starts a word
      {u"a\u3000\u0301b", 2},             // the ideographic space is a separator like any other
      {u"\"a\"\u0301", 2},                // after a closing quote a mark starts the next word
      {std::u16string(u"\0abc", 4), 1},   // trimming removes a leading NUL
      {std::u16string(u"a\0b c", 5), 1},  // the text ends at its first NUL
      {std::u16string(u" \0 a b", 6), 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CountWords(c.text), c.words) << std::string(c.text.begin(), c.text.end());
}

TEST(CountChars, CodeUnitsAsStored) {
  EXPECT_EQ(CountChars(u"abc"), 3);
  EXPECT_EQ(CountChars(u"日本"), 2);
  EXPECT_EQ(CountChars(u"\U0001F600"), 2);
  EXPECT_EQ(CountChars(u"a\r\nb"), 4);
  EXPECT_EQ(CountChars(u"\u3000 "), 2);
}

TEST(StringList, HoldsTheWordsOfTheLastText) {
  struct Case {
    std::u16string text;
    std::vector<std::u16string> words;
  };
  const Case cases[] = {
      {u"  He said \"hello world\"  ", {u"He", u"said", u"hello world"}},
      {u"\"a\"\"b\" c", {u"a\"b", u"c"}},
      {u"\"a \"\"b", {u"a \"b"}},
      {u"ab\"cd ef\"", {u"ab\"cd", u"ef\""}},
      {u"\"\"x", {u"", u"x"}},
      {u"a\u3000b", {u"a\u3000b"}},  // the list itself knows only blanks; CountWords maps U+3000
      {u"", {}},
  };
  TStringList list;
  for (const Case& c : cases) {
    list.SetDelimitedText(c.text);
    ASSERT_EQ(list.Count(), static_cast<int>(c.words.size()));
    for (int k = 0; k < list.Count(); ++k) EXPECT_EQ(list[k], c.words[k]);
  }
}

}  // namespace
}  // namespace core
