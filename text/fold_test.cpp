#include "text/fold.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/testing/run_command.h"
#include "core/testing/temp_dir.h"
#include "core/utf8.h"

namespace text {
namespace {

// Every character of the blocks where width, case and kana differ (Latin,
// Greek, Cyrillic, the compatibility ligatures, kana, the CJK compatibility
// squares, the half- and full-width forms, the enclosed numbers), one to a
// line, and words written several ways; folded here and by python3's
// unicodedata NFKC, str.casefold and a katakana table.
TEST(KanaWidthFold, MatchesPythonsNfkcCasefoldAndKanaTable) {
  if (!core::testing::HavePythonModules("unicodedata")) GTEST_SKIP() << "no python3";
  std::vector<std::u16string> texts = {
      u"ｶﾞｷﾞｸﾞ", u"ガギグ", u"がぎぐ", u"ﾊﾟﾝ", u"ＡＢＣ", u"abc", u"Straße", u"ﬁle",
      u"①②", u"㌔", u"ヴァイオリン", u"ヽヾゝゞ", u"ヷヸヹヺー", u"ΣΟΦΊΑ ς", u"Ǆ ǅ ǆ",
      u"東京タワー", u"ｻｰﾊﾞｰ", u"", u"İstanbul",
  };
  const std::pair<char16_t, char16_t> blocks[] = {
      {0x0020, 0x007E}, {0x00A0, 0x024F}, {0x0370, 0x03FF}, {0x0400, 0x04FF}, {0x2150, 0x218F},
      {0x2460, 0x24FF}, {0x3000, 0x30FF}, {0x3200, 0x33FF}, {0xFB00, 0xFB06}, {0xFF01, 0xFFEE},
  };
  for (const auto& [first, last] : blocks)
    for (char16_t c = first; c <= last; ++c)
      if (c != 0x0085) texts.push_back(std::u16string(1, c));

  core::testing::TTempDir temp;
  const std::string input = (temp.Root() / "texts.txt").string();
  {
    std::ofstream out(input, std::ios::binary);
    for (const std::u16string& text : texts) out << core::ToUtf8(text) << '\n';
  }
  const std::string folded = core::testing::RunCommand(
      "/usr/bin/python3 '" VARNEL_SOURCE_DIR "/text/testing/same_text_reference.py' fold "
      "kana-width <'" + input + "'");
  std::vector<std::string> expected;
  for (size_t begin = 0, end; (end = folded.find('\n', begin)) != std::string::npos;
       begin = end + 1)
    expected.push_back(folded.substr(begin, end - begin));
  ASSERT_EQ(expected.size(), texts.size());
  int differences = 0;
  for (size_t k = 0; k < texts.size(); ++k) {
    const std::string ours = core::ToUtf8(KanaWidthFold(texts[k]));
    if (ours != expected[k] && ++differences <= 20)
      ADD_FAILURE() << "U+" << std::hex << int(texts[k].empty() ? 0 : texts[k][0]) << " "
                    << core::ToUtf8(texts[k]) << ": ours " << ours << ", python " << expected[k];
  }
  EXPECT_EQ(differences, 0);
}

}  // namespace
}  // namespace text
