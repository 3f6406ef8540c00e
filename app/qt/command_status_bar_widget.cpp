/*
 * Draws a TCommandStatusBar model as panels (command buttons, separators, a text information panel
 * or a progress bar) and turns left clicks into PanelClicked. Layout computes every panel's
 * rectangle from the current width, wrapping commands into further rows and giving the information
 * panel a row of its own when one row is too narrow. Painting, hit testing, size hints and hints
 * all go through it. The model's OnChange hook is set in the constructor and cleared in the
 * destructor; each change refreshes geometry, repaints, and updates an open hint. Hints show a
 * panel's title, notes and image, and follow the mouse once up.
 */
#include "app/qt/command_status_bar_widget.h"

#include <qdrawutil.h>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

#include "app/qt/hint_window.h"
#include "app/qt/image_list.h"
#include "app/qt/panel_text.h"
#include "app/qt/qt_string.h"

namespace app {
namespace {

constexpr int kGap = 2;         // between two visible panels
constexpr int kTopBorder = 2;   // above the panels, below the grid
constexpr int kTextMargin = 4;  // left and right of the information panel's text
constexpr int kImageSize = TImageList::ImageSize;

// Indices outside the image list draw nothing and take no width.
bool HasImage(int index) {
  return index >= 0 && index < ImageCount;
}

// Text runs take their font advance and known image runs take kImageSize; for example, "ab"
// followed by an image is advance("ab") + kImageSize.
int RunsWidth(const std::vector<TPanelRun>& runs, const QFontMetrics& metrics) {
  int width = 0;
  for (const TPanelRun& run : runs) {
    if (run.ImageIndex < 0)
      width += metrics.horizontalAdvance(run.Text);
    else if (HasImage(run.ImageIndex))
      width += kImageSize;
  }
  return width;
}

// The hint picture of a command panel whose text shows none.
int TextOnlyHintImage(int panel) {
  switch (panel) {
    case PanelDelimiter:
      return ImageOpen;
    case PanelEncoding:
      return ImageSave;
    case PanelInfo:
      return ImageSearch;
    default:
      return ImageSortNeutral;
  }
}

}  // namespace

TCommandStatusBarWidget::TCommandStatusBarWidget(TCommandStatusBar& model, QWidget* parent)
    : QWidget(parent), model_(model), hint_(new THintWindow(this)) {
  setMouseTracking(true);
  setAttribute(Qt::WA_Hover, false);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  model_.OnChange = [this](int index) { PanelChanged(index); };
}

TCommandStatusBarWidget::~TCommandStatusBarWidget() {
  model_.OnChange = nullptr;
}

int TCommandStatusBarWidget::RowHeight() const {
  // At least 22 pixels, or the font's height plus 8 when that is taller.
  return qMax(22, fontMetrics().height() + 8);
}

int TCommandStatusBarWidget::BarHeight() const {
  // Starts from one row's bottom, so an empty bar still has one row's height, then grows to the
  // lowest laid-out panel.
  int bottom = kTopBorder + RowHeight();
  for (const QRect& rect : Layout())
    if (!rect.isEmpty()) bottom = qMax(bottom, rect.bottom() + 1);
  return bottom;
}

int TCommandStatusBarWidget::RowTop(int row) const {
  // Rows are stacked with kTopBorder between them: with a row height of 22, row 1 starts at 2 + 1
  // × (2 + 22) = 26.
  return kTopBorder + row * (kTopBorder + RowHeight());
}

int TCommandStatusBarWidget::OneRowWidth() const {
  // Adds each visible width plus a gap, then drops the final gap: panels of 50 and 30 give 50 + 2
  // + 30 + 2 − 2 = 82.
  int x = 0;
  for (int i = 0; i < model_.Count(); ++i)
    if (const int width = PanelWidth(i); width > 0) x += width + kGap;
  return qMax(0, x - kGap);
}

int TCommandStatusBarWidget::PanelWidth(int index) const {
  const TStatusPanel& panel = model_.Panel(index);
  // A zero or negative width hides the panel, so it gets no rectangle and no hint.
  if (panel.Width <= 0) return 0;
  // Commands and separators keep their set width; display panels size to their text plus margins.
  if (panel.Kind != TPanelKind::Display) return panel.Width;
  const int textWidth = RunsWidth(ParsePanelText(panel.Text), fontMetrics()) + 2 * kTextMargin;
  // The bar needs room even while the text is still empty.
  return panel.Style == TPanelStyle::Progress ? qMax(textWidth, panel.Width) : textWidth;
}

std::vector<QRect> TCommandStatusBarWidget::Layout() const {
  std::vector<QRect> rects(model_.Count());
  const int height = RowHeight();
  // Where the window is too narrow for all panels in one row, the commands
  // go on in further rows, keeping their widths, so that every one stays
  // within reach; the information panel (and the progress bar) takes a row
  // of its own below them, so that it stays readable.
  const bool wrap = width() > 0 && OneRowWidth() > width();
  int x = 0, row = 0;
  for (const int i : TCommandStatusBar::DisplayOrder()) {
    const int panelWidth = PanelWidth(i);
    // While wrapping, the information panel is left out here and placed after the loop.
    if (panelWidth == 0 || (wrap && i == PanelInfo)) continue;
    // The x > 0 test keeps a panel wider than the widget at the start of its own row instead of
    // opening an empty row before it.
    if (wrap && x > 0 && x + panelWidth > width()) {
      ++row;
      x = 0;
    }
    rects[i] = QRect(x, RowTop(row), panelWidth, height);
    x += panelWidth + kGap;
  }
  // The information panel goes one row below the last command row and spans the full width, or its
  // own width when that is wider.
  if (const int infoWidth = PanelWidth(PanelInfo); wrap && infoWidth > 0)
    rects[PanelInfo] = QRect(0, RowTop(row + 1), qMax(infoWidth, width()), height);
  return rects;
}

QRect TCommandStatusBarWidget::PanelRect(int index) const {
  if (index < 0 || index >= model_.Count()) return {};
  return Layout()[index];
}

// Returns the first panel whose rectangle contains pos, or -1 when none does.
int TCommandStatusBarWidget::PanelAt(QPoint pos) const {
  const std::vector<QRect> rects = Layout();
  for (int i = 0; i < static_cast<int>(rects.size()); ++i)
    if (rects[i].contains(pos)) return i;
  return -1;
}

int TCommandStatusBarWidget::PressedPanel() const {
  // A press shows as sunken only while the mouse is still over the pressed panel, and only for
  // command panels.
  const bool pressed = pressedInside_ && model_.Panel(pressed_).Kind == TPanelKind::Command;
  return pressed ? pressed_ : -1;
}

const THintWindow* TCommandStatusBarWidget::VisibleHint() const {
  return hint_->isVisible() ? hint_ : nullptr;
}

QSize TCommandStatusBarWidget::sizeHint() const {
  return {OneRowWidth(), BarHeight()};
}

void TCommandStatusBarWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The height follows the width: one row or two.
  if (height() != BarHeight()) updateGeometry();
}

QSize TCommandStatusBarWidget::minimumSizeHint() const {
  // A minimum width of 0 lets the bar become narrower than one row of panels; wrapping then keeps
  // every command reachable.
  return {0, BarHeight()};
}

void TCommandStatusBarWidget::PanelChanged(int index) {
  updateGeometry();
  update();
  // Only an open hint on the changed panel is refreshed, in place at its current position; a panel
  // that became hidden loses its hint.
  if (index != hintPanel_ || !hint_->isVisible()) return;
  if (PanelWidth(index) == 0)
    HideHint();
  else
    ShowHint(index, hint_->pos());
}

void TCommandStatusBarWidget::ShowHint(int index, QPoint globalPos) {
  const TStatusPanel& panel = model_.Panel(index);
  // Separators and panels without a hint title get no hint, and any open one closes.
  if (panel.Kind == TPanelKind::Separator || panel.HintTitle.empty()) {
    HideHint();
    return;
  }
  QStringList notes;
  for (const std::u16string& note : panel.HintNotes) notes << ToQString(note);
  // The hint uses the first image in the panel's text, falling back to a fixed image for that
  // panel.
  int image = FirstImageIndex(ParsePanelText(panel.Text));
  if (!HasImage(image)) image = TextOnlyHintImage(index);
  hint_->SetHint(ToQString(panel.HintTitle), notes, image);
  hint_->ShowAt(globalPos);
  hintPanel_ = index;
}

void TCommandStatusBarWidget::HideHint() {
  hint_->hide();
  hintPanel_ = -1;
}

bool TCommandStatusBarWidget::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const int index = PanelAt(help->pos());
    // No hint is shown while a button is held; otherwise the hint sits 20 pixels below the
    // pointer.
    if (index >= 0 && pressed_ < 0)
      ShowHint(index, help->globalPos() + QPoint(0, 20));
    else
      HideHint();
    // Returning true consumes the tooltip event, so QWidget's own tooltip handling does not run.
    return true;
  }
  // Hiding the bar also hides its hint.
  if (event->type() == QEvent::Hide) HideHint();
  return QWidget::event(event);
}

void TCommandStatusBarWidget::mousePressEvent(QMouseEvent* event) {
  HideHint();
  if (event->button() != Qt::LeftButton) return;
  pressed_ = PanelAt(event->position().toPoint());
  // pressedInside_ tracks whether the mouse is over the pressed panel; moving off it raises the
  // button without cancelling the press.
  pressedInside_ = pressed_ >= 0;
  if (pressed_ >= 0) update(PanelRect(pressed_));
}

void TCommandStatusBarWidget::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (pressed_ >= 0) {
    const bool inside = PanelRect(pressed_).contains(pos);
    if (inside != pressedInside_) {
      pressedInside_ = inside;
      update(PanelRect(pressed_));
    }
    return;
  }
  // Once a hint is up, moving to the next command shows that one's at once.
  if (hint_->isVisible() && PanelAt(pos) != hintPanel_) {
    const int index = PanelAt(pos);
    if (index >= 0)
      ShowHint(index, event->globalPosition().toPoint() + QPoint(0, 20));
    else
      HideHint();
  }
}

void TCommandStatusBarWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || pressed_ < 0) return;
  const int index = pressed_;
  // A click counts only when the release lands inside the pressed panel; releasing elsewhere
  // cancels it.
  const bool clicked = PanelRect(index).contains(event->position().toPoint());
  pressed_ = -1;
  pressedInside_ = false;
  update();
  // The signal goes out after the press state is reset, so a handler sees no panel pressed.
  if (clicked) emit PanelClicked(index);
}

void TCommandStatusBarWidget::leaveEvent(QEvent*) {
  HideHint();
}

void TCommandStatusBarWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The background is filled first, then a Mid-coloured line is drawn along the top edge, between
  // the grid and the bar.
  painter.fillRect(rect(), palette().window());
  painter.setPen(palette().color(QPalette::Mid));
  painter.drawLine(0, 0, width() - 1, 0);
  const std::vector<QRect> rects = Layout();
  for (int i = 0; i < model_.Count(); ++i) {
    const QRect& panelRect = rects[i];
    if (panelRect.isEmpty()) continue;
    const TStatusPanel& panel = model_.Panel(i);
    painter.save();
    // Each panel is clipped to its rectangle, so long text cannot spill into a neighbour;
    // restore() undoes the clip.
    painter.setClipRect(panelRect);
    if (panel.Kind == TPanelKind::Separator) {
      DrawSeparator(painter, panelRect);
    } else if (panel.Style == TPanelStyle::Progress) {
      DrawProgress(painter, panel.Progress, panelRect);
    } else if (panel.Kind == TPanelKind::Command) {
      DrawCommand(painter, i, panelRect);
    } else {
      qDrawShadePanel(&painter, panelRect, palette(), true, 1);
      DrawRuns(painter, i, panelRect.adjusted(kTextMargin, 0, -kTextMargin, 0));
    }
    painter.restore();
  }
}

void TCommandStatusBarWidget::DrawCommand(QPainter& painter, int index, const QRect& rect) const {
  const bool pressed = PressedPanel() == index;
  QStyleOptionButton option;
  option.initFrom(this);
  option.rect = rect;
  // The style draws a sunken or raised push-button panel; clearing the focus state keeps a focus
  // frame off it.
  option.state |= pressed ? QStyle::State_Sunken : QStyle::State_Raised;
  option.state &= ~QStyle::State_HasFocus;
  style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &painter, this);
  // The content shifts by a pixel while pressed, as on a push button.
  DrawRuns(painter, index, pressed ? rect.translated(1, 1) : rect);
}

void TCommandStatusBarWidget::DrawSeparator(QPainter& painter, const QRect& rect) const {
  painter.fillRect(rect, palette().color(QPalette::Dark));
  painter.setPen(palette().color(QPalette::Light));
  painter.drawText(rect, Qt::AlignCenter, QStringLiteral("|"));
}

void TCommandStatusBarWidget::DrawProgress(QPainter& painter, int percent,
                                           const QRect& rect) const {
  // The percentage is clamped to 0–100; an inner width of 200 at 37 percent gives a filled width
  // of 74.
  percent = qBound(0, percent, 100);
  qDrawShadePanel(&painter, rect, palette(), true, 1, &palette().base());
  const QRect inner = rect.adjusted(1, 1, -1, -1);
  const QRect done(inner.left(), inner.top(), inner.width() * percent / 100, inner.height());
  painter.fillRect(done, palette().highlight());
  // The percentage reads in the highlight's text colour over the filled part.
  const QString label = QString::number(percent) + QLatin1Char('%');
  painter.setClipRect(done);
  painter.setPen(palette().color(QPalette::HighlightedText));
  painter.drawText(inner, Qt::AlignCenter, label);
  // The second pass draws the same label in the normal text colour, clipped to the unfilled part,
  // so a label crossing the fill edge changes colour there.
  painter.setClipRegion(QRegion(inner).subtracted(done));
  painter.setPen(palette().color(QPalette::Text));
  painter.drawText(inner, Qt::AlignCenter, label);
}

void TCommandStatusBarWidget::DrawRuns(QPainter& painter, int index, const QRect& rect) const {
  const std::vector<TPanelRun> runs = ParsePanelText(model_.Panel(index).Text);
  const QFontMetrics metrics = fontMetrics();
  const bool centred = model_.Panel(index).Kind == TPanelKind::Command;
  // Command content is centred in the panel; information text starts at the left edge of the
  // margin-reduced rectangle.
  int x = centred ? rect.left() + (rect.width() - RunsWidth(runs, metrics)) / 2 : rect.left();
  // Centres the font's line height vertically, then moves down by the ascent to reach the
  // baseline.
  const int baseline = rect.top() + (rect.height() - metrics.height()) / 2 + metrics.ascent();
  const qreal ratio = devicePixelRatioF();
  painter.setPen(palette().color(QPalette::ButtonText));
  for (const TPanelRun& run : runs) {
    if (run.ImageIndex < 0) {
      painter.drawText(x, baseline, run.Text);
      x += metrics.horizontalAdvance(run.Text);
    } else if (HasImage(run.ImageIndex)) {
      // Images are centred vertically and requested at the widget's device pixel ratio.
      painter.drawPixmap(x, rect.top() + (rect.height() - kImageSize) / 2,
                         TImageList::Image(run.ImageIndex, ratio));
      x += kImageSize;
    }
  }
}

}  // namespace app
