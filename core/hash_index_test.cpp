#include "core/hash_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <set>
#include <string>
#include <vector>

#include "core/cell_compare.h"
#include "core/grid.h"
#include "core/keyed_hash.h"
#include "core/row_sort.h"
#include "core/testing/hash_flood.h"

namespace core {
namespace {

// Texts crafted to share the low 12 bits of the sort's former fixed hash are
// spread by the keyed one as random texts are.
TEST(KeyedHashTest, SpreadsTextsCraftedForTheFixedHash) {
  const std::vector<std::u16string> flood = testing::FixedHashFlood(400, 12, testing::FixedTextHash);
  std::set<uint32_t> fixedSlots, textSlots, byteSlots;
  for (const std::u16string& text : flood) {
    fixedSlots.insert(testing::FixedTextHash(text) & 0xFFF);
    textSlots.insert(HashText(text, false) & 0xFFF);
    textSlots.insert(HashText(text, true) & 0xFFF);
    byteSlots.insert(HashBytesKeyed(reinterpret_cast<const uint8_t*>(text.data()),
                                    2 * text.size()) &
                     0xFFF);
  }
  EXPECT_EQ(fixedSlots.size(), 1u);
  // 400 random values fall into about 381 of 4096 slots.
  EXPECT_GT(textSlots.size(), 340u);
  EXPECT_GT(byteSlots.size(), 340u);
  // Texts equal with a-z read as A-Z hash alike when folded, and only then.
  EXPECT_EQ(HashText(u"abc\u3042", true), HashText(u"ABC\u3042", true));
  EXPECT_NE(HashText(u"abc\u3042", false), HashText(u"ABC\u3042", false));
}

// Integers ordered by value, every lookup counted.
struct TIntOrder {
  static bool Less(int a, int b) { return a < b; }
  static bool Equal(int a, int b) { return a == b; }
};

// Whatever the hashes, every item is found, nothing else is, and each
// lookup costs at most the probe bound and a tree's comparisons: n items
// that all share one hash cost O(n log n), not n²/2.
TEST(HashIndexTest, FindsEveryItemAtBoundedCostWhateverTheHashes) {
  constexpr int N = 20000;
  const struct {
    const char* name;
    uint64_t (*hash)(int);
  } cases[] = {
      {"one hash for all", [](int) -> uint64_t { return 42; }},
      {"two hashes", [](int k) -> uint64_t { return k % 2; }},
      {"one run of slots", [](int k) -> uint64_t { return uint64_t(k % 8) << 1; }},
      {"keyed", [](int k) { return HashBytesKeyed(reinterpret_cast<const uint8_t*>(&k), sizeof k); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    THashIndex<int, TIntOrder> index;
    for (int k = 0; k < N; ++k) {
      ASSERT_EQ(index.Find(c.hash(k), k), nullptr) << k;
      index.Insert(c.hash(k), k);
    }
    for (int k = 0; k < N; ++k) {
      const int* found = index.Find(c.hash(k), k);
      ASSERT_TRUE(found && *found == k) << k;
    }
    EXPECT_EQ(index.Find(c.hash(N), N), nullptr);
    EXPECT_EQ(index.Size(), static_cast<size_t>(N));
    const uint64_t perLookup = THashIndex<int, TIntOrder>::MaxProbes + 2 * std::bit_width(unsigned(N));
    EXPECT_LE(index.Work(), 3 * (N + 1) * perLookup);  // far below N * N / 2
  }
}

// The sort's ranking on a column crafted for the fixed hash, with repeats
// and a-z/A-Z variants, orders the texts as a plain comparison sort does.
TEST(HashIndexTest, SortOfCraftedColumnMatchesComparisonSort) {
  std::vector<std::u16string> texts = testing::FixedHashFlood(300, 10, testing::FixedTextHash);
  for (size_t k = 0; k < 100; ++k) texts.push_back(texts[k * 3]);
  for (const std::u16string t : {u"abc", u"ABC", u"Abc", u"abd", u"ab"}) texts.push_back(t);
  for (const bool ignoreCase : {false, true}) {
    SCOPED_TRACE(ignoreCase ? "no case" : "ordinal");
    Grid grid(2, static_cast<int>(texts.size()) + 1);
    for (size_t r = 0; r < texts.size(); ++r) grid.SetCell(1, static_cast<int>(r) + 1, texts[r]);
    grid.SortSettings.IgnoreCase = ignoreCase;
    Sort(grid, 1, TSortDirection::Ascending);
    std::vector<std::u16string> expected = texts;
    std::stable_sort(expected.begin(), expected.end(), [&](const auto& a, const auto& b) {
      return ignoreCase ? CompareText(a, b) < 0 : a < b;
    });
    for (size_t r = 0; r < texts.size(); ++r) {
      const std::u16string got(grid.Cell(1, static_cast<int>(r) + 1));
      if (ignoreCase)
        EXPECT_EQ(CompareText(got, expected[r]), 0) << r;
      else
        EXPECT_EQ(got, expected[r]) << r;
    }
  }
}

}  // namespace
}  // namespace core
