/*
 * Exposes core::Grid as a flat Qt table whose item (r, c) is grid cell (c + FixedCols, r +
 * FixedRows); grid row 0 and column 0 answer headerData instead. Every role is read from the grid
 * when asked. Cell objects supply the alignment, font and colours, and their pictures are decoded
 * through pictures_. rows_ and cols_ hold the counts last announced to the views. Document changes
 * must be announced through Refresh, InsertRows or RemoveRows to keep those counts and the views
 * in step. Edits are never written back: setData only emits CellEdited.
 */
#include "app/qt/grid_model.h"
#include "app/qt/qt_string.h"

#include <QBrush>
#include <QColor>
#include <QFont>

namespace app {

namespace {

QColor ToColor(int64_t rgb) {
  // Only the low three bytes are kept and read as Qt's 0xRRGGBB. Because fromRgb(QRgb) ignores
  // alpha, the colour is always opaque.
  return QColor::fromRgb(static_cast<QRgb>(rgb & 0xFFFFFF));
}

Qt::Alignment VerticalAlignment(core::TVAlignment alignment) {
  switch (alignment) {
    case core::TVAlignment::Top:
      return Qt::AlignTop;
    case core::TVAlignment::Bottom:
      return Qt::AlignBottom;
    // Any value other than Top or Bottom means vertically centred.
    default:
      return Qt::AlignVCenter;
  }
}

}  // namespace

TGridModel::TGridModel(core::Grid& grid, TAlignment alignment, QObject* parent)
    : QAbstractTableModel(parent), grid_(grid), alignment_(std::move(alignment)) {
  rows_ = DocumentRows();
  cols_ = DocumentCols();
}

int TGridModel::DocumentRows() const {
  // Clamped at 0, so a grid with no more rows than the fixed ones gives an empty model rather than
  // a negative count.
  return std::max(grid_.RowCount() - core::Grid::FixedRows, 0);
}

int TGridModel::DocumentCols() const {
  return std::max(grid_.ColCount() - core::Grid::FixedCols, 0);
}

int TGridModel::rowCount(const QModelIndex& parent) const {
  // A table model has children only under the root index.
  return parent.isValid() ? 0 : rows_;
}

int TGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : cols_;
}

QVariant TGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  // Converts model coordinates to grid coordinates by adding the fixed rows and columns.
  const int col = index.column() + core::Grid::FixedCols;
  const int row = index.row() + core::Grid::FixedRows;
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return ToQString(grid_.Cell(col, row));
    case Qt::TextAlignmentRole: {
      auto object = grid_.CellObject(col, row);
      // A negative HAlign means the cell has no alignment of its own, so alignment_ decides. Codes
      // 0, 1 and 2 map to left, centre and right; anything larger is clamped to right, so HAlign 5
      // reads kByCode[2].
      if (object && object->HAlign >= 0) {
        static constexpr Qt::Alignment kByCode[] = {Qt::AlignLeft, Qt::AlignHCenter,
                                                    Qt::AlignRight};
        return QVariant::fromValue(kByCode[std::min(object->HAlign, 2)] |
                                   VerticalAlignment(grid_.VAlignment));
      }
      return QVariant::fromValue(alignment_(col, row) | VerticalAlignment(grid_.VAlignment));
    }
    case Qt::DecorationRole: {
      // pictures_ is mutable because data() is const. A null image gives an empty QVariant, so the
      // delegate draws no picture.
      const QImage picture = pictures_.Picture(grid_.CellObject(col, row));
      return picture.isNull() ? QVariant() : QVariant(picture);
    }
    case Qt::FontRole: {
      auto object = grid_.CellObject(col, row);
      if (!object) return {};
      QFont font;
      // Fields left unset here stay unset in the QFont; the delegate fills them from the view's
      // font.
      if (!object->FontName.empty()) font.setFamilies({ToQString(object->FontName)});
      if (object->FontSize > 0) font.setPointSize(object->FontSize);
      font.setBold(object->Bold);
      font.setItalic(object->Italic);
      font.setUnderline(object->Underline);
      return font;
    }
    case Qt::ForegroundRole: {
      auto object = grid_.CellObject(col, row);
      // A negative colour means none; the empty QVariant makes the delegate fall back to the
      // palette.
      if (!object || object->FontColor < 0) return {};
      return QBrush(ToColor(object->FontColor));
    }
    case Qt::BackgroundRole: {
      auto object = grid_.CellObject(col, row);
      if (!object || object->BrushColor < 0) return {};
      return QBrush(ToColor(object->BrushColor));
    }
    default:
      return {};
  }
}

QVariant TGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  const bool horizontal = orientation == Qt::Horizontal;
  // Column section s reads grid cell (s + FixedCols, 0), and row section s reads (0, s +
  // FixedRows).
  const int col = horizontal ? section + core::Grid::FixedCols : 0;
  const int row = horizontal ? 0 : section + core::Grid::FixedRows;
  switch (role) {
    case Qt::DisplayRole:
      return ToQString(grid_.Cell(col, row));
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(alignment_(col, row) | VerticalAlignment(grid_.VAlignment));
    default:
      return {};
  }
}

Qt::ItemFlags TGridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // Without ItemIsEditable, the view opens no editor.
  if (grid_.Editing) flags |= Qt::ItemIsEditable;
  return flags;
}

bool TGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // Returning true does not mean the model has changed. The text only reaches the document if a
  // CellEdited handler writes it, after which the document is announced again.
  if (!index.isValid() || role != Qt::EditRole || !grid_.Editing) return false;
  const int col = index.column() + core::Grid::FixedCols;
  const int row = index.row() + core::Grid::FixedRows;
  emit CellEdited(col, row, ToU16(value.toString()));
  return true;
}

void TGridModel::Refresh() {
  const int rows = DocumentRows(), cols = DocumentCols();
  if (rows != rows_ || cols != cols_) {
    // Changed counts cannot be described as a range change, so the views are reset.
    beginResetModel();
    rows_ = rows;
    cols_ = cols;
    endResetModel();
    return;
  }
  // index(rows_ - 1, cols_ - 1) is only valid when both counts are positive.
  if (rows_ > 0 && cols_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, cols_ - 1));
  if (cols_ > 0) emit headerDataChanged(Qt::Horizontal, 0, cols_ - 1);
  if (rows_ > 0) emit headerDataChanged(Qt::Vertical, 0, rows_ - 1);
}

void TGridModel::InsertRows(int first, int count, const std::function<void()>& change) {
  ChangeRows(first, count, true, change);
}

void TGridModel::RemoveRows(int first, int count, const std::function<void()>& change) {
  ChangeRows(first, count, false, change);
}

void TGridModel::ChangeRows(int first, int count, bool insert,
                            const std::function<void()>& change) {
  // An empty or out-of-range request, or counts already out of step with the document, skips the
  // begin/end announcement: change() runs and Refresh sorts things out. Insertion is allowed at
  // first == rows_ (appending). For example, removing 3 rows at 8 with rows_ 10 needs 11 rows, so
  // it falls back.
  if (count <= 0 || first < 0 || first + (insert ? 0 : count) > rows_ || rows_ != DocumentRows()) {
    change();
    return Refresh();
  }
  if (insert)
    beginInsertRows({}, first, first + count - 1);
  else
    beginRemoveRows({}, first, first + count - 1);
  // rows_ is updated before endInsertRows/endRemoveRows because the views call rowCount() while
  // handling them.
  auto end = [&] {
    rows_ += insert ? count : -count;
    if (insert)
      endInsertRows();
    else
      endRemoveRows();
  };
  // If change() throws, the views still get the end call matching the begin. Refresh then resets
  // them from whatever the document holds, and the exception is rethrown.
  try {
    change();
  } catch (...) {
    end();
    Refresh();
    throw;
  }
  end();
  // If the document gained or lost a different number of rows than announced, the views are reset.
  if (rows_ != DocumentRows()) Refresh();
}

}  // namespace app
