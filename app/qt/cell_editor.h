// The grid's in-place editor: a multi-line text box. Ctrl+Enter starts a new
// line; Enter, Tab, Escape and the up and down arrows at the first or last
// line end the edit, each with its own way of leaving the cell.
#pragma once

#include <QPlainTextEdit>

namespace app {

enum class TEditEnd {
  Advance,  // Enter or Tab: keep the text, go to the next cell
  Back,     // Shift+Tab: keep the text, go to the previous cell
  Down,     // down arrow on the last line: keep the text, go down a row
  Up,       // up arrow on the first line: keep the text, go up a row
  Revert,   // Escape: put the former text back
};

class TCellEditor : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit TCellEditor(QWidget* parent = nullptr);

  // Places the editor over the cell; it grows downwards to show every line.
  void SetCellRect(const QRect& rect);

 signals:
  void EditEnded(app::TEditEnd how);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void FitHeight();

  QRect cellRect_;
};

}  // namespace app
