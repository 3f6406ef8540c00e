/*
 * Header view for the grid's rows or columns that paints every section itself. It draws a fill, a
 * right and a bottom edge line, and the model's header text with the model's alignment. The
 * section whose index matches the current cell's column (horizontal header) or row (vertical
 * header) is filled with ActiveColor(); the rest use the palette's button colour.
 */
#include "app/qt/grid_header.h"

#include <QItemSelectionModel>
#include <QPainter>

namespace app {

TGridHeader::TGridHeader(Qt::Orientation orientation, QWidget* parent)
    : QHeaderView(orientation, parent) {
  setSectionsClickable(true);
  // Built-in section highlighting is off because paintSection marks the current row or column
  // itself.
  setHighlightSections(false);
  setSectionResizeMode(QHeaderView::Interactive);
  // A section can be dragged down to 4 pixels.
  setMinimumSectionSize(4);
}

QColor TGridHeader::ActiveColor() {
  return QColor(0xFF, 0xD8, 0x8A);
}

void TGridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
  // There is no selection model before a model is set; then no section is active.
  const QModelIndex current = selectionModel() ? selectionModel()->currentIndex() : QModelIndex();
  const bool active =
      current.isValid() && (orientation() == Qt::Horizontal ? current.column() == logicalIndex
                                                            : current.row() == logicalIndex);
  painter->save();
  painter->fillRect(rect, active ? ActiveColor() : palette().color(QPalette::Button));
  painter->setPen(palette().color(QPalette::Mid));
  // Each section draws only its right and bottom lines, so neighbouring sections share one line.
  painter->drawLine(rect.topRight(), rect.bottomRight());
  painter->drawLine(rect.bottomLeft(), rect.bottomRight());

  const QVariant align = model()->headerData(logicalIndex, orientation(), Qt::TextAlignmentRole);
  const auto flags = align.isValid() ? align.value<Qt::Alignment>() : Qt::AlignCenter;
  QString text = model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
  painter->setPen(palette().color(QPalette::ButtonText));
  painter->setFont(font());
  // The text is inset 3 pixels on the left and 4 on the right.
  painter->drawText(rect.adjusted(3, 0, -4, 0), static_cast<int>(flags), text);
  painter->restore();
}

}  // namespace app
