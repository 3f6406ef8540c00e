/*
 * Checks that ParsePanelText turns each exact image tag into a picture run and keeps everything
 * else as literal text, and that FirstImageIndex returns the first picture. Runs are compared with
 * TPanelRun's defaulted equality; Img and Txt build the expected runs.
 */
#include "app/qt/panel_text.h"

#include <gtest/gtest.h>

namespace app {

// gtest finds this printer by argument-dependent lookup, so it must sit in namespace app beside
// TPanelRun; a failure then shows runs as img N or quoted text.
void PrintTo(const TPanelRun& run, std::ostream* os) {
  if (run.ImageIndex >= 0)
    *os << "img " << run.ImageIndex;
  else
    *os << '"' << run.Text.toStdString() << '"';
}

namespace {

TPanelRun Img(int index) {
  return {index, {}};
}
TPanelRun Txt(const char16_t* text) {
  return {-1, QString::fromUtf16(text)};
}

struct TCase {
  const char16_t* Text;
  std::vector<TPanelRun> Runs;
};

TEST(ParsePanelText, SplitsImageTagsFromLiteralText) {
  // In the "<<" case the tag test fails at the first '<', the search resumes one character later,
  // and that lone '<' stays text before the picture.
  const TCase cases[] = {
      {u"", {}},
      {u"TAB", {Txt(u"TAB")}},
      {u"<img src=\"idx:0\"> 開く...", {Img(0), Txt(u" 開く...")}},
      {u"<img src=\"idx:8\">...", {Img(8), Txt(u"...")}},
      {u"a<img src=\"idx:5\">b<img src=\"idx:16\">", {Txt(u"a"), Img(5), Txt(u"b"), Img(16)}},
      {u"<<img src=\"idx:3\">", {Txt(u"<"), Img(3)}},
      // Anything but the exact tag is drawn as it stands.
      {u"<b>bold</b> &amp;", {Txt(u"<b>bold</b> &amp;")}},
      {u"<img src=\"idx:\">", {Txt(u"<img src=\"idx:\">")}},
      {u"<img src='idx:1'>", {Txt(u"<img src='idx:1'>")}},
      {u"<img src=\"idx:1\"", {Txt(u"<img src=\"idx:1\"")}},
      {u"<img src=\"idx:-1\">", {Txt(u"<img src=\"idx:-1\">")}},
      {u"<img src=\"idx:99999999999\">", {Txt(u"<img src=\"idx:99999999999\">")}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.Text).toStdString());
    EXPECT_EQ(ParsePanelText(c.Text), c.Runs);
  }
}

TEST(ParsePanelText, FirstImageIndex) {
  EXPECT_EQ(FirstImageIndex(ParsePanelText(u"x<img src=\"idx:6\"><img src=\"idx:2\">")), 6);
  EXPECT_EQ(FirstImageIndex(ParsePanelText(u"多順")), -1);
}

}  // namespace
}  // namespace app
