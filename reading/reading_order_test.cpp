#include "reading/reading_order.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/utf8.h"
#include "reading/collation_key.h"

namespace reading {
namespace {

class ReadingOrderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    try {
      order.Analyser();
    } catch (const EReadingUnavailable& e) {
      GTEST_SKIP() << "no reading dictionary: " << e.what();
    }
  }
  // Keys for rows 1 .. n of column 1.
  core::TCollationKeys KeysOf(const core::Grid& grid) {
    std::vector<uint32_t> rows;
    for (int r = 1; r < grid.RowCount(); ++r) rows.push_back(static_cast<uint32_t>(r));
    core::TCollationKeys keys;
    order.Keys(grid, 1, rows, keys);
    return keys;
  }
  TReadingOrder order;
};

// A cell's key is its stored reading's where it has one, else the reading a
// person writes for it; the written text decides the script level.
TEST_F(ReadingOrderTest, StoredReadingsWinAndTheRestIsAnalysed) {
  struct Case {
    std::u16string Text, Stored, Reading;
  } cases[] = {
      {u"東京", u"", u"とうきょう"},       {u"東京", u"ひがしきょう", u"ひがしきょう"},
      {u"大阪城", u"", u"おおさかじょう"}, {u"カード", u"", u"カード"},
      {u"apple", u"", u"apple"},           {u"漢字with", u"カンジwith", u"カンジwith"},
  };
  core::Grid grid(2, static_cast<int>(std::size(cases)) + 1);
  for (size_t k = 0; k < std::size(cases); ++k) {
    grid.SetCell(1, static_cast<int>(k) + 1, cases[k].Text);
    grid.SetStoredReading(1, static_cast<int>(k) + 1, cases[k].Stored);
  }
  const core::TCollationKeys keys = KeysOf(grid);
  ASSERT_EQ(keys.Count(), std::size(cases));
  for (size_t k = 0; k < std::size(cases); ++k) {
    EXPECT_EQ(keys.Key(k), CollationKey(cases[k].Reading, cases[k].Text))
        << core::ToUtf8(cases[k].Text);
    EXPECT_EQ(order.CellReading(grid, 1, static_cast<int>(k) + 1), cases[k].Reading);
  }
}

// Enough texts for two threads, asked twice (the second time from the
// cache), give each text the key of its reading read alone.
TEST_F(ReadingOrderTest, KeysOnTwoCoresAndFromTheCacheMatchOneByOne) {
  const std::u16string words[] = {u"東京",   u"会議",   u"資料", u"ラーメン", u"apple",
                                  u"春の風", u"明日",   u"ｶﾀｶﾅ", u"駅前",     u"天気",
                                  u"新しい", u"お願い", u"週末"};
  const int n = static_cast<int>(std::size(words));
  core::Grid grid(2, n * n * n + 1);
  for (int k = 0; k < n * n * n; ++k)
    grid.SetCell(1, k + 1, words[k % n] + u" " + words[k / n % n] + words[k / n / n]);
  ASSERT_GE(grid.RowCount(), 2000);  // two threads
  std::vector<std::string> expected;
  const TAnalyser& analyser = order.Analyser();
  for (int r = 1; r < grid.RowCount(); ++r)
    expected.push_back(CollationKey(analyser.Reading(grid.Cell(1, r)), grid.Cell(1, r)));
  for (int pass = 0; pass < 2; ++pass) {
    const core::TCollationKeys keys = KeysOf(grid);
    ASSERT_EQ(keys.Count(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k)
      ASSERT_EQ(keys.Key(k), expected[k]) << pass << " " << k;
  }
}

// The cache finds every text it was given, through its growth, and no other,
// as a plain map does.
TEST(KeyCache, FindsWhatWasAddedAndNothingElse) {
  TKeyCache cache;
  std::map<std::u16string, std::string> plain;
  for (int k = 0; k < 5000; ++k) {
    const std::u16string text = u"語" + std::u16string(k % 7, u'x') + char16_t(u'0' + k / 7 % 10) +
                                char16_t(0x3041 + k / 70);
    ASSERT_FALSE(cache.Find(text)) << k;
    const std::string key = std::to_string(k * 31);
    EXPECT_EQ(cache.Add(text, key), static_cast<uint32_t>(k));
    plain.emplace(text, key);
  }
  for (const auto& [text, key] : plain) {
    const std::optional<uint32_t> entry = cache.Find(text);
    ASSERT_TRUE(entry);
    EXPECT_EQ(cache.Key(*entry), key);
  }
  EXPECT_FALSE(cache.Find(u""));
  EXPECT_FALSE(cache.Find(u"語x"));
}

TEST(ReadingOrder, WithoutTheDictionaryKeysAreRefused) {
  TReadingOrder order("/nonexistent/dictionary");
  core::Grid grid(2, 2);
  core::TCollationKeys keys;
  const uint32_t rows[] = {1};
  EXPECT_THROW(order.Keys(grid, 1, rows, keys), EReadingUnavailable);
  EXPECT_THROW(order.Analyser(), EReadingUnavailable);  // and again on the next call
}

}  // namespace
}  // namespace reading
