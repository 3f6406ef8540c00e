// The command bar along the bottom of the main window: draws the panels of a
// TCommandStatusBar (button-like commands, dark separators, the information
// panel as text or as a progress bar), shows each command's hint while the
// mouse rests on it and reports clicks by panel index.
#pragma once

#include <QWidget>
#include <vector>

#include "app/command_status_bar.h"

namespace app {

class THintWindow;

class TCommandStatusBarWidget : public QWidget {
  Q_OBJECT

 public:
  // The widget draws `model`, which must outlive it, and takes over
  // model.OnChange to repaint whenever a panel changes.
  explicit TCommandStatusBarWidget(TCommandStatusBar& model, QWidget* parent = nullptr);
  ~TCommandStatusBarWidget() override;

  // Where each panel sits; a hidden panel (width 0) has an empty rectangle.
  QRect PanelRect(int index) const;
  // The visible panel under `pos`, or -1.
  int PanelAt(QPoint pos) const;
  // The command panel drawn pressed, or -1.
  int PressedPanel() const;
  // The hint window while a hint is shown, else null.
  const THintWindow* VisibleHint() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  // A click (press and release over the same visible panel).
  void PanelClicked(int index);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::vector<QRect> Layout() const;
  int PanelWidth(int index) const;
  int RowHeight() const;
  int BarHeight() const;
  // The top of the bar's row `row` (0 the first).
  int RowTop(int row) const;
  // The width all visible panels need in one row, gaps included.
  int OneRowWidth() const;
  void PanelChanged(int index);
  void ShowHint(int index, QPoint globalPos);
  void HideHint();
  void DrawCommand(QPainter& painter, int index, const QRect& rect) const;
  void DrawSeparator(QPainter& painter, const QRect& rect) const;
  void DrawProgress(QPainter& painter, int percent, const QRect& rect) const;
  void DrawRuns(QPainter& painter, int index, const QRect& rect) const;

  TCommandStatusBar& model_;
  THintWindow* hint_;
  int hintPanel_ = -1;
  int pressed_ = -1;
  bool pressedInside_ = false;
};

}  // namespace app
