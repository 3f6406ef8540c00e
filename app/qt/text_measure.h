// Widths of cell texts in one font, fast enough to size the columns of a
// million-row grid. Texts made only of characters that need no shaping
// (Latin, kana, CJK ideographs, full-width forms) are measured as the sum of
// their characters' advances, kept in a table; other texts are shaped in full.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QStringView>
#include <vector>

namespace app {

class TTextMeasure {
 public:
  explicit TTextMeasure(const QFont& font);

  // Width in pixels of the widest line of `text`; CR, LF and CR LF break lines.
  int Width(QStringView text);

 private:
  qreal LineWidth(QStringView line);

  QFontMetricsF metrics_;
  std::vector<float> advances_;  // by UTF-16 code unit; negative: not measured yet
};

}  // namespace app
