// The grid on screen: a table view over TGridModel. Its headers show row 0 and
// column 0 of the document, the corner shows the mode picture. The view keeps
// the document's current cell, selection, column widths and row heights in
// step with what the user does, and follows the document when the program
// changes it. Row heights stay uniform except for rows whose height differs,
// so a grid of a million rows scrolls without measuring anything. The
// document's merged areas are the view's spans: an area is drawn and edited
// as one cell, its base cell.
#pragma once

#include <QPixmap>
#include <QTableView>
#include <functional>
#include <memory>
#include <vector>

#include "app/qt/grid_delegate.h"
#include "app/qt/grid_model.h"
#include "app/qt/text_measure.h"

namespace app {

class TGridView : public QTableView {
  Q_OBJECT

 public:
  TGridView(core::Grid& grid, TGridModel::TAlignment alignment, QWidget* parent = nullptr);

  core::Grid& Document() { return grid_; }
  TGridModel* Model() const { return model_; }

  // The picture drawn in the corner cell (0, 0).
  void SetCornerPicture(const QPixmap& picture);
  const QPixmap& CornerPicture() const { return cornerPicture_; }
  // Whether the down arrow ending an edit on the last row appends a row.
  void SetAppendOnArrowDown(std::function<bool()> appendOnArrowDown) {
    appendOnArrowDown_ = std::move(appendOnArrowDown);
  }

  // Following the document after the program changed it. Rows are in grid
  // coordinates (the first data row is 1).
  void SyncFromDocument();
  // Cell texts, row heights or the corner changed; the counts did not.
  void Repaint();
  // Rows come or go: change() changes the document between the model's
  // announcement and its end.
  void InsertRows(int row, int count, const std::function<void()>& change);
  void RemoveRows(int row, int count, const std::function<void()>& change);
  void SelectionFromDocument();
  void ScrollToCell(int col, int row);
  // Opens the in-place editor on the current cell. During a key press the
  // editor opens once the program's key handler returns, and receives the key.
  void OpenEditor();

  // Width that a cell needs to show `text` in full: its widest line in the
  // data font (bold: the header font) plus the cell margins.
  int TextWidth(QStringView text, bool bold) const;

  // Ends an open in-place editor keeping its text, without moving on.
  void CommitEditor();

  // Clipboard commands on the selection: Copy puts its cells on the
  // clipboard; Cut copies them and asks for them to be emptied, Paste asks
  // for the clipboard's cells to be written (the program does both in edit
  // mode only).
  void Copy();
  void Cut();
  void Paste();

  QModelIndex IndexOf(int col, int row) const;
  using QTableView::edit;

 signals:
  // A key press, as a virtual-key number, before the view handles it.
  void KeyDown(int key, Qt::KeyboardModifiers modifiers);
  // The user made (col, row) the current cell (also by clicking the current
  // cell again). Changes the program makes through SelectionFromDocument or
  // SyncFromDocument are not reported: the program knows of them.
  void CurrentCellChanged(int col, int row);
  // The cursor moves on past the last row: a row is to be appended.
  void AppendRowRequested();
  // The user dragged column `from` to `to`; the header shows the document's
  // columns as they are until the document changes.
  void ColumnMoveRequested(int from, int to);
  void CutRequested();
  void PasteRequested(const std::vector<std::vector<std::u16string>>& rows);
  void UndoRequested();
  void RedoRequested();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
  void keyboardSearch(const QString&) override {}
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* object, QEvent* event) override;

 private:
  void SelectionToDocument();
  void ReportCurrentCell();
  void ApplySizes();
  void ApplySpans();
  // Runs a model's row change with the view's selection handling held off.
  void ChangeRows(const std::function<void()>& modelChange);
  void OnSectionResized(Qt::Orientation orientation, int logical, int newSize);
  void OnSectionMoved(int oldVisual, int newVisual);
  void MoveOn(TEditEnd how);
  void AppendRow();
  void SetCurrentCell(int col, int row);
  void PaintCorner(QWidget* corner);

  core::Grid& grid_;
  TGridModel* model_;
  TGridDelegate* delegate_;
  QPixmap cornerPicture_;
  QWidget* corner_ = nullptr;
  std::function<bool()> appendOnArrowDown_;
  std::unique_ptr<TTextMeasure> dataMeasure_, headerMeasure_;
  std::vector<int> tallRows_;  // rows (grid coordinates) whose height is not the default
  bool syncing_ = false;       // the view is being set from the document
  bool hasSpans_ = false;      // the view was given spans
  bool inKeyDown_ = false, editRequested_ = false;
};

}  // namespace app
