// Draws the grid's data cells (plain text, several lines where the text has
// line breaks, the current cell in bold, a cell's picture stretched to fill
// it) and provides the in-place editor. A merged area is drawn and edited as
// one cell: the view hands over the area's rectangle.
#pragma once

#include <QStyledItemDelegate>

#include "app/qt/cell_editor.h"

namespace app {

class TGridDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  static constexpr int CellMargin = 3;  // pixels left and right of a cell's text
  // The frame over a selected picture, in pixels.
  static constexpr int PictureFrameWidth = 2;

  using QStyledItemDelegate::QStyledItemDelegate;

  // The next editor opened selects its text, so that the key that opened it
  // replaces the text instead of adding to it.
  void SetReplaceOnOpen(bool replace) { replaceOnOpen_ = replace; }

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override;
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const override;

  // Line breaks of any platform as the "\n" that text drawing understands.
  static QString DisplayText(QString text);

 signals:
  // The editor closed by a key that keeps the text; the view moves on.
  void EditFinished(app::TEditEnd how);

 protected:
  bool eventFilter(QObject* object, QEvent* event) override;

 private:
  mutable bool replaceOnOpen_ = false;
};

}  // namespace app
