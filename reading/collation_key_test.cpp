#include "reading/collation_key.h"

#include <gtest/gtest.h>
#include <unicode/coll.h>
#include <unicode/unistr.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/utf8.h"

namespace reading {
namespace {

std::string Show(std::u16string_view text) {
  return core::ToUtf8(text);
}

// Each list is in order, each text strictly before the next: the kana rules
// of JIS X 4061, level by level, written down from the rules themselves.
TEST(CollationKey, OrdersByEachLevelInTurn) {
  const std::vector<std::vector<std::u16string>> chains = {
      // Level 1: the syllabary, ゐ and ゑ in their old places, ん last; a
      // proper prefix first.
      {u"あ", u"ああ", u"い", u"う", u"お", u"か", u"さ", u"ん"},
      {u"わ", u"ゐ", u"ゑ", u"を", u"ん"},
      // Voicing, size and script are ignored while level 1 differs.
      {u"かく", u"がけ", u"かこ"},
      {u"きやく", u"きゆ"},
      {u"カア", u"かい"},
      // The long vowel mark reads as the vowel before it.
      {u"こうひい", u"こおひい", u"こーひー"},
      {u"ああく", u"あーく", u"ああけ"},
      {u"ん", u"んー", u"んんあ"},
      // Level 2: plain, voiced, semi-voiced.
      {u"かく", u"かぐ", u"がく"},
      {u"は", u"ば", u"ぱ", u"はあ"},
      {u"う", u"ウ", u"ゔ", u"ヴ"},
      // Level 2 is settled over the whole text before level 3.
      {u"かっ", u"かつ", u"がっ", u"がつ"},
      // Level 3: small before normal.
      {u"きゃく", u"きやく"},
      {u"っ", u"つ"},
      {u"ぁ", u"あ"},
      // Level 4: written out, long vowel mark, iteration mark.
      {u"ああ", u"あー", u"あゝ"},
      {u"いすず", u"いすゞ"},
      {u"アア", u"あー"},  // level 4 before the script
      // Level 5: hiragana before katakana.
      {u"あ", u"ア"},
      {u"かな", u"かナ", u"カな", u"カナ"},
      {u"らーめん", u"ラーメン"},
      // Groups: symbols (space first), digits, Latin letters, other
      // alphabets, kana, then kanji left unread.
      {u" ", u"!", u"-", u"0", u"9", u"a", u"Z", u"α", u"あ", u"ア", u"ん", u"亜", u"漢"},
      {u"10", u"2", u"A1", u"AB", u"b"},
  };
  for (const auto& chain : chains)
    for (size_t k = 1; k < chain.size(); ++k)
      EXPECT_LT(CollationKey(chain[k - 1]), CollationKey(chain[k]))
          << Show(chain[k - 1]) << " before " << Show(chain[k]);
}

// Forms the order does not tell apart: width, case, how a voicing mark is
// written. They tie at every level.
TEST(CollationKey, WidthCaseAndSeparateMarksTie) {
  const std::vector<std::vector<std::u16string>> groups = {
      {u"カ", u"ｶ"},
      {u"ガ", u"ｶﾞ", u"カ\u3099", u"カ゛"},
      {u"パ", u"ﾊﾟ", u"ハ\u309A"},
      {u"が", u"か\u3099", u"か゛"},
      {u"ラーメン", u"ﾗｰﾒﾝ"},
      {u"ABC", u"abc", u"ＡＢＣ", u"ａｂｃ"},
      {u"1 2", u"１\u3000２"},
      {u"ヲ", u"ｦ"},
  };
  for (const auto& group : groups)
    for (size_t k = 1; k < group.size(); ++k)
      EXPECT_EQ(CollationKey(group[0]), CollationKey(group[k]))
          << Show(group[0]) << " and " << Show(group[k]);
}

// An independent check of the kana levels: ICU's Japanese collation (CLDR's
// tailoring of the same standard) at quaternary strength orders random words
// of every hiragana and katakana letter (voiced, semi-voiced, small, ゐゑ,
// ヷ-ヺ) exactly as the keys do. (The two part ways only over marks that
// repeat or lengthen a kana, and width, which ICU weighs and we leave to the
// final tie-break.)
TEST(CollationKey, KanaOrderAgreesWithIcusJapaneseCollation) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> icu(icu::Collator::createInstance(icu::Locale("ja"), status));
  ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);
  icu->setStrength(icu::Collator::QUATERNARY);
  std::u16string kana = u"ヷヸヹヺ";
  for (char16_t c = 0x3041; c <= 0x3096; ++c) kana += {c, char16_t(c + 0x60)};
  std::mt19937 random(4061);
  auto word = [&] {
    std::u16string w(1 + random() % 4, u' ');
    for (char16_t& c : w) c = kana[random() % kana.size()];
    return w;
  };
  auto unicode = [](const std::u16string& s) {
    return icu::UnicodeString(reinterpret_cast<const UChar*>(s.data()),
                              static_cast<int32_t>(s.size()));
  };
  for (int k = 0; k < 20000; ++k) {
    const std::u16string a = word(), b = word();
    const int ours = CollationKey(a).compare(CollationKey(b));
    ASSERT_EQ((ours > 0) - (ours < 0), icu->compare(unicode(a), unicode(b)))
        << Show(a) << " against " << Show(b);
  }
}

// Marks with nothing to act on read as symbols, and any text gets a key.
TEST(CollationKey, MarksWithoutAKanaAreSymbols) {
  EXPECT_LT(CollationKey(u"ー"), CollationKey(u"あ"));
  EXPECT_LT(CollationKey(u"ゝ"), CollationKey(u"あ"));
  EXPECT_LT(CollationKey(u"a\u3099"), CollationKey(u"あ"));
  EXPECT_LT(CollationKey(u"1ー"), CollationKey(u"1あ"));
  EXPECT_EQ(CollationKey(u""), std::string(4, '\0'));
  EXPECT_LT(CollationKey(u""), CollationKey(u" "));
  EXPECT_FALSE(CollationKey(u"\xD800\U0001F600\uFFFF").empty());
}

}  // namespace
}  // namespace reading
