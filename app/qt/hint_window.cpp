/*
 * Paints a tool-tip-style popup: an optional picture at the left, a bold title, and note lines
 * under the title. SetHint stores the texts and picture index and resizes the window to sizeHint,
 * which computes the same layout paintEvent draws. ShowAt places the window at a global point and
 * moves it back inside the screen's available area. The window is shown without being activated
 * and lets mouse events pass through.
 */
#include "app/qt/hint_window.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "app/qt/image_list.h"

namespace app {
namespace {

// Shared by sizeHint and paintEvent, in pixels. The 32-pixel picture slot is reserved even when no
// picture is drawn.
constexpr int kMargin = 8;
constexpr int kPictureSize = 32;
constexpr int kGap = 8;

}  // namespace

THintWindow::THintWindow(QWidget* parent) : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

QFont THintWindow::TitleFont() const {
  QFont bold = font();
  bold.setBold(true);
  return bold;
}

void THintWindow::SetHint(const QString& title, const QStringList& notes, int imageIndex) {
  title_ = title;
  notes_ = notes;
  imageIndex_ = imageIndex;
  resize(sizeHint());
  update();
}

QSize THintWindow::sizeHint() const {
  const QFontMetrics titleMetrics(TitleFont());
  const QFontMetrics noteMetrics(font());
  int textWidth = titleMetrics.horizontalAdvance(title_);
  for (const QString& note : notes_)
    textWidth = qMax(textWidth, noteMetrics.horizontalAdvance(note));
  // The text block is the title, a half margin, then one line per note, and the picture's 32
  // pixels set a minimum. Example: no notes and a 16-pixel title line give a text height of 20, so
  // the total height is 2*8 + 32 = 48.
  const int textHeight = titleMetrics.height() + kMargin / 2 + noteMetrics.height() * notes_.size();
  return {2 * kMargin + kPictureSize + kGap + textWidth,
          2 * kMargin + qMax(kPictureSize, textHeight)};
}

void THintWindow::ShowAt(QPoint globalPos) {
  QRect frame(globalPos, sizeHint());
  if (const QScreen* screen = QGuiApplication::screenAt(globalPos)) {
    const QRect area = screen->availableGeometry();
    if (frame.right() > area.right()) frame.moveRight(area.right());
    // If the hint would run past the bottom, it flips above the point, with its bottom 24 pixels
    // over globalPos. Left and top are clamped last, so they win when the hint is larger than the
    // area.
    if (frame.bottom() > area.bottom()) frame.moveBottom(globalPos.y() - 24);
    if (frame.left() < area.left()) frame.moveLeft(area.left());
    if (frame.top() < area.top()) frame.moveTop(area.top());
  }
  setGeometry(frame);
  show();
}

void THintWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect area = rect();
  QLinearGradient fill(area.topLeft(), area.bottomLeft());
  fill.setColorAt(0, QColor(0xff, 0xff, 0xff));
  fill.setColorAt(1, QColor(0xe4, 0xec, 0xf7));
  painter.fillRect(area, fill);
  painter.setPen(QColor(0x76, 0x76, 0x76));
  painter.drawRect(area.adjusted(0, 0, -1, -1));

  if (imageIndex_ >= 0) {
    // Drawn at twice the screen's ratio, the 16-pixel picture fills 32 pixels sharply.
    const qreal ratio = devicePixelRatioF();
    QPixmap picture = TImageList::Image(imageIndex_, 2 * ratio);
    picture.setDevicePixelRatio(ratio);
    painter.drawPixmap(kMargin, kMargin, picture);
  }

  const int left = kMargin + kPictureSize + kGap;
  painter.setPen(QColor(0x1e, 0x1e, 0x1e));
  painter.setFont(TitleFont());
  const QFontMetrics titleMetrics(painter.font());
  int y = kMargin + titleMetrics.ascent();
  painter.drawText(left, y, title_);
  // Descent plus a half margin matches the title height and gap that sizeHint counts.
  y += titleMetrics.descent() + kMargin / 2;
  painter.setFont(font());
  const QFontMetrics noteMetrics(font());
  for (const QString& note : notes_) {
    painter.drawText(left, y + noteMetrics.ascent(), note);
    y += noteMetrics.height();
  }
}

}  // namespace app
