#include "app/qt/text_measure.h"

#include <cmath>

namespace app {

namespace {

// Characters whose advances add up to the width of a text made of them:
// no contextual shapes, no combining, no tab stops.
bool NeedsNoShaping(char16_t c) {
  return (c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0x24F) || (c >= 0x3000 && c <= 0x30FF) ||
         (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xFF00 && c <= 0xFFEF);
}

}  // namespace

TTextMeasure::TTextMeasure(const QFont& font) : metrics_(font), advances_(0x10000, -1.0f) {}

int TTextMeasure::Width(QStringView text) {
  qreal widest = 0;
  qsizetype start = 0;
  for (qsizetype i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != u'\n' && text[i] != u'\r') continue;
    widest = std::max(widest, LineWidth(text.mid(start, i - start)));
    start = i + 1;
  }
  return static_cast<int>(std::ceil(widest));
}

qreal TTextMeasure::LineWidth(QStringView line) {
  qreal width = 0;
  for (QChar c : line) {
    const char16_t unit = c.unicode();
    if (!NeedsNoShaping(unit)) return metrics_.horizontalAdvance(line.toString());
    float& advance = advances_[unit];
    if (advance < 0) advance = static_cast<float>(metrics_.horizontalAdvance(c));
    width += advance;
  }
  return width;
}

}  // namespace app
