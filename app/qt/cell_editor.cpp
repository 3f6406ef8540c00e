#include "app/qt/cell_editor.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <cmath>

namespace app {

TCellEditor::TCellEditor(QWidget* parent) : QPlainTextEdit(parent) {
  setFrameShape(QFrame::NoFrame);
  // A thin frame in the selection colour marks the cell being edited.
  setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid palette(highlight); }"));
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setTabChangesFocus(false);
  document()->setDocumentMargin(2);
  connect(this, &QPlainTextEdit::textChanged, this, &TCellEditor::FitHeight);
}

void TCellEditor::SetCellRect(const QRect& rect) {
  cellRect_ = rect;
  FitHeight();
}

void TCellEditor::FitHeight() {
  // Lines in a Japanese fallback font are taller than the grid font's own
  // line spacing: add up the laid-out lines.
  qreal lines = 0;
  for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next())
    lines += blockBoundingRect(block).height();
  const int needed =
      static_cast<int>(std::ceil(lines + 2 * document()->documentMargin())) + 2 * frameWidth() + 2;
  QRect rect = cellRect_;
  rect.setHeight(std::max(rect.height(), needed));
  setGeometry(rect);
  // Every line fits now: show them from the first, not from where typing
  // scrolled the one-line box.
  verticalScrollBar()->setValue(0);
}

void TCellEditor::keyPressEvent(QKeyEvent* event) {
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (ctrl) {
        textCursor().insertText(QStringLiteral("\n"));
      } else {
        emit EditEnded(TEditEnd::Advance);
      }
      return;
    case Qt::Key_Tab:
      emit EditEnded(shift ? TEditEnd::Back : TEditEnd::Advance);
      return;
    case Qt::Key_Backtab:
      emit EditEnded(TEditEnd::Back);
      return;
    case Qt::Key_Escape:
      emit EditEnded(TEditEnd::Revert);
      return;
    case Qt::Key_Down:
      if (!shift && textCursor().block() == document()->lastBlock()) {
        emit EditEnded(TEditEnd::Down);
        return;
      }
      break;
    case Qt::Key_Up:
      if (!shift && textCursor().block() == document()->firstBlock()) {
        emit EditEnded(TEditEnd::Up);
        return;
      }
      break;
    default:
      break;
  }
  QPlainTextEdit::keyPressEvent(event);
}

}  // namespace app
