// The main window's modes, row keys, the grid's own row and column changes, the
// current cell and the cell information.
#include "app/form1.h"

#include <algorithm>
#include <string>

#include "app/utf8.h"
#include "core/grid_growth.h"
#include "core/word_count.h"

namespace app {
namespace {

// The visible mode panel gets this width and the hidden one gets 0.
constexpr int ModePanelWidth = 70;

}  // namespace

void TForm1::SetViewMode() {
  Grid.Editing = false;
  AppendOnArrowDown = false;
  // An all-empty grid keeps its size; only a grid with used rows has its trailing empty rows
  // trimmed. Columns are never trimmed here.
  if (Grid.UsedRowCount() > 0) {
    const int before = Grid.RowCount();
    Editor.TrimRows();
    // Only when trimming removed rows is the selection clamped and the platform told about the
    // grid change.
    if (Grid.RowCount() != before) {
      KeepSelectionInGrid();
      platform_.GridChanged();
    }
  }
}

void TForm1::SetEditMode() {
  Grid.Editing = true;
  AppendOnArrowDown = true;
}

void TForm1::ShowMode() {
  const bool edit = IsEditMode();
  // In edit mode the view-mode panel is the one shown, and the other way round, so the visible
  // panel is the one that switches to the other mode.
  StatusBar.SetWidth(PanelEditMode, edit ? 0 : ModePanelWidth);
  StatusBar.SetWidth(PanelViewMode, edit ? ModePanelWidth : 0);
  modeImage_ = edit ? ImageEditMode : ImageViewMode;
  platform_.Repaint();
}

void TForm1::ToggleMode() {
  if (IsEditMode())
    SetViewMode();
  else
    SetEditMode();
  ShowMode();
}

void TForm1::GridKeyDown(int key, TShiftState shift) {
  // View mode and a running file operation ignore all keys here.
  if (IsViewMode() || fileOperationRunning_) return;
  // Delete empties the selected cells, as a spreadsheet's does.
  if (key == KeyDelete && !shift.Shift && !shift.Ctrl && !shift.Alt) {
    CutCells();
    return;
  }
  const core::TGridRect sel = Grid.Selection;
  // Fixed columns such as the row-number column are not data columns.
  const int dataCols = Grid.ColCount() - core::Grid::FixedCols;
  const int selCols = sel.Right - sel.Left + 1, selRows = sel.Bottom - sel.Top + 1;
  const int lastRow = Grid.RowCount() - 1;
  // A selection spanning every data column counts as whole rows. There, only Insert on a single
  // row acts, and every other key does nothing. With one data column, a single cell already counts
  // as a whole row.
  if (selCols == dataCols) {
    if (key == KeyInsert && selRows == 1) InsertRowsAboveSelection();
    return;
  }
  if (selCols == 1 && selRows == 1) {
    // Down on the last row appends one row, but only if the grid may grow to lastRow + 1 rows.
    if (key == KeyDown && sel.Top == lastRow) {
      if (!RoomInGrid(lastRow + 1, dataCols)) return;
      platform_.BeginUpdate();
      // The platform inserts the visible row around the callback that adds the data row. The
      // BeginUpdate/EndUpdate pair keeps this to one update.
      platform_.GridInsertRows(lastRow + 1, 1, [&] { Editor.AppendRow(); });
      Grid.RenumberRows();
      platform_.EndUpdate();
    }
    // Keys at or above KeyFirstCharacter open the in-place editor on the single cell. Down is
    // below it, so an append opens no editor.
    if (key >= KeyFirstCharacter) platform_.OpenEditor();
  }
}

// The sizes are int64_t so callers can pass sums such as lastRow + n without int overflow. On
// refusal, the warning names the asked size and the cell limit.
bool TForm1::RoomInGrid(int64_t rows, int64_t cols) {
  if (core::FitsGrid(rows, cols)) return true;
  ShowWarning(u"表のセルが多すぎるため、これ以上広げられません（" + FromUtf8(std::to_string(rows)) +
              u" 行 × " + FromUtf8(std::to_string(cols)) + u" 列。扱えるのは " +
              FromUtf8(std::to_string(core::MaxGridCells)) + u" セルまでです）");
  return false;
}

void TForm1::InsertRowsAboveSelection() {
  if (IsViewMode() || fileOperationRunning_) return;
  CommitEditor();
  const core::TGridRect sel = Grid.Selection;
  const int lastRow = Grid.RowCount() - 1;
  // r is clamped to 1..lastRow + 1, so a selection on the header row inserts at the first data
  // row.
  const int r = std::clamp(sel.Top, 1, lastRow + 1);
  // One row is inserted for each selected row, with at least one. The bottom is clipped to the
  // last row. Selecting rows 2–3 gives r = 2 and n = 2.
  const int n = std::max(1, std::min(sel.Bottom, lastRow) - r + 1);
  if (!RoomInGrid(int64_t{lastRow} + n, Grid.ColCount() - 1)) return;
  platform_.BeginUpdate();
  platform_.GridInsertRows(r, n, [&] { Editor.InsertRows(r, n); });
  Grid.RenumberRows();
  // The new rows become the selection.
  SelectRows(r, n);
  platform_.EndUpdate();
}

void TForm1::DeleteSelectedRows() {
  if (IsViewMode() || fileOperationRunning_) return;
  CommitEditor();
  const core::TGridRect sel = Grid.Selection;
  const int lastRow = Grid.RowCount() - 1;
  // A selection outside the data rows deletes nothing.
  if (sel.Top < 1 || sel.Top > lastRow) return;
  platform_.BeginUpdate();
  int r = sel.Top;
  // The count is clipped so the range does not reach past the last row.
  const int n = std::min(sel.Bottom - sel.Top + 1, lastRow - r + 1);
  int s = r;
  Editor.BeginGroup();
  // Deleting every data row keeps one empty row: put it in first.
  if (r == 1 && n == Grid.RowCount() - core::Grid::FixedRows) {
    // The empty row goes in at row 1, pushing the selected rows to 2..n+1, so removal starts at s
    // = 2. Both steps are in one group, so one undo brings back all rows.
    platform_.GridInsertRows(1, 1, [&] { Editor.InsertRows(1, 1); });
    s = 2;
  }
  platform_.GridRemoveRows(s, n, [&] { Editor.RemoveRows(s, n); });
  Editor.EndGroup();
  Grid.RenumberRows();
  // When the deleted rows were the last ones, r is past the end and the row above is selected
  // instead. For example, deleting 9–10 of 10 selects row 8.
  if (r > Grid.RowCount() - 1) --r;
  SelectRows(r, 1);
  platform_.EndUpdate();
}

void TForm1::SelectRows(int row, int count) {
  SelectCell(1, row);
  // The rows are selected from column 1 to the last data column, and at least column 1 when there
  // are no data columns.
  Grid.Selection = {1, row, std::max(1, Grid.ColCount() - 1), row + count - 1};
  platform_.SelectionChanged();
}

void TForm1::SelectCell(int col, int row) {
  // GridSelectCell runs first so the information panel matches the new cell.
  GridSelectCell(col, row);
  Grid.Col = col;
  Grid.RowIndex = row;
  Grid.Selection = {col, row, col, row};
  platform_.ScrollIntoView(col, row);
  platform_.SelectionChanged();
}

void TForm1::SetCellText(int col, int row, std::u16string_view text) {
  if (IsViewMode() || fileOperationRunning_) return;
  // SetCells reports whether any text changed; only a real change repaints.
  if (Editor.SetCells(col, row, {{std::u16string(text)}})) platform_.Repaint();
  ShowCellInfo();
}

void TForm1::CutCells() {
  if (IsViewMode() || fileOperationRunning_) return;
  if (Editor.ClearCells(Grid.Selection)) platform_.Repaint();
  ShowCellInfo();
}

void TForm1::PasteCells(const TCellRows& rows) {
  if (IsViewMode() || fileOperationRunning_) return;
  // A selection on a fixed row or column pastes from the first data cell.
  const int left = std::max(Grid.Selection.Left, 1), top = std::max(Grid.Selection.Top, 1);
  size_t widest = 0;
  for (const auto& row : rows) widest = std::max(widest, row.size());
  // What reaches beyond the last row or column grows the grid first, so that
  // nothing pasted is dropped; growing and writing undo as one change.
  const int64_t needRows = int64_t(top) + int64_t(rows.size());
  const int64_t needCols = int64_t(left) + int64_t(widest);
  // RoomInGrid takes data rows and columns, so the fixed row and column are subtracted from the
  // size after growth.
  if (!RoomInGrid(std::max<int64_t>(needRows, Grid.RowCount()) - 1,
                  std::max<int64_t>(needCols, Grid.ColCount()) - 1))
    return;
  const int addRows = static_cast<int>(std::max<int64_t>(needRows - Grid.RowCount(), 0));
  const int addCols = static_cast<int>(std::max<int64_t>(needCols - Grid.ColCount(), 0));
  Editor.BeginGroup();
  // Inserting at RowCount appends after the last row.
  if (addRows > 0) Editor.InsertRows(Grid.RowCount(), addRows);
  if (addCols > 0) Editor.AddCols(addCols);
  const bool changed = Editor.SetCells(left, top, rows);
  Editor.EndGroup();
  // Growth changes the headers and the grid's size, so it needs renumbering and GridChanged. A
  // paste that stays inside the grid only repaints.
  if (addRows > 0 || addCols > 0) {
    Grid.RenumberHeaders();
    platform_.GridChanged();
  } else if (changed) {
    platform_.Repaint();
  }
  ShowCellInfo();
}

void TForm1::AppendRow() {
  if (IsViewMode() || fileOperationRunning_) return;
  // RowCount is the number of data rows once one more row is added.
  if (!RoomInGrid(Grid.RowCount(), Grid.ColCount() - 1)) return;
  const int row = Grid.RowCount();
  platform_.GridInsertRows(row, 1, [&] { Editor.AppendRow(); });
  GridAutoAddRow(row);
}

void TForm1::MoveColumn(int from, int to) {
  // Unlike the text edits, a move is not refused in view mode. Column indexes must both lie within
  // the data columns.
  if (fileOperationRunning_ || from == to || std::min(from, to) < 1 ||
      std::max(from, to) >= Grid.ColCount())
    return;
  Editor.MoveColumn(from, to);
  // A selected column goes with its cells.
  if (Grid.Col == from) Grid.Col = to;
  if (Grid.Selection.Left == from && Grid.Selection.Right == from)
    Grid.Selection.Left = Grid.Selection.Right = to;
  GridColumnMoved(from, to);
  platform_.SelectionChanged();
  ShowCellInfo();
}

// View mode takes back only what can be done there: sorts and moved columns
// (and rows appended in edit mode); a cell's text never changes in it.
void TForm1::Undo() {
  if (fileOperationRunning_ || (IsViewMode() && !Editor.UndoKeepsTexts())) return;
  // The history step fills area with the cells it changed, if any, and ShowHistoryStep selects
  // them.
  std::optional<core::TGridRect> area;
  if (Editor.Undo(&area)) ShowHistoryStep(area);
}

void TForm1::Redo() {
  if (fileOperationRunning_ || (IsViewMode() && !Editor.RedoKeepsTexts())) return;
  std::optional<core::TGridRect> area;
  if (Editor.Redo(&area)) ShowHistoryStep(area);
}

void TForm1::ShowHistoryStep(const std::optional<core::TGridRect>& area) {
  Grid.RenumberHeaders();
  platform_.GridChanged();
  if (area) {
    Grid.Col = area->Left;
    Grid.RowIndex = area->Top;
    Grid.Selection = *area;
  }
  // An undone growth or deletion can change the grid's size, so the selection is clamped after
  // area is applied.
  KeepSelectionInGrid();
  platform_.SelectionChanged();
  platform_.ScrollIntoView(Grid.Col, Grid.RowIndex);
  ShowCellInfo();
}

void TForm1::CommitEditor() {
  // The in-place editor is only in use in edit mode.
  if (IsEditMode()) platform_.CommitEditor();
}

void TForm1::GridAutoAddRow(int row) {
  Grid.RenumberRows();
  platform_.Repaint();
}

void TForm1::GridColumnMoved(int fromIndex, int toIndex) {
  Grid.RenumberCols();
  platform_.Repaint();
}

void TForm1::GridSelectCell(int col, int row) {
  // Cell information shows only in view mode and only while no busy cursor is up. Otherwise the
  // panel is cleared.
  const bool show = IsViewMode() && !platform_.IsBusyCursor();
  StatusBar.SetText(PanelInfo, show ? CurrentCellInfo(col, row) : u"");
}

std::u16string TForm1::CurrentCellInfo(int col, int row) {
  std::u16string info = CellInfo(Grid.Cell(col, row));
  // The reading is appended only when SortByReading is 1 and the cell has text.
  if (SortByReading == 1 && !Grid.Cell(col, row).empty())
    info += u" 読み: " + ReadingOrder.CellReading(Grid, col, row);
  return info;
}

std::u16string TForm1::CellInfo(std::u16string_view text) {
  const int chars = core::CountChars(text);
  // The figure in parentheses is twice the character count. "あいうえお" gives "文字数:5(10)".
  const std::string info = "文字数:" + std::to_string(chars) + "(" + std::to_string(chars * 2) +
                           ") 語数:" + std::to_string(core::CountWords(text));
  return FromUtf8(info);
}

THAlign TForm1::GridGetAlignment(int row, int col) const {
  // The header row is centred, the row-number column is right-aligned, and data cells are
  // left-aligned.
  if (row == 0) return THAlign::Center;
  if (col == 0) return THAlign::Right;
  return THAlign::Left;
}

void TForm1::KeepSelectionInGrid() {
  // The last column and row are at least 1, so even a grid without data cells clamps to cell (1,
  // 1).
  const int lastCol = std::max(1, Grid.ColCount() - 1), lastRow = std::max(1, Grid.RowCount() - 1);
  auto clampCol = [&](int c) { return std::clamp(c, 1, lastCol); };
  auto clampRow = [&](int r) { return std::clamp(r, 1, lastRow); };
  const core::TGridRect old = Grid.Selection;
  const int oldCol = Grid.Col, oldRow = Grid.RowIndex;
  Grid.Col = clampCol(Grid.Col);
  Grid.RowIndex = clampRow(Grid.RowIndex);
  Grid.Selection = {clampCol(old.Left), clampRow(old.Top), clampCol(old.Right),
                    clampRow(old.Bottom)};
  // SelectionChanged goes out only when clamping moved something.
  if (!(Grid.Selection == old) || Grid.Col != oldCol || Grid.RowIndex != oldRow)
    platform_.SelectionChanged();
}

}  // namespace app
