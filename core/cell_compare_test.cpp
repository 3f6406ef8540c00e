#include "core/cell_compare.h"

#include <gtest/gtest.h>

#include <string>

namespace core {
namespace {

TEST(CompareCellTexts, EmptyCellsGoLastWhateverTheFlags) {
  for (int bits = 0; bits < 16; ++bits) {
    const TSortFlags flags{uint8_t(bits & 1), uint8_t(bits >> 1 & 1), uint8_t(bits >> 2 & 1),
                           uint8_t(bits >> 3 & 1)};
    EXPECT_EQ(CompareCellTexts(u"", u"", flags), 0);
    EXPECT_EQ(CompareCellTexts(u"a", u"", flags), -1);
    EXPECT_EQ(CompareCellTexts(u"", u"a", flags), 1);
    EXPECT_EQ(CompareCellTexts(u" ", u"", flags), -1);  // blanks are not empty
  }
}

TEST(CompareCellTexts, Cases) {
  struct Case {
    TSortFlags flags;  // word, len, many, asc
    std::u16string str1, str2;
    int res;
  };
  const TSortFlags words{1, 1, 1, 1}, fewWords{1, 1, 0, 1}, chars{0, 1, 1, 1}, fewChars{0, 1, 0, 1},
      text{0, 0, 1, 1}, textDesc{0, 0, 1, 0};
  const Case cases[] = {
      {words, u"a b", u"c", -1},
      {fewWords, u"a b", u"c", 1},
      {words, u"   ", u"a", 1},        // 0 words after 1 word
      {words, u"a b", u"a a", 1},      // equal counts: text decides
      {words, u"abc de", u"a b", -1},  // equal words: more characters first
      {fewWords, u"abc de", u"a b", 1},
      {{2, 0, 1, 1}, u"c d", u"b", 1},  // a flag is set only when it is 1
      {chars, u"abc", u"ab", -1},
      {fewChars, u"abc", u"ab", 1},
      {chars, u"\U0001F600", u"ab", 1},  // two units each: the text decides
      {text, u"abc", u"ABC", 0},
      {text, u"a_", u"aZ", 1},
      {text, u"[", u"z", 1},
      {text, u"A", u"\uFF21", -1},           // full-width letters keep their values
      {text, u"\uFF41", u"\uFF21", 1},       // and are not upper-cased
      {text, u"\u3042", u"\u30A2", -1},      // hiragana before katakana
      {text, u"\u30A2", u"\u6F22", -1},      // katakana before ideographs
      {text, u"\U0001F600", u"\uFF21", -1},  // surrogates sort before U+E000..U+FFFF
      {text, u"ab", u"abc", -1},
      {text, u"\u00E9", u"\u00C9", 1},  // accented letters are not mapped
      {textDesc, u"a", u"B", 1},
      {textDesc, u"abc", u"ABC", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareCellTexts(c.str1, c.str2, c.flags), c.res)
        << std::string(c.str1.begin(), c.str1.end()) << " / "
        << std::string(c.str2.begin(), c.str2.end());
    EXPECT_EQ(CompareCellTexts(c.str2, c.str1, c.flags), -c.res);
  }
}

}  // namespace
}  // namespace core
