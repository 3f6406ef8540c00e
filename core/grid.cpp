#include "core/grid.h"

#include <algorithm>
#include <stdexcept>

namespace core {
namespace {

std::u16string DecimalText(int n) {
  std::string ascii = std::to_string(n);
  return std::u16string(ascii.begin(), ascii.end());
}

}  // namespace

Grid::Grid(int colCount, int rowCount) {
  SetColCount(colCount);
  SetRowCount(rowCount);
}

void Grid::SetRowCount(int count) {
  if (count < 0) throw std::out_of_range("negative row count");
  rows_.resize(count);
}

void Grid::SetColCount(int count) {
  if (count < 0) throw std::out_of_range("negative column count");
  int old = ColCount();
  colWidths_.resize(count, DefaultColWidth);
  if (old == 0 && count > 0) colWidths_[0] = HeaderColWidth;
  if (count < old) {
    for (TRow& row : rows_) {
      if (static_cast<int>(row.Cells.size()) > count) row.Cells.resize(count);
      if (row.Objects && static_cast<int>(row.Objects->size()) > count) row.Objects->resize(count);
    }
  }
}

std::u16string_view Grid::Cell(int col, int row) const {
  if (row < 0 || row >= RowCount() || col < 0) return {};
  const auto& cells = rows_[row].Cells;
  return col < static_cast<int>(cells.size()) ? cells[col].View() : std::u16string_view();
}

void Grid::SetCell(int col, int row, std::u16string_view text) {
  if (row < 0 || row >= RowCount() || col < 0 || col >= ColCount())
    throw std::out_of_range("cell outside the grid");
  auto& cells = rows_[row].Cells;
  if (col >= static_cast<int>(cells.size())) {
    if (text.empty()) return;
    cells.resize(col + 1);
  }
  cells[col].Assign(text);
}

std::shared_ptr<TCellObject> Grid::CellObject(int col, int row) const {
  if (row < 0 || row >= RowCount() || col < 0) return nullptr;
  const auto& objects = rows_[row].Objects;
  if (!objects || col >= static_cast<int>(objects->size())) return nullptr;
  return (*objects)[col];
}

void Grid::SetCellObject(int col, int row, std::shared_ptr<TCellObject> object) {
  if (row < 0 || row >= RowCount() || col < 0 || col >= ColCount())
    throw std::out_of_range("cell outside the grid");
  auto& objects = rows_[row].Objects;
  if (!objects) {
    if (!object) return;
    objects = std::make_unique<std::vector<std::shared_ptr<TCellObject>>>();
  }
  if (col >= static_cast<int>(objects->size())) objects->resize(col + 1);
  (*objects)[col] = std::move(object);
}

void Grid::Clear() {
  for (TRow& row : rows_) {
    row.Cells.clear();
    row.Cells.shrink_to_fit();
    row.Objects.reset();
  }
}

void Grid::RenumberRows() {
  if (ColCount() == 0) return;
  for (int r = 1; r < RowCount(); ++r) SetCell(0, r, DecimalText(r));
}

void Grid::RenumberCols() {
  if (RowCount() == 0) return;
  for (int c = 1; c < ColCount(); ++c) SetCell(c, 0, DecimalText(c));
}

void Grid::RenumberHeaders() {
  RenumberRows();
  RenumberCols();
}

int Grid::UsedRowCount() const {
  for (int r = RowCount() - 1; r >= 1; --r) {
    const auto& cells = rows_[r].Cells;
    int end = std::min<int>(cells.size(), ColCount());
    for (int c = 1; c < end; ++c)
      if (!cells[c].Empty()) return r;
  }
  return 0;
}

int Grid::UsedColCount() const {
  // One pass over the rows instead of one per column: the widest non-empty cell wins.
  int used = 0;
  for (int r = 1; r < RowCount(); ++r) {
    const auto& cells = rows_[r].Cells;
    for (int c = std::min<int>(cells.size(), ColCount()) - 1; c > used; --c)
      if (!cells[c].Empty()) {
        used = c;
        break;
      }
  }
  return used;
}

void Grid::TrimRows() {
  if (int used = UsedRowCount(); used > 0) SetRowCount(used + 1);
}

void Grid::TrimCols() {
  if (int used = UsedColCount(); used > 0) SetColCount(used + 1);
}

void Grid::SwapRows(int a, int b) {
  std::swap(rows_.at(a), rows_.at(b));
}

void Grid::InsertRows(int row, int count) {
  if (row < 0 || row > RowCount() || count < 0) throw std::out_of_range("row outside the grid");
  std::vector<TRow> fresh(count);
  rows_.insert(rows_.begin() + row, std::make_move_iterator(fresh.begin()),
               std::make_move_iterator(fresh.end()));
}

void Grid::RemoveRows(int row, int count) {
  if (row < 0 || count < 0 || row + count > RowCount())
    throw std::out_of_range("row outside the grid");
  rows_.erase(rows_.begin() + row, rows_.begin() + row + count);
}

void Grid::MoveColumn(int from, int to) {
  if (from < 0 || to < 0 || from >= ColCount() || to >= ColCount())
    throw std::out_of_range("column outside the grid");
  if (from == to) return;
  auto rotate = [&](auto& v) {
    if (from < to)
      std::rotate(v.begin() + from, v.begin() + from + 1, v.begin() + to + 1);
    else
      std::rotate(v.begin() + to, v.begin() + from, v.begin() + from + 1);
  };
  // Rows store cells only up to their last set one; a row whose cells all lie
  // left of the moved span has nothing to move.
  const size_t low = std::min(from, to), reach = std::max(from, to) + 1;
  auto moveIn = [&](auto& cells) {
    if (cells.size() <= low) return;
    if (cells.size() < reach) cells.resize(reach);
    rotate(cells);
  };
  for (TRow& row : rows_) {
    moveIn(row.Cells);
    if (row.Objects) moveIn(*row.Objects);
  }
  rotate(colWidths_);
}

}  // namespace core
