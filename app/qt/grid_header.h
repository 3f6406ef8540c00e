// A flat header for the grid's header row or column: bold texts aligned as
// the model says, and the section of the current row or column filled with
// the active-cell colour.
#pragma once

#include <QHeaderView>

namespace app {

class TGridHeader : public QHeaderView {
  Q_OBJECT

 public:
  explicit TGridHeader(Qt::Orientation orientation, QWidget* parent = nullptr);

  static QColor ActiveColor();

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

}  // namespace app
