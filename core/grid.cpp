#include "core/grid.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace core {

Grid::Grid(int colCount, int rowCount) {
  SetColCount(colCount);
  SetRowCount(rowCount);
}

void Grid::SetRowCount(int count) {
  if (count < 0) throw std::out_of_range("negative row count");
  for (int r = count; r < RowCount(); ++r) ReleaseRow(rows_[r]);
  rows_.resize(count);
  CompactIfWasteful();
}

void Grid::SetColCount(int count) {
  if (count < 0) throw std::out_of_range("negative column count");
  int old = ColCount();
  colWidths_.resize(count, DefaultColWidth);
  if (old == 0 && count > 0) colWidths_[0] = HeaderColWidth;
  if (count < old) {
    const uint32_t keep = count > 0 ? count - 1 : 0;
    for (TRow& row : rows_) {
      if (row.Count > keep) Shrink(row, keep);
      if (TRowExtra* extra = Extra(row); extra && extra->Objects.size() > size_t(count))
        extra->Objects.resize(count);
      if (count == 0) SetCellHead(row, {});
    }
    CompactIfWasteful();
  }
}

std::u16string_view Grid::Cell(int col, int row) const {
  if (row < 0 || row >= RowCount() || col < 0) return {};
  return col == 0 ? HeadText(rows_[row]) : texts_.View(CellRef(rows_[row], col));
}

void Grid::SetCell(int col, int row, std::u16string_view text) {
  if (row < 0 || row >= RowCount() || col < 0 || col >= ColCount())
    throw std::out_of_range("cell outside the grid");
  TRow& r = rows_[row];
  if (col == 0) {
    SetCellHead(r, text);
  } else {
    if (static_cast<uint32_t>(col) > r.Count) {
      if (text.empty()) return;
      Grow(r, col);
    }
    // The new text is added before the old one is released: text may be a
    // view of a cell of this grid.
    const TTextRef added = texts_.Add(text);
    TTextRef& slot = Slot(r, col);
    texts_.Release(slot);
    slot = added;
  }
  CompactIfWasteful();
}

void Grid::SetCellHead(TRow& row, std::u16string_view text) {
  TRowExtra* extra = Extra(row);
  if (!extra && text.empty()) {
    row.Head = 0;
    return;
  }
  if (!extra) extra = &MakeExtra(row);
  const TTextRef added = texts_.Add(text);
  texts_.Release(extra->Head);
  extra->Head = added;
  extra->Number = 0;
}

std::u16string_view Grid::HeadText(const TRow& row) const {
  if (row.Head % 2 == 1) return NumberText(row.Head >> 1);
  const TRowExtra* extra = Extra(row);
  if (!extra) return {};
  return extra->Number ? NumberText(extra->Number) : texts_.View(extra->Head);
}

std::u16string_view Grid::NumberText(uint32_t number) const {
  const uint32_t block = number / NumberBlock;
  if (block >= numberBlocks_.size()) numberBlocks_.resize(block + 1);
  std::unique_ptr<char16_t[]>& texts = numberBlocks_[block];
  if (!texts) {
    // Each number of the block right-aligned in its own NumberUnits units.
    texts.reset(new char16_t[NumberBlock * NumberUnits]);
    for (uint32_t k = 0; k < NumberBlock; ++k) {
      char16_t* end = texts.get() + (k + 1) * NumberUnits;
      uint32_t n = block * NumberBlock + k;
      do {
        *--end = u'0' + n % 10;
        n /= 10;
      } while (n);
    }
  }
  uint32_t digits = 1;
  for (uint32_t n = number; n >= 10; n /= 10) ++digits;
  return {texts.get() + (number % NumberBlock + 1) * NumberUnits - digits, digits};
}

Grid::TRowExtra& Grid::MakeExtra(TRow& row) {
  uint32_t index;
  if (!freeExtras_.empty()) {
    index = freeExtras_.back();
    freeExtras_.pop_back();
    extras_[index] = TRowExtra();
  } else {
    index = static_cast<uint32_t>(extras_.size());
    extras_.emplace_back();
  }
  TRowExtra& extra = extras_[index];
  if (row.Head % 2 == 1) extra.Number = row.Head >> 1;
  row.Head = (index + 1) << 1;
  return extra;
}

// Gives the row `count` cells. A row of several cells gets as many slots as the
// grid has data columns, so that filling a row cell by cell moves it once.
void Grid::Grow(TRow& row, uint32_t count) {
  if (row.Count == 0 && count == 1) {
    row.Count = 1;
    row.One = {};
    return;
  }
  if (row.Count > 1 && row.One.Offset + row.Count == cells_.size()) {
    cells_.resize(cells_.size() + count - row.Count);  // the last run grows in place
    row.Count = count;
    return;
  }
  const uint32_t slots = std::max<uint32_t>(count, ColCount() > 1 ? ColCount() - 1 : 0);
  const size_t start = cells_.size();
  if (start + slots > UINT32_MAX) throw std::length_error("too many cells");
  cells_.resize(start + slots);
  if (row.Count == 1) {
    cells_[start] = row.One;
  } else if (row.Count > 1) {
    std::copy_n(cells_.begin() + row.One.Offset, row.Count, cells_.begin() + start);
    cellsWasted_ += row.Count;
  }
  row.One = {static_cast<uint32_t>(start), 0};
  row.Count = slots;
}

void Grid::Shrink(TRow& row, uint32_t count) {
  for (uint32_t c = count + 1; c <= row.Count; ++c) texts_.Release(Slot(row, c));
  if (row.Count > 1) {
    if (count <= 1) {
      const TTextRef first = count == 1 ? cells_[row.One.Offset] : TTextRef();
      cellsWasted_ += row.Count;
      row.One = first;
    } else {
      cellsWasted_ += row.Count - count;
    }
  }
  row.Count = count;
  if (count == 0) row.One = {};
}

void Grid::ReleaseRow(TRow& row) {
  Shrink(row, 0);
  if (TRowExtra* extra = Extra(row)) {
    texts_.Release(extra->Head);
    *extra = TRowExtra();
    freeExtras_.push_back((row.Head >> 1) - 1);
  }
  row.Head = 0;
}

// Once more than half of the text arena or of the cell list is released
// texts or slots, the live ones are copied into fresh storage.
void Grid::CompactIfWasteful() {
  constexpr size_t MinWaste = TTextArena::ChunkUnits;
  if (texts_.Wasted() > MinWaste && texts_.Wasted() * 2 > texts_.Used()) {
    TTextArena fresh;
    auto move = [&](TTextRef& ref) { ref = fresh.Add(texts_.View(ref)); };
    for (TRow& row : rows_)
      for (uint32_t c = 1; c <= row.Count; ++c) move(Slot(row, c));
    for (TRowExtra& extra : extras_) move(extra.Head);
    texts_ = std::move(fresh);
  }
  if (cellsWasted_ > 4096 && cellsWasted_ * 2 > cells_.size()) {
    std::vector<TTextRef> fresh;
    fresh.reserve(cells_.size() - cellsWasted_);
    for (TRow& row : rows_) {
      if (row.Count < 2) continue;
      const size_t start = fresh.size();
      fresh.insert(fresh.end(), cells_.begin() + row.One.Offset,
                   cells_.begin() + row.One.Offset + row.Count);
      row.One.Offset = static_cast<uint32_t>(start);
    }
    cells_ = std::move(fresh);
    cellsWasted_ = 0;
  }
}

std::shared_ptr<TCellObject> Grid::CellObject(int col, int row) const {
  if (row < 0 || row >= RowCount() || col < 0) return nullptr;
  const TRowExtra* extra = Extra(rows_[row]);
  if (!extra || col >= static_cast<int>(extra->Objects.size())) return nullptr;
  return extra->Objects[col];
}

void Grid::SetCellObject(int col, int row, std::shared_ptr<TCellObject> object) {
  if (row < 0 || row >= RowCount() || col < 0 || col >= ColCount())
    throw std::out_of_range("cell outside the grid");
  TRowExtra* extra = Extra(rows_[row]);
  if (!extra) {
    if (!object) return;
    extra = &MakeExtra(rows_[row]);
  }
  if (col >= static_cast<int>(extra->Objects.size())) extra->Objects.resize(col + 1);
  extra->Objects[col] = std::move(object);
}

int Grid::RowHeight(int row) const {
  const TRowExtra* extra = Extra(rows_.at(row));
  return extra ? extra->Height : DefaultRowHeight;
}

void Grid::SetRowHeight(int row, int height) {
  TRow& r = rows_.at(row);
  TRowExtra* extra = Extra(r);
  if (!extra && height == DefaultRowHeight) return;
  (extra ? *extra : MakeExtra(r)).Height = height;
}

void Grid::Clear() {
  // Only the heights stay: the texts, slots and objects go in a few frees.
  std::vector<TRowExtra> kept;
  for (TRow& row : rows_) {
    const TRowExtra* extra = Extra(row);
    const int height = extra ? extra->Height : DefaultRowHeight;
    row.Reset();
    if (height != DefaultRowHeight) {
      kept.emplace_back().Height = height;
      row.Head = static_cast<uint32_t>(kept.size()) << 1;
    }
  }
  extras_ = std::move(kept);
  freeExtras_ = {};
  cells_ = {};
  cellsWasted_ = 0;
  texts_ = TTextArena();
}

void Grid::RenumberRows() {
  if (ColCount() == 0) return;
  for (int r = 1; r < RowCount(); ++r) {
    TRow& row = rows_[r];
    if (TRowExtra* extra = Extra(row)) {
      texts_.Release(extra->Head);
      extra->Head = {};
      extra->Number = r;
    } else {
      row.Head = static_cast<uint32_t>(r) << 1 | 1;
    }
  }
  CompactIfWasteful();
}

void Grid::RenumberCols() {
  if (RowCount() == 0) return;
  for (int c = 1; c < ColCount(); ++c) SetCell(c, 0, NumberText(c));
}

void Grid::RenumberHeaders() {
  RenumberRows();
  RenumberCols();
}

int Grid::UsedRowCount() const {
  for (int r = RowCount() - 1; r >= 1; --r) {
    const TRow& row = rows_[r];
    const int end = std::min<int>(row.Count, ColCount() - 1);
    for (int c = 1; c <= end; ++c)
      if (CellRef(row, c).Length) return r;
  }
  return 0;
}

int Grid::UsedColCount() const {
  // One pass over the rows instead of one per column: the widest non-empty cell wins.
  int used = 0;
  for (int r = 1; r < RowCount(); ++r) {
    const TRow& row = rows_[r];
    for (int c = std::min<int>(row.Count, ColCount() - 1); c > used; --c)
      if (CellRef(row, c).Length) {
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
  for (int r = row; r < row + count; ++r) ReleaseRow(rows_[r]);
  rows_.erase(rows_.begin() + row, rows_.begin() + row + count);
  CompactIfWasteful();
}

void Grid::MoveColumn(int from, int to) {
  if (from < 1 || to < 1 || from >= ColCount() || to >= ColCount())
    throw std::out_of_range("column outside the grid");
  if (from == to) return;
  // Rotates the span of columns in a list whose entry `first` is column `col0`.
  auto rotate = [&](auto first, int col0) {
    const int a = std::min(from, to) - col0, b = std::max(from, to) - col0;
    if (from < to)
      std::rotate(first + a, first + a + 1, first + b + 1);
    else
      std::rotate(first + a, first + b, first + b + 1);
  };
  // Rows hold cells only up to their last set one; a row whose cells all lie
  // left of the moved span has nothing to move.
  const uint32_t low = std::min(from, to), reach = std::max(from, to);
  for (TRow& row : rows_) {
    if (row.Count >= low) {
      if (row.Count < reach) Grow(row, reach);
      rotate(cells_.begin() + row.One.Offset, 1);
    }
    if (TRowExtra* extra = Extra(row); extra && extra->Objects.size() > low) {
      if (extra->Objects.size() <= reach) extra->Objects.resize(reach + 1);
      rotate(extra->Objects.begin(), 0);
    }
  }
  rotate(colWidths_.begin(), 0);
}

}  // namespace core
