/*
 * QTableView that shows a core::Grid through TGridModel, TGridDelegate and two TGridHeaders, and
 * keeps the view and the document in step both ways. Document state (the current cell in
 * Col/RowIndex, Selection, widths, heights, merged areas) reaches the view through
 * SyncFromDocument or Repaint, which call ApplySpans, ApplySizes and SelectionFromDocument. User
 * actions go back to the document through SelectionToDocument and OnSectionResized, or go out as
 * signals the program handles: keys, the current cell, column moves, clipboard, undo/redo and row
 * appends. syncing_ marks changes this class makes itself, so its handlers do not write them back
 * into the document.
 */
#include "app/qt/grid_view.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <utility>

#include "app/qt/grid_header.h"
#include "app/qt/qt_string.h"
#include "app/qt/tab_text.h"
#include "app/qt/virtual_key.h"

namespace app {

namespace {

// Tahoma where the system has it; otherwise a sans serif of similar size, and
// a Japanese font for the characters the first ones lack.
QFont GridFont(bool bold) {
  QFont font;
  font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"),
                    QStringLiteral("Noto Sans CJK JP")});
  // The size is set in pixels, so it does not depend on the screen's point-to-pixel conversion.
  font.setPixelSize(11);
  font.setBold(bold);
  return font;
}

}  // namespace

TGridView::TGridView(core::Grid& grid, TGridModel::TAlignment alignment, QWidget* parent)
    : QTableView(parent),
      grid_(grid),
      model_(new TGridModel(grid, std::move(alignment), this)),
      delegate_(new TGridDelegate(this)) {
  // The headers are installed before setModel, so they receive the model together with the view.
  setHorizontalHeader(new TGridHeader(Qt::Horizontal, this));
  setVerticalHeader(new TGridHeader(Qt::Vertical, this));
  setModel(model_);
  setItemDelegate(delegate_);

  setFont(GridFont(false));
  horizontalHeader()->setFont(GridFont(true));
  verticalHeader()->setFont(GridFont(true));
  // The measures keep the fonts set just above; TextWidth uses them, the bold one for header
  // texts.
  dataMeasure_ = std::make_unique<TTextMeasure>(font());
  headerMeasure_ = std::make_unique<TTextMeasure>(horizontalHeader()->font());
  horizontalHeader()->setDefaultSectionSize(core::Grid::DefaultColWidth);
  verticalHeader()->setDefaultSectionSize(grid_.DefaultRowHeight());
  // Columns can be dragged, but OnSectionMoved puts the sections back and asks the program to move
  // the column.
  horizontalHeader()->setSectionsMovable(true);

  setSelectionMode(QAbstractItemView::ContiguousSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  // AnyKeyPressed lets typing open the editor once keyPressEvent passes a key on to the base class
  // or calls edit() itself.
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setWordWrap(false);
  setTextElideMode(Qt::ElideNone);
  setDragDropMode(QAbstractItemView::NoDragDrop);
  setAcceptDrops(false);
  setFrameShape(QFrame::NoFrame);

  // Selection changes are written to the document only when this class did not make them itself.
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (!syncing_) SelectionToDocument();
  });
  // Enter or Tab in the editor moves the current cell just as those keys do outside it.
  connect(delegate_, &TGridDelegate::EditFinished, this, &TGridView::MoveOn);
  connect(horizontalHeader(), &QHeaderView::sectionResized, this,
          [this](int logical, int, int size) { OnSectionResized(Qt::Horizontal, logical, size); });
  connect(verticalHeader(), &QHeaderView::sectionResized, this,
          [this](int logical, int, int size) { OnSectionResized(Qt::Vertical, logical, size); });
  connect(horizontalHeader(), &QHeaderView::sectionMoved, this,
          [this](int, int oldVisual, int newVisual) { OnSectionMoved(oldVisual, newVisual); });

  // The first button child is taken as the table's corner button. The event filter lets
  // PaintCorner draw it.
  corner_ = findChild<QAbstractButton*>();
  if (corner_) corner_->installEventFilter(this);
  // The header viewports are filtered so that right clicks on them can be caught.
  horizontalHeader()->viewport()->installEventFilter(this);
  verticalHeader()->viewport()->installEventFilter(this);

  // The document's spans, sizes and selection are applied once here, in the same order
  // SyncFromDocument uses.
  ApplySpans();
  ApplySizes();
  SelectionFromDocument();
}

QModelIndex TGridView::IndexOf(int col, int row) const {
  // A cell outside the model's items, such as a header cell, gives an invalid index, and callers
  // check for that.
  return model_->index(row - core::Grid::FixedRows, col - core::Grid::FixedCols);
}

void TGridView::SetCornerPicture(const QPixmap& picture) {
  cornerPicture_ = picture;
  if (corner_) corner_->update();
}

void TGridView::SyncFromDocument() {
  // A model reset clears Qt's selection and emits selectionChanged. syncing_ keeps that from
  // overwriting grid_.Selection, which SelectionFromDocument then restores.
  syncing_ = true;
  model_->Refresh();
  syncing_ = false;
  ApplySpans();
  ApplySizes();
  SelectionFromDocument();
  if (corner_) corner_->update();
}

void TGridView::Repaint() {
  // Different counts mean Refresh would reset the model, so the full sync runs and puts the
  // selection back. With equal counts the selection is left alone.
  if (model_->rowCount() != grid_.RowCount() - core::Grid::FixedRows ||
      model_->columnCount() != grid_.ColCount() - core::Grid::FixedCols)
    return SyncFromDocument();
  model_->Refresh();
  ApplySpans();
  ApplySizes();
  if (corner_) corner_->update();
}

void TGridView::InsertRows(int row, int count, const std::function<void()>& change) {
  // The grid row is turned into a model row before the model announces the change.
  ChangeRows([&] { model_->InsertRows(row - core::Grid::FixedRows, count, change); });
}

void TGridView::RemoveRows(int row, int count, const std::function<void()>& change) {
  ChangeRows([&] { model_->RemoveRows(row - core::Grid::FixedRows, count, change); });
}

void TGridView::ChangeRows(const std::function<void()>& modelChange) {
  // The selection Qt moves with the rows is not the program's doing.
  syncing_ = true;
  // The guard clears syncing_ even if modelChange throws, as the model's ChangeRows rethrows.
  struct TEndSync {
    bool& Flag;
    ~TEndSync() { Flag = false; }
  } endSync{syncing_};
  modelChange();
  // Rows have shifted, so the spans and row heights are applied again from the document.
  ApplySpans();
  ApplySizes();
}

// The view's spans are set again from the document's merged areas whenever
// either has any (the view moves its spans itself when rows come and go, the
// document by its own rules); a grid without merges costs nothing here.
void TGridView::ApplySpans() {
  const std::vector<core::TGridRect>& areas = grid_.MergedAreas();
  if (areas.empty() && !hasSpans_) return;
  clearSpans();
  for (const core::TGridRect& a : areas)
    setSpan(a.Top - core::Grid::FixedRows, a.Left - core::Grid::FixedCols, a.Bottom - a.Top + 1,
            a.Right - a.Left + 1);
  hasSpans_ = !areas.empty();
}

void TGridView::ApplySizes() {
  // syncing_ makes OnSectionResized ignore the resizeSection calls below, so they are not written
  // back as user resizes.
  syncing_ = true;
  QHeaderView* columns = horizontalHeader();
  for (int col = core::Grid::FixedCols; col < grid_.ColCount(); ++col) {
    // The section is resized only when its size differs, which spares a relayout. The header
    // section is compared at col - 1.
    if (columns->sectionSize(col - 1) != grid_.ColWidth(col))
      columns->resizeSection(col - 1, grid_.ColWidth(col));
  }
  // The header row takes grid row 0's height, or the default when the grid has no rows.
  const int headerRowHeight = grid_.RowCount() > 0 ? grid_.RowHeight(0) : grid_.DefaultRowHeight();
  columns->setFixedHeight(headerRowHeight);
  // The header column keeps the document's width, widened only when the
  // largest row number would not fit in it.
  const int headerColWidth = grid_.ColCount() > 0 ? grid_.ColWidth(0) : core::Grid::HeaderColWidth;
  // The largest row number shown is RowCount() - 1. It is measured in the bold header font plus
  // both margins; with 1000 rows, "999" is measured.
  const int numberWidth = TextWidth(QString::number(grid_.RowCount() - 1), true);
  verticalHeader()->setFixedWidth(std::max(headerColWidth, numberWidth));

  // Only rows whose height differs from the default get a section size of
  // their own; the rest share the header's default size.
  QHeaderView* rows = verticalHeader();
  if (rows->defaultSectionSize() != grid_.DefaultRowHeight())
    rows->setDefaultSectionSize(grid_.DefaultRowHeight());  // sizes every section anew
  const int rowCount = grid_.RowCount();
  // Rows that had their own height last time (or were resized by the user) are set from the
  // document again. This puts back a row whose height has returned to the default, which the loop
  // below skips. Rows that no longer exist are skipped.
  for (int row : tallRows_) {
    if (row < rowCount) rows->resizeSection(row - 1, grid_.RowHeight(row));
  }
  tallRows_.clear();
  // The list is rebuilt from the rows whose height currently differs from the default.
  for (int row = core::Grid::FixedRows; row < rowCount; ++row) {
    const int height = grid_.RowHeight(row);
    if (height == grid_.DefaultRowHeight()) continue;
    tallRows_.push_back(row);
    if (rows->sectionSize(row - 1) != height) rows->resizeSection(row - 1, height);
  }
  syncing_ = false;
}

void TGridView::SelectionFromDocument() {
  const int rows = model_->rowCount(), cols = model_->columnCount();
  if (rows == 0 || cols == 0) return;
  // The current cell and the selection are clamped into 1..count before use.
  auto clampCol = [&](int col) { return std::clamp(col, 1, cols); };
  auto clampRow = [&](int row) { return std::clamp(row, 1, rows); };
  grid_.Col = clampCol(grid_.Col);
  grid_.RowIndex = clampRow(grid_.RowIndex);
  core::TGridRect& sel = grid_.Selection;
  // The rectangle is also normalised so that Left <= Right and Top <= Bottom; Left 5 with Right 2
  // becomes 2..5.
  sel = {clampCol(std::min(sel.Left, sel.Right)), clampRow(std::min(sel.Top, sel.Bottom)),
         clampCol(std::max(sel.Left, sel.Right)), clampRow(std::max(sel.Top, sel.Bottom))};

  syncing_ = true;
  // NoUpdate moves the current index without touching the selection, which the next call then
  // replaces.
  selectionModel()->setCurrentIndex(IndexOf(grid_.Col, grid_.RowIndex),
                                    QItemSelectionModel::NoUpdate);
  selectionModel()->select(
      QItemSelection(IndexOf(sel.Left, sel.Top), IndexOf(sel.Right, sel.Bottom)),
      QItemSelectionModel::ClearAndSelect);
  syncing_ = false;
  // The viewport is repainted so that the bold current cell follows.
  viewport()->update();
}

void TGridView::SelectionToDocument() {
  const QModelIndex current = currentIndex();
  // Without a valid current index, Col and RowIndex keep their values.
  if (current.isValid()) {
    grid_.Col = current.column() + core::Grid::FixedCols;
    grid_.RowIndex = current.row() + core::Grid::FixedRows;
  }
  const QItemSelection selection = selectionModel()->selection();
  if (selection.isEmpty()) {
    // An empty selection becomes the single current cell.
    grid_.Selection = {grid_.Col, grid_.RowIndex, grid_.Col, grid_.RowIndex};
    return;
  }
  // The document keeps one rectangle: the bounding box of all ranges. For example, columns 1–2 and
  // column 4 give 1..4, shifted to grid coordinates.
  core::TGridRect rect{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  for (const QItemSelectionRange& range : selection) {
    rect.Left = std::min(rect.Left, range.left() + core::Grid::FixedCols);
    rect.Top = std::min(rect.Top, range.top() + core::Grid::FixedRows);
    rect.Right = std::max(rect.Right, range.right() + core::Grid::FixedCols);
    rect.Bottom = std::max(rect.Bottom, range.bottom() + core::Grid::FixedRows);
  }
  grid_.Selection = rect;
}

void TGridView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  // The headers' active-section fill depends on the current index, so both headers are repainted.
  horizontalHeader()->viewport()->update();
  verticalHeader()->viewport()->update();
  if (syncing_) return;
  SelectionToDocument();
  ReportCurrentCell();
}

void TGridView::mousePressEvent(QMouseEvent* event) {
  // A click on the current cell selects it again, which the program hears of
  // as it does of every other selection.
  const QModelIndex before = currentIndex();
  QTableView::mousePressEvent(event);
  // Only a press that lands on the cell that was already current, and still is, is reported here;
  // any other change of current cell goes through currentChanged.
  if (before.isValid() && currentIndex() == before &&
      indexAt(event->position().toPoint()) == before)
    ReportCurrentCell();
}

void TGridView::ReportCurrentCell() {
  const QModelIndex current = currentIndex();
  if (!current.isValid()) return;
  emit CurrentCellChanged(current.column() + core::Grid::FixedCols,
                          current.row() + core::Grid::FixedRows);
}

void TGridView::OnSectionResized(Qt::Orientation orientation, int logical, int newSize) {
  // Only user resizes are written to the document; resizes made by ApplySizes run under syncing_.
  if (syncing_) return;
  if (orientation == Qt::Horizontal) {
    grid_.SetColWidth(logical + core::Grid::FixedCols, newSize);
    return;
  }
  const int row = logical + core::Grid::FixedRows;
  grid_.SetRowHeight(row, newSize);
  // The row is recorded so that ApplySizes can set it back later if its height returns to the
  // default.
  if (newSize != grid_.DefaultRowHeight()) tallRows_.push_back(row);
}

void TGridView::OnSectionMoved(int oldVisual, int newVisual) {
  if (syncing_) return;
  // The header only showed the drag; the document's column moves, and the
  // header's sections go back to their places.
  syncing_ = true;
  // Moving the section back emits sectionMoved again; syncing_ makes that call return at once.
  horizontalHeader()->moveSection(newVisual, oldVisual);
  syncing_ = false;
  // Visual positions are turned into grid columns for the program.
  emit ColumnMoveRequested(oldVisual + core::Grid::FixedCols, newVisual + core::Grid::FixedCols);
}

void TGridView::ScrollToCell(int col, int row) {
  const QModelIndex index = IndexOf(col, row);
  if (index.isValid()) scrollTo(index);
}

void TGridView::CommitEditor() {
  // Nothing happens unless an editor is open for the current index.
  if (state() != QAbstractItemView::EditingState) return;
  if (QWidget* editor = indexWidget(currentIndex())) {
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
  }
}

void TGridView::OpenEditor() {
  if (inKeyDown_) {
    // While a KeyDown handler runs, opening is deferred. keyPressEvent opens the editor afterwards
    // with a trigger chosen by the key.
    editRequested_ = true;
  } else if (currentIndex().isValid()) {
    edit(currentIndex());
  }
}

bool TGridView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  // A cell under a merged area is edited as the area: its base cell's text,
  // in an editor over the whole area.
  QModelIndex target = index;
  if (index.isValid()) {
    // The target is the area's top-left cell. If the edit starts at the current cell, the current
    // index moves there too, so the editor and the current cell agree.
    const core::TGridRect area = grid_.MergedArea(index.column() + core::Grid::FixedCols,
                                                  index.row() + core::Grid::FixedRows);
    target = IndexOf(area.Left, area.Top);
    if (target != index && currentIndex() == index) setCurrentIndex(target);
  }
  // A key that opens the editor replaces the cell's text, as it does in a
  // spreadsheet; a double click or F2 keeps the text to change it.
  delegate_->SetReplaceOnOpen(trigger == QAbstractItemView::AnyKeyPressed);
  const bool opened = QTableView::edit(target, trigger, event);
  // The flag is true only during the base edit() call, where setEditorData reads and clears it.
  delegate_->SetReplaceOnOpen(false);
  return opened;
}

void TGridView::keyPressEvent(QKeyEvent* event) {
  // A key that VirtualKey maps to a non-zero code goes to the program's KeyDown handler first.
  // That handler may call OpenEditor, which sets editRequested_.
  if (const int key = VirtualKey(event->key(), event->modifiers())) {
    editRequested_ = false;
    inKeyDown_ = true;
    emit KeyDown(key, event->modifiers());
    inKeyDown_ = false;
    // Ctrl and Alt combinations are shortcuts (the clipboard keys among
    // them), not typing: they never open the editor.
    const bool shortcut = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
    // std::exchange clears the request whether or not the editor opens. It opens only when there
    // is a current cell and no editor is already open.
    if (std::exchange(editRequested_, false) && !shortcut && currentIndex().isValid() &&
        state() != QAbstractItemView::EditingState) {
      const bool typed = !event->text().isEmpty();
      // A key that typed text is passed on with AnyKeyPressed, so the editor receives it and
      // replaces the text. Other keys open it with EditKeyPressed, keeping the text. If edit()
      // fails, the key falls through to the handling below.
      if (edit(currentIndex(), typed ? AnyKeyPressed : EditKeyPressed, typed ? event : nullptr))
        return;
    }
  }
  const Qt::KeyboardModifiers mods =
      event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
  // Undo and redo are handled whether or not the key went to KeyDown.
  if (mods == Qt::ControlModifier && event->key() == Qt::Key_Z) return emit UndoRequested();
  if ((mods == Qt::ControlModifier && event->key() == Qt::Key_Y) ||
      (mods == (Qt::ControlModifier | Qt::ShiftModifier) && event->key() == Qt::Key_Z))
    return emit RedoRequested();
  // The platform's standard key sequences decide copy, cut and paste.
  if (event->matches(QKeySequence::Copy)) return Copy();
  if (event->matches(QKeySequence::Cut)) return Cut();
  if (event->matches(QKeySequence::Paste)) return Paste();
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Outside the editor, Enter and Tab move the current cell as they do when an edit ends.
      return MoveOn(TEditEnd::Advance);
    case Qt::Key_Tab:
      return MoveOn(event->modifiers() & Qt::ShiftModifier ? TEditEnd::Back : TEditEnd::Advance);
    case Qt::Key_Backtab:
      return MoveOn(TEditEnd::Back);
    default:
      // All other keys go to the base class, which may open the editor through AnyKeyPressed.
      QTableView::keyPressEvent(event);
  }
}

void TGridView::MoveOn(TEditEnd how) {
  const int lastCol = grid_.ColCount() - 1, lastRow = grid_.RowCount() - 1;
  // At least one data row and one data column beyond the first are needed.
  if (lastCol < 1 || lastRow < 1) return;
  // Moving on from a merged area leaves the whole area.
  const core::TGridRect area = grid_.MergedArea(grid_.Col, grid_.RowIndex);
  int col = grid_.Col, row = grid_.RowIndex;
  switch (how) {
    case TEditEnd::Advance:
      // Past the last cell of the last row a new row is appended in edit
      // mode; advancing never wraps to the first cell.
      if (area.Right < lastCol) {
        // For example, an area with Right 3 and lastCol 5 moves to column 4.
        col = area.Right + 1;
      } else if (row < lastRow || grid_.Editing) {
        if (row == lastRow) AppendRow();
        col = 1;
        ++row;
      }
      break;
    case TEditEnd::Back:
      if (area.Left > 1) {
        col = area.Left - 1;
      } else if (row > 1) {
        // Going back from the first column goes to the last column of the previous row.
        col = lastCol;
        --row;
      }
      break;
    case TEditEnd::Down:
      if (area.Bottom < lastRow) {
        row = area.Bottom + 1;
      } else if (grid_.Editing && appendOnArrowDown_ && appendOnArrowDown_()) {
        AppendRow();
        row = area.Bottom + 1;
      }
      break;
    case TEditEnd::Up:
      if (area.Top > 1) row = area.Top - 1;
      break;
    case TEditEnd::Revert:
      return;
  }
  SetCurrentCell(col, row);
}

void TGridView::AppendRow() {
  emit AppendRowRequested();
}

void TGridView::SetCurrentCell(int col, int row) {
  const QModelIndex index = IndexOf(col, row);
  // An invalid target, such as a row that does not exist, leaves the current cell unchanged.
  if (!index.isValid()) return;
  setCurrentIndex(index);
  scrollTo(index);
}

int TGridView::TextWidth(QStringView text, bool bold) const {
  // Both margins are added, matching the space the delegate leaves around cell text.
  return (bold ? headerMeasure_ : dataMeasure_)->Width(text) + 2 * TGridDelegate::CellMargin;
}

void TGridView::Copy() {
  // The document's selection is copied, not Qt's.
  QGuiApplication::clipboard()->setText(TTabText::Format(grid_, grid_.Selection));
}

void TGridView::Cut() {
  Copy();
  // The text is copied first; clearing the cells is left to whoever handles CutRequested.
  emit CutRequested();
}

void TGridView::Paste() {
  std::vector<std::vector<std::u16string>> rows;
  // The clipboard text is parsed into rows of cells and converted to UTF-16. The document changes
  // only if a PasteRequested handler changes it.
  for (const QStringList& row : TTabText::Parse(QGuiApplication::clipboard()->text())) {
    rows.emplace_back();
    for (const QString& text : row) rows.back().push_back(ToU16(text));
  }
  emit PasteRequested(rows);
}

void TGridView::PaintCorner(QWidget* corner) {
  QPainter painter(corner);
  const QRect rect = corner->rect();
  painter.fillRect(rect, palette().color(QPalette::Button));
  painter.setPen(palette().color(QPalette::Mid));
  painter.drawLine(rect.topRight(), rect.bottomRight());
  painter.drawLine(rect.bottomLeft(), rect.bottomRight());
  if (cornerPicture_.isNull()) return;
  // The device-independent size draws a high-DPI pixmap at its logical size, centred in the
  // corner.
  const QSize size = cornerPicture_.deviceIndependentSize().toSize();
  painter.drawPixmap(QRect(rect.center() - QPoint(size.width() / 2, size.height() / 2), size),
                     cornerPicture_);
}

bool TGridView::eventFilter(QObject* object, QEvent* event) {
  if (object == corner_ && event->type() == QEvent::Paint) {
    PaintCorner(corner_);
    // Returning true stops the button's own painting.
    return true;
  }
  // A right click on a header cell selects its row or column, as a left click does.
  if (event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
    const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
    if (object == horizontalHeader()->viewport()) {
      const int col = horizontalHeader()->logicalIndexAt(pos);
      if (col >= 0) selectColumn(col);
      // A press is consumed only when it lands on a section; otherwise the base class handles it.
      return col >= 0;
    }
    if (object == verticalHeader()->viewport()) {
      const int row = verticalHeader()->logicalIndexAt(pos);
      if (row >= 0) selectRow(row);
      return row >= 0;
    }
  }
  return QTableView::eventFilter(object, event);
}

}  // namespace app
