#include "reading/analyser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "core/utf8.h"
#include "reading/collation_key.h"

namespace reading {
namespace {

// Common words with the readings a person wrote down for them, in the order a
// Japanese dictionary lists them: place names, everyday nouns, words of kana
// and kanji, loan words with the long vowel mark.
struct TWord {
  std::u16string Text, Reading;
};
const std::vector<TWord>& CommonWords() {
  static const std::vector<TWord> words = {
      {u"青森", u"あおもり"},
      {u"赤", u"あか"},
      {u"秋田", u"あきた"},
      {u"朝日", u"あさひ"},
      {u"新しい", u"あたらしい"},
      {u"石川", u"いしかわ"},
      {u"犬", u"いぬ"},
      {u"上野", u"うえの"},
      {u"駅", u"えき"},
      {u"大阪", u"おおさか"},
      {u"岡山", u"おかやま"},
      {u"お茶", u"おちゃ"},
      {u"カード", u"カード"},
      {u"会社", u"かいしゃ"},
      {u"学校", u"がっこう"},
      {u"黄色", u"きいろ"},
      {u"京都", u"きょうと"},
      {u"コーヒー", u"コーヒー"},
      {u"札幌", u"さっぽろ"},
      {u"新聞", u"しんぶん"},
      {u"スーパー", u"スーパー"},
      {u"先生", u"せんせい"},
      {u"高い", u"たかい"},
      {u"食べ物", u"たべもの"},
      {u"東京", u"とうきょう"},
      {u"トマト", u"トマト"},
      {u"名古屋", u"なごや"},
      {u"猫", u"ねこ"},
      {u"飲み物", u"のみもの"},
      {u"橋", u"はし"},
      {u"パン", u"パン"},
      {u"ビール", u"ビール"},
      {u"福岡", u"ふくおか"},
      {u"部屋", u"へや"},
      {u"北海道", u"ほっかいどう"},
      {u"本", u"ほん"},
      {u"窓", u"まど"},
      {u"水", u"みず"},
      {u"村", u"むら"},
      {u"眼鏡", u"めがね"},
      {u"森", u"もり"},
      {u"山", u"やま"},
      {u"夕方", u"ゆうがた"},
      {u"横浜", u"よこはま"},
      {u"ラーメン", u"ラーメン"},
      {u"料理", u"りょうり"},
      {u"冷蔵庫", u"れいぞうこ"},
      {u"ロンドン", u"ロンドン"},
      {u"和歌山", u"わかやま"},
  };
  return words;
}

class AnalyserTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    try {
      analyser_ = new TAnalyser();
    } catch (const EReadingUnavailable& e) {
      error_ = e.what();
    }
  }
  static void TearDownTestSuite() {
    delete analyser_;
    analyser_ = nullptr;
  }
  void SetUp() override {
    // scripts/install-deps installs the dictionary; without it the
    // reading order is off and says so, which DictionaryMissing covers.
    if (!analyser_) GTEST_SKIP() << "no reading dictionary: " << error_;
  }
  static TAnalyser* analyser_;
  static std::string error_;
};
TAnalyser* AnalyserTest::analyser_ = nullptr;
std::string AnalyserTest::error_;

TEST_F(AnalyserTest, ReadsCommonWordsAsWrittenDown) {
  for (const TWord& word : CommonWords())
    EXPECT_EQ(core::ToUtf8(analyser_->Reading(word.Text)), core::ToUtf8(word.Reading));
}

// Sorting the shuffled words by the keys of the analyser's readings gives the
// dictionary's order written down above.
TEST_F(AnalyserTest, SortsCommonWordsInDictionaryOrder) {
  std::vector<std::u16string> texts;
  for (const TWord& word : CommonWords()) texts.push_back(word.Text);
  std::vector<std::u16string> shuffled(texts.rbegin(), texts.rend());
  std::rotate(shuffled.begin(), shuffled.begin() + 17, shuffled.end());
  std::stable_sort(shuffled.begin(), shuffled.end(), [&](const auto& a, const auto& b) {
    return CollationKey(analyser_->Reading(a)) < CollationKey(analyser_->Reading(b));
  });
  EXPECT_EQ(shuffled, texts);
}

// Kanji words are read; kana, Latin letters, digits, symbols, spaces and
// words without a reading stay as written, in their places.
TEST_F(AnalyserTest, ReadsOnlyTheKanjiWords) {
  const TWord cases[] = {
      {u"東京タワー", u"とうきょうタワー"},
      {u"春の風 会議", u"はるのかぜ かいぎ"},
      {u"  東京  ", u"  とうきょう  "},
      {u"apple 100円", u"apple 100えん"},
      {u"ｶﾀｶﾅ 日本語", u"ｶﾀｶﾅ にほんご"},
      {u"一ヶ月", u"いちかげつ"},
      {u"ラーメン", u"ラーメン"},
      {u"東京\r\n大阪", u"とうきょう\r\nおおさか"},
      {u"𠮷野家", u"𠮷のや"},  // an unknown kanji stays itself
      {u"", u""},
  };
  for (const TWord& c : cases)
    EXPECT_EQ(core::ToUtf8(analyser_->Reading(c.Text)), core::ToUtf8(c.Reading))
        << core::ToUtf8(c.Text);
}

// Sessions on two threads share one analyser.
TEST_F(AnalyserTest, TwoThreadsReadAtOnce) {
  std::vector<std::u16string> a(200), b(200);
  auto read = [&](std::vector<std::u16string>& out, const std::u16string& text) {
    TAnalyser::TSession session(*analyser_);
    for (std::u16string& reading : out) session.AppendReading(text, reading);
  };
  std::thread other(read, std::ref(b), u"大阪");
  read(a, u"東京");
  other.join();
  EXPECT_EQ(a, std::vector<std::u16string>(200, u"とうきょう"));
  EXPECT_EQ(b, std::vector<std::u16string>(200, u"おおさか"));
}

TEST(Analyser, DictionaryMissing) {
  try {
    TAnalyser analyser("/nonexistent/dictionary");
    FAIL() << "loaded a dictionary that is not there";
  } catch (const EReadingUnavailable& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent/dictionary"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace reading
