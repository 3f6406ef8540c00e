// Table model over the document: the data area (rows and columns from 1) are
// the model's items, row 0 and column 0 feed the view's headers. The model
// holds no copy of the cells; it reads core::Grid on every paint request. A
// cell's picture is its decoration (a QImage), decoded once per cell object.
#pragma once

#include <QAbstractTableModel>
#include <functional>

#include "app/qt/picture_cache.h"
#include "core/grid.h"

namespace app {

class TGridModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  // Decides the horizontal alignment of cell (col, row) in grid coordinates.
  using TAlignment = std::function<Qt::Alignment(int col, int row)>;

  TGridModel(core::Grid& grid, TAlignment alignment, QObject* parent = nullptr);

  core::Grid& Document() { return grid_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Passes an edited text on as CellEdited; the model never writes the document.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  // Tells the views that the document changed behind the model's back: a
  // reset when the row or column count moved, a repaint otherwise.
  void Refresh();
  // The document gains or loses `count` rows at model row `first`: the
  // views are told first, change() changes the document, and the views are
  // told it is done (Qt's begin, change, end). Whatever change() leaves that
  // differs from what was announced, a failure half way included, is shown
  // afresh.
  void InsertRows(int first, int count, const std::function<void()>& change);
  void RemoveRows(int first, int count, const std::function<void()>& change);

 signals:
  // An in-place edit of cell (col, row), in grid coordinates, ended keeping `text`.
  void CellEdited(int col, int row, const std::u16string& text);

 private:
  core::Grid& grid_;
  TAlignment alignment_;
  int DocumentRows() const;
  int DocumentCols() const;
  void ChangeRows(int first, int count, bool insert, const std::function<void()>& change);

  int rows_ = 0, cols_ = 0;  // the counts the views last heard of
  mutable TPictureCache pictures_;
};

}  // namespace app
