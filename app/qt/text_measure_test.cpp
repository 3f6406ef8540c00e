/*
 * Checks TTextMeasure against Qt's full shaping. The tests cover kerned pairs, CJK and half-width
 * forms, and texts that fall back to shaping: emoji, Arabic and combining accents. They also check
 * that line breaks split a text into lines and that the widest line decides the width.
 */
#include "app/qt/text_measure.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>

#include "app/qt/testing/qt_application.h"

namespace app {
namespace {

TEST(TextMeasureTest, NeverNarrowerThanTheShapedTextAndCloseToIt) {
  testing::EnsureQtApplication();
  for (bool bold : {false, true}) {
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK JP")});
    font.setPixelSize(11);
    font.setBold(bold);
    TTextMeasure measure(font);
    const QFontMetricsF metrics(font);
    for (const char* utf8 :
         {"AVAVAV Wolf office", "東京タワー", "ｱｲｳ ＡＢＣ", "1000000", "日本語 の 文 を 並べ替える",
          "mixed 漢字 and ascii", "🍣 寿司", "مرحبا", "e\u0301te\u0301"}) {
      const QString text = QString::fromUtf8(utf8);
      const qreal shaped = metrics.horizontalAdvance(text);
      const int width = measure.Width(text);
      // Width rounds up, so the floor of the shaped width is the lowest it may give. The upper
      // bound allows 10% plus 2 pixels for unkerned advances.
      EXPECT_GE(width, std::floor(shaped)) << utf8;
      EXPECT_LE(width, shaped * 1.1 + 2) << utf8;
    }
  }
}

TEST(TextMeasureTest, MeasuresTheWidestLine) {
  testing::EnsureQtApplication();
  QFont font;
  font.setPixelSize(11);
  TTextMeasure measure(font);
  const int wide = measure.Width(u"a much longer line");
  // CR LF and a lone CR both break lines here, so only the long middle line counts.
  EXPECT_EQ(measure.Width(u"short\r\na much longer line\rx"), wide);
  EXPECT_EQ(measure.Width(u"a much longer line\nshort"), wide);
  EXPECT_EQ(measure.Width(u""), 0);
}

}  // namespace
}  // namespace app
