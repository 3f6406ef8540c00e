/*
 * Paints each grid cell and runs its in-place editor for a Qt item view. paint reads the cell's
 * model roles (decoration, background, font, foreground, alignment, text) and draws them in
 * layers: the fill, then the picture and its frame, then the text. createEditor connects a
 * TCellEditor's EditEnded signal to Qt's commitData and closeEditor and to this class's
 * EditFinished, so the view learns how the edit ended. setEditorData and setModelData move text
 * between the model's EditRole and the editor. replaceOnOpen_ is set through SetReplaceOnOpen
 * before an editor opens, and setEditorData uses it once and clears it.
 */
#include "app/qt/grid_delegate.h"

#include <QAbstractItemView>
#include <QImage>
#include <QPainter>

namespace app {

// "\r\n" is replaced first so that it becomes one "\n", not two; a lone "\r" is replaced after
// that. For example "a\r\nb\rc" becomes "a\nb\nc". Text without any '\r' comes back unchanged and
// is not scanned again.
QString TGridDelegate::DisplayText(QString text) {
  if (text.contains(u'\r')) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
  }
  return text;
}

void TGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
  // When option.widget is null or is not an item view, no cell counts as current, so no bold text
  // and no frame comes from that.
  const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
  const bool current = view && view->currentIndex() == index;
  const bool selected = option.state & QStyle::State_Selected;

  // The pen, font, brush, clip and render hint set below are undone by restore(), so none of them
  // carries over into the next cell painted with this painter.
  painter->save();
  const QVariant picture = index.data(Qt::DecorationRole);
  const bool hasPicture = picture.canConvert<QImage>();
  // A picture keeps its own colours: its cell is not filled with the
  // selection colour, a frame shows that it is selected.
  if (selected && !hasPicture) {
    painter->fillRect(option.rect, option.palette.highlight());
  } else if (QVariant brush = index.data(Qt::BackgroundRole); brush.canConvert<QBrush>()) {
    painter->fillRect(option.rect, brush.value<QBrush>());
  }
  // A cell's picture fills the cell, or the merged area it is the base of.
  if (hasPicture) {
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // The image is scaled to option.rect, so it follows the cell's shape and does not keep its own
    // aspect ratio.
    painter->drawImage(option.rect, picture.value<QImage>());
    if (selected || current) {
      QPen frame(option.palette.color(QPalette::Highlight), PictureFrameWidth);
      frame.setJoinStyle(Qt::MiterJoin);
      painter->setPen(frame);
      painter->setBrush(Qt::NoBrush);
      // The pen's stroke is centred on the rectangle's edge. Moving the edge in by half the width,
      // with one more pixel on the right and bottom where QRect ends inside the cell, keeps the
      // frame within option.rect.
      const int inset = PictureFrameWidth / 2;
      painter->drawRect(option.rect.adjusted(inset, inset, -inset - 1, -inset - 1));
    }
  }

  QFont font = option.font;
  if (QVariant cellFont = index.data(Qt::FontRole); cellFont.canConvert<QFont>()) {
    // resolve() takes every property the cell font did not set explicitly from option.font, so a
    // cell that sets only bold keeps the view's family and size.
    font = cellFont.value<QFont>().resolve(option.font);
  }
  // The current cell is bold even when its own font is not.
  if (current) font.setBold(true);
  painter->setFont(font);

  // The highlighted-text colour is used only where the highlight fill was drawn; over a picture,
  // the cell's foreground or the palette's text colour applies.
  if (selected && !hasPicture) {
    painter->setPen(option.palette.color(QPalette::HighlightedText));
  } else if (QVariant pen = index.data(Qt::ForegroundRole); pen.canConvert<QBrush>()) {
    painter->setPen(pen.value<QBrush>().color());
  } else {
    painter->setPen(option.palette.color(QPalette::Text));
  }

  const QVariant align = index.data(Qt::TextAlignmentRole);
  // The model returns a Qt::Alignment; a cell without one is drawn left-aligned and vertically
  // centred.
  Qt::Alignment flags =
      align.isValid() ? align.value<Qt::Alignment>() : Qt::AlignLeft | Qt::AlignVCenter;
  const QString text = DisplayText(index.data(Qt::DisplayRole).toString());
  const QRect textRect = option.rect.adjusted(CellMargin, 0, -CellMargin, 0);
  // Lines that do not all fit start at the top, so that the first one shows whole.
  if (text.contains(u'\n') &&
      painter->boundingRect(textRect, static_cast<int>(flags), text).height() > textRect.height())
    flags = (flags & ~Qt::AlignVertical_Mask) | Qt::AlignTop;
  // With word wrap off, the text is cut at the cell's full rectangle, not at textRect, so it can
  // run into the margins but not into neighbouring cells.
  painter->setClipRect(option.rect);
  painter->drawText(textRect, static_cast<int>(flags), text);
  painter->restore();
}

QWidget* TGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
  // The editor takes the parent passed in by the view. Qt deletes it after closeEditor.
  auto* editor = new TCellEditor(parent);
  editor->setFont(option.font);
  connect(editor, &TCellEditor::EditEnded, this, [this, editor](TEditEnd how) {
    // createEditor is const, but emitting signals needs a non-const object.
    auto* self = const_cast<TGridDelegate*>(this);
    // Revert closes the editor without commitData, so the model keeps its text, and EditFinished
    // is not emitted, so the current cell stays.
    if (how == TEditEnd::Revert) {
      emit self->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
      return;
    }
    // Committing first lets setModelData read the editor before it closes. EditFinished comes
    // last, so the view moves the current cell only after the editor is gone.
    emit self->commitData(editor);
    emit self->closeEditor(editor, QAbstractItemDelegate::NoHint);
    emit self->EditFinished(how);
  });
  return editor;
}

void TGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  // The static_cast holds only for editors made by createEditor.
  auto* textEditor = static_cast<TCellEditor*>(editor);
  textEditor->setPlainText(DisplayText(index.data(Qt::EditRole).toString()));
  QTextCursor cursor = textEditor->textCursor();
  // Selecting the whole document makes the first typed character replace the old text. Clearing
  // the flag limits this to the one editor being opened.
  if (replaceOnOpen_) {
    cursor.select(QTextCursor::Document);
    replaceOnOpen_ = false;
  } else {
    // Otherwise the cursor goes to the end, ready to add to the text.
    cursor.movePosition(QTextCursor::End);
  }
  textEditor->setTextCursor(cursor);
}

void TGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                 const QModelIndex& index) const {
  model->setData(index, static_cast<TCellEditor*>(editor)->toPlainText(), Qt::EditRole);
}

void TGridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const {
  // For a merged area, option.rect is the whole area, so the editor covers all of it.
  static_cast<TCellEditor*>(editor)->SetCellRect(option.rect);
}

bool TGridDelegate::eventFilter(QObject* object, QEvent* event) {
  // The editor handles its own keys (see TCellEditor); the base class would
  // take Tab, Enter and Escape away from it.
  if (event->type() == QEvent::KeyPress) return false;
  // Events other than key presses, such as focus changes, keep the base class's handling.
  return QStyledItemDelegate::eventFilter(object, event);
}

}  // namespace app
