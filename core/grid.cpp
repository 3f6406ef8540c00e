/*
 * Holds a table of cell texts in compact per-row records. Column 0 is each row's head, kept either
 * as a row number packed into TRow::Head or in a row extra. Data cells 1..Count sit inline in
 * TRow::One for a single cell, or as a run in the shared slot list cells_. Texts live in the arena
 * texts_, and released texts and slots are waste until CompactIfWasteful copies the live ones into
 * fresh storage. Extras also hold row heights and per-cell objects, whose MergeCols/MergeRows make
 * a cell the base of a merged area; mergeBases_ counts the bases and mergesStale_ marks the cached
 * area index for a rebuild on next use.
 */
#include "core/grid.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace core {
namespace {

// Caps only upward: values above INT_MAX become INT_MAX, and smaller ones pass unchanged.
int ClampToInt(int64_t value) {
  return static_cast<int>(std::min<int64_t>(value, std::numeric_limits<int>::max()));
}

// A span's far edge, kept within int whatever the span.
int Reach(int from, int span) {
  // A span below 1 counts as 1, so Reach(3, 0) is 3 and Reach(3, 2) is 4; the sum is taken in
  // int64 so a huge span stops at INT_MAX.
  return ClampToInt(int64_t(from) + std::max(span, 1) - 1);
}

// A base cell and the span to give it, gathered during ForEachBase and applied afterwards, so the
// object lists are not changed while they are being walked.
struct TSpan {
  int Col, Row, Cols, Rows;
};

}  // namespace

Grid::Grid(int colCount, int rowCount) {
  SetColCount(colCount);
  SetRowCount(rowCount);
}

void Grid::SetRowCount(int count) {
  if (count < 0) throw std::out_of_range("negative row count");
  // Areas based in kept rows that reach into the dropped rows are shortened while those rows still
  // exist.
  if (count < RowCount()) NarrowAreas(count, RowCount() - count);
  // Dropped rows give back their texts, slots and extras before the vector shrinks.
  for (int r = count; r < RowCount(); ++r) ReleaseRow(rows_[r]);
  rows_.resize(count);
  mergesStale_ = true;
  CompactIfWasteful();
}

void Grid::SetColCount(int count) {
  if (count < 0) throw std::out_of_range("negative column count");
  int old = ColCount();
  if (count < old) {
    // Areas reaching beyond the last column left are clipped to it.
    std::vector<TSpan> clip;
    // Only bases in kept columns whose area reaches column count or beyond are clipped. With count
    // 5, a base at column 3 spanning 4 (columns 3..6) becomes span 2.
    ForEachBase(RowCount(), [&](int col, int r, const TCellObject& o) {
      if (col < count && Reach(col, o.MergeCols) >= count)
        clip.push_back({col, r, count - col, o.MergeRows});
    });
    for (const TSpan& b : clip) SetSpan(b.Col, b.Row, b.Cols, b.Rows);
  }
  colWidths_.resize(count, DefaultColWidth);
  mergesStale_ = true;
  // The first column created is the head column and gets HeaderColWidth.
  if (old == 0 && count > 0) colWidths_[0] = HeaderColWidth;
  if (count < old) {
    // Column 0 is the head, so count columns leave count - 1 data cells per row; count 4 keeps
    // cells 1..3.
    const uint32_t keep = count > 0 ? count - 1 : 0;
    for (TRow& row : rows_) {
      if (row.Count > keep) Shrink(row, keep);
      if (TRowExtra* extra = Extra(row); extra && extra->Objects.size() > size_t(count)) {
        // Bases among the dropped objects leave the count before the list is cut.
        mergeBases_ -= CountBases(extra->Objects, count);
        extra->Objects.resize(count);
      }
      // With no columns left, the heads are cleared too.
      if (count == 0) SetCellHead(row, {});
    }
    CompactIfWasteful();
  }
}

std::u16string_view Grid::Cell(int col, int row) const {
  // Reads outside the grid's rows or at a negative column give the empty text instead of throwing.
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
    // A row holds cells only up to its last set one, so an empty text past that end changes
    // nothing; otherwise the row grows to col cells.
    if (static_cast<uint32_t>(col) > r.Count) {
      if (text.empty()) return;
      Grow(r, col);
    }
    // A changed text drops the cell's stored reading; a row with no extra has no object to clear.
    if (Extra(r) && texts_.View(Slot(r, col)) != text) SetStoredReading(col, row, {});
    Store(Slot(r, col), text);
  }
  CompactIfWasteful();
}

void Grid::SetRowCells(int row, std::span<const std::u16string_view> texts) {
  if (row < 0 || row >= RowCount()) throw std::out_of_range("row outside the grid");
  if (texts.empty()) return;
  const uint32_t count = static_cast<uint32_t>(texts.size());
  // Column 0 is the head, so n texts need n + 1 columns: 3 texts widen a 2-column grid to 4.
  if (ColCount() <= static_cast<int>(count)) SetColCount(static_cast<int>(count) + 1);
  TRow& r = rows_[row];
  // Exact growth gives just count slots; cells past count in a longer row keep their texts.
  if (r.Count < count) Grow(r, count, true);
  // texts[0] goes to column 1.
  for (uint32_t c = 1; c <= count; ++c) Store(Slot(r, c), texts[c - 1]);
  CompactIfWasteful();
}

void Grid::SetCellHead(TRow& row, std::u16string_view text) {
  TRowExtra* extra = Extra(row);
  // An empty head on a row with no extra just zeroes Head, which also drops a packed row number.
  if (!extra && text.empty()) {
    row.Head = 0;
    return;
  }
  if (!extra) extra = &MakeExtra(row);
  Store(extra->Head, text);
  // A stored text replaces any row number the extra held, since HeadText prefers a nonzero Number.
  extra->Number = 0;
}

// The new text is added before the old one is released: text may be a view of
// a cell of this grid.
void Grid::Store(TTextRef& slot, std::u16string_view text) {
  const TTextRef added = texts_.Add(text);
  texts_.Release(slot);
  slot = added;
}

std::u16string_view Grid::HeadText(const TRow& row) const {
  // An odd Head is a packed row number (Head >> 1); an even one is 0 or an extra's index.
  if (row.Head % 2 == 1) return NumberText(row.Head >> 1);
  const TRowExtra* extra = Extra(row);
  if (!extra) return {};
  return extra->Number ? NumberText(extra->Number) : texts_.View(extra->Head);
}

uint32_t Grid::RowNumber(int row) const {
  const TRow& record = rows_.at(row);
  // 0 when the head holds text or nothing; at() throws for a row outside the grid.
  if (record.Head % 2 == 1) return record.Head >> 1;
  const TRowExtra* extra = Extra(record);
  return extra ? extra->Number : 0;
}

std::u16string_view Grid::NumberText(uint32_t number) const {
  // The number's digits are cached in blocks of NumberBlock numbers, each built on first use.
  // Views stay valid when numberBlocks_ grows, since only the owning pointers move.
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
  // The view ends at the end of the number's own slot and spans its digits: 42 is the last 2 units
  // of slot 42 % NumberBlock.
  return {texts.get() + (number % NumberBlock + 1) * NumberUnits - digits, digits};
}

Grid::TRowExtra& Grid::MakeExtra(TRow& row) {
  uint32_t index;
  // Freed extras are reused before the list grows.
  if (!freeExtras_.empty()) {
    index = freeExtras_.back();
    freeExtras_.pop_back();
    extras_[index] = TRowExtra();
  } else {
    index = static_cast<uint32_t>(extras_.size());
    extras_.emplace_back();
  }
  TRowExtra& extra = extras_[index];
  extra.Height = defaultRowHeight_;
  // A packed row number moves into the extra, because Head is about to hold the index.
  if (row.Head % 2 == 1) extra.Number = row.Head >> 1;
  // Index + 1 keeps Head even and nonzero: index 0 gives 2, and ReleaseRow inverts it with (Head
  // >> 1) - 1.
  row.Head = (index + 1) << 1;
  return extra;
}

// Gives the row `count` cells. Unless `exact`, a row of several cells gets as
// many slots as the grid has data columns, so that filling a row cell by cell
// moves it once.
void Grid::Grow(TRow& row, uint32_t count, bool exact) {
  // A single cell lives in row.One itself and takes no slot.
  if (row.Count == 0 && count == 1) {
    row.Count = 1;
    row.One = {};
    return;
  }
  // A run that ends cells_ extends in place to exactly count, whatever exact says.
  if (row.Count > 1 && row.One.Offset + row.Count == cells_.size()) {
    cells_.resize(cells_.size() + count - row.Count);  // the last run grows in place
    row.Count = count;
    return;
  }
  // With ColCount 10 and not exact, count 2 gives 9 slots, so later cells fill in without moving
  // the row.
  const uint32_t slots =
      exact ? count : std::max<uint32_t>(count, ColCount() > 1 ? ColCount() - 1 : 0);
  const size_t start = cells_.size();
  // Slot offsets are uint32, so cells_ may not pass UINT32_MAX entries.
  if (start + slots > UINT32_MAX) throw std::length_error("too many cells");
  cells_.resize(start + slots);
  // The inline cell or the old run is copied to the new run, and the old run's slots count as
  // waste.
  if (row.Count == 1) {
    cells_[start] = row.One;
  } else if (row.Count > 1) {
    std::copy_n(cells_.begin() + row.One.Offset, row.Count, cells_.begin() + start);
    cellsWasted_ += row.Count;
  }
  row.One = {static_cast<uint32_t>(start), 0};
  row.Count = slots;
}

void Grid::ReserveCells(int rows, int cols) {
  if (rows < 1 || cols < 2) return;  // a row of one cell takes no slot
  cells_.reserve(cells_.size() + static_cast<size_t>(rows) * static_cast<size_t>(cols));
}

void Grid::Shrink(TRow& row, uint32_t count) {
  // Texts of the cells past count are released first.
  for (uint32_t c = count + 1; c <= row.Count; ++c) texts_.Release(Slot(row, c));
  if (row.Count > 1) {
    // Shrinking to 0 or 1 cells drops the whole run as waste, and cell 1's text moves inline into
    // One.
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
  // Emptying the row also releases its texts and frees its slots.
  Shrink(row, 0);
  if (TRowExtra* extra = Extra(row)) {
    mergeBases_ -= CountBases(extra->Objects);
    texts_.Release(extra->Head);
    *extra = TRowExtra();
    // The extra's index goes back to the free list for MakeExtra.
    freeExtras_.push_back((row.Head >> 1) - 1);
  }
  row.Head = 0;
}

// Once more than half of the text arena or of the cell list is released
// texts or slots, the live ones are copied into fresh storage.
void Grid::CompactIfWasteful() {
  // Less than one chunk of waste never triggers a copy, so small grids do not compact.
  constexpr size_t MinWaste = TTextArena::ChunkUnits;
  if (texts_.Wasted() > MinWaste && texts_.Wasted() * 2 > texts_.Used()) {
    TTextArena fresh;
    // Each live text is copied and its ref repointed; the old arena goes when texts_ is replaced.
    auto move = [&](TTextRef& ref) { ref = fresh.Add(texts_.View(ref)); };
    for (TRow& row : rows_)
      for (uint32_t c = 1; c <= row.Count; ++c) move(Slot(row, c));
    for (TRowExtra& extra : extras_) move(extra.Head);
    texts_ = std::move(fresh);
  }
  // Slots are copied only when more than 4096 are wasted and they are over half the list.
  if (cellsWasted_ > 4096 && cellsWasted_ * 2 > cells_.size()) {
    TSlots fresh;
    fresh.reserve(cells_.size() - cellsWasted_);
    for (TRow& row : rows_) {
      // Rows of 0 or 1 cells have no run in cells_.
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
    // Clearing an object on a row with no extra creates none.
    if (!object) return;
    extra = &MakeExtra(rows_[row]);
  }
  if (col >= static_cast<int>(extra->Objects.size())) extra->Objects.resize(col + 1);
  std::shared_ptr<TCellObject>& slot = extra->Objects[col];
  auto isBase = [](const std::shared_ptr<TCellObject>& o) {
    return o && (o->MergeCols > 1 || o->MergeRows > 1);
  };
  if (isBase(slot) || isBase(object)) {
    // The base count follows the change: replacing a 2x1 base with null adds 0 - 1.
    mergeBases_ += isBase(object) - isBase(slot);
    mergesStale_ = true;
  }
  slot = std::move(object);
}

std::u16string Grid::StoredReading(int col, int row) const {
  const std::shared_ptr<TCellObject> object = CellObject(col, row);
  return object ? object->Reading : std::u16string();
}

// Sets a copy of the cell's object: the old one may be held by the undo history.
void Grid::SetStoredReading(int col, int row, std::u16string_view reading) {
  std::shared_ptr<TCellObject> old = CellObject(col, row);
  // Nothing changes when the reading is already equal, or when there is no object and the reading
  // is empty.
  if (old ? old->Reading == reading : reading.empty()) return;
  auto object = old ? std::make_shared<TCellObject>(*old) : std::make_shared<TCellObject>();
  object->Reading = reading;
  SetCellObject(col, row, std::move(object));
}

int Grid::CountBases(const std::vector<std::shared_ptr<TCellObject>>& objects, size_t from) {
  int count = 0;
  for (size_t c = from; c < objects.size(); ++c)
    count += objects[c] && (objects[c]->MergeCols > 1 || objects[c]->MergeRows > 1);
  return count;
}

template <class Visit>
void Grid::ForEachBase(int end, Visit&& visit) const {
  // Visits bases in rows 1..end-1, row by row, and stops early once as many bases as mergeBases_
  // counts have been seen.
  int left = mergeBases_;
  for (int r = 1; r < end && left > 0; ++r) {
    const TRowExtra* extra = Extra(rows_[r]);
    if (!extra) continue;
    for (size_t c = 0; c < extra->Objects.size(); ++c) {
      const TCellObject* o = extra->Objects[c].get();
      if (o && (o->MergeCols > 1 || o->MergeRows > 1)) {
        --left;
        visit(static_cast<int>(c), r, *o);
      }
    }
  }
}

std::vector<TGridRect> Grid::MergeBases() const {
  std::vector<TGridRect> bases;
  ForEachBase(RowCount(), [&](int col, int row, const TCellObject& o) {
    // Each base becomes the rectangle from its cell to the far edges of its span.
    bases.push_back({col, row, Reach(col, o.MergeCols), Reach(row, o.MergeRows)});
  });
  return bases;
}

const TMergedAreas& Grid::Merges() const {
  // The area index is rebuilt only when something marked it stale since the last build.
  if (mergesStale_) {
    merges_.Build(MergeBases(), ColCount(), RowCount());
    mergesStale_ = false;
  }
  return merges_;
}

TGridRect Grid::MergedArea(int col, int row) const {
  // With no bases the index is skipped; a cell outside every area is its own 1x1 rectangle.
  if (mergeBases_ > 0)
    if (const TGridRect* area = Merges().Find(col, row)) return *area;
  return {col, row, col, row};
}

const std::vector<TGridRect>& Grid::MergedAreas() const {
  // A static empty list lets callers get a reference even when there are no areas.
  static const std::vector<TGridRect> none;
  return mergeBases_ > 0 ? Merges().Areas() : none;
}

// Sets a copy of the cell's object with the new span: the old object may be
// held by the undo history.
void Grid::SetSpan(int col, int row, int colCount, int rowCount) {
  std::shared_ptr<TCellObject> old = CellObject(col, row);
  // A 1x1 span on a cell with no object needs no object; an existing object keeps a 1x1 span.
  if (!old && colCount == 1 && rowCount == 1) return;
  auto object = old ? std::make_shared<TCellObject>(*old) : std::make_shared<TCellObject>();
  object->MergeCols = colCount;
  object->MergeRows = rowCount;
  SetCellObject(col, row, std::move(object));
}

// Areas whose base lies above `row` lose the rows row .. row + count - 1 they
// cover, before those rows are removed.
void Grid::NarrowAreas(int row, int count) {
  std::vector<TSpan> narrow;
  ForEachBase(row, [&](int col, int r, const TCellObject& o) {
    // A base at row 2 spanning 5 covers rows 2..6; removing rows 4..7 loses min(6, 7) - 4 + 1 = 3
    // rows, leaving span 2. Areas ending above row give lost <= 0 and are skipped.
    const int lost = std::min(Reach(r, o.MergeRows), row + count - 1) - row + 1;
    if (lost > 0) narrow.push_back({col, r, o.MergeCols, o.MergeRows - lost});
  });
  for (const TSpan& b : narrow) SetSpan(b.Col, b.Row, b.Cols, b.Rows);
}

void Grid::MergeCells(int col, int row, int colCount, int rowCount) {
  if (col < 1 || row < 1 || col >= ColCount() || row >= RowCount())
    throw std::out_of_range("merge outside the data area");
  // The size is clamped to the grid: ColCount 10, col 8 and colCount 5 give 2.
  colCount = std::clamp(colCount, 1, ColCount() - col);
  rowCount = std::clamp(rowCount, 1, RowCount() - row);
  const TGridRect area{col, row, col + colCount - 1, row + rowCount - 1};
  std::vector<TGridRect> met;
  // Every other base whose area meets the new one is unmerged to 1x1; the new base itself is left
  // out, because its span is simply replaced.
  for (const TGridRect& base : MergeBases()) {
    const TGridRect other = MergedArea(base.Left, base.Top);
    if ((base.Left != col || base.Top != row) && other.Left <= area.Right &&
        area.Left <= other.Right && other.Top <= area.Bottom && area.Top <= other.Bottom)
      met.push_back(base);
  }
  for (const TGridRect& base : met) SetSpan(base.Left, base.Top, 1, 1);
  SetSpan(col, row, colCount, rowCount);
}

void Grid::AddMergedAreas(std::span<const TGridRect> areas) {
  for (const TGridRect& a : areas) {
    // Areas whose top-left lies outside the data area are skipped and the rest are clamped;
    // overlapping areas are not unmerged here, unlike in MergeCells.
    if (a.Left < 1 || a.Top < 1 || a.Left >= ColCount() || a.Top >= RowCount()) continue;
    SetSpan(a.Left, a.Top, std::clamp(a.Right - a.Left + 1, 1, ColCount() - a.Left),
            std::clamp(a.Bottom - a.Top + 1, 1, RowCount() - a.Top));
  }
}

int Grid::RowHeight(int row) const {
  const TRowExtra* extra = Extra(rows_.at(row));
  return extra ? extra->Height : defaultRowHeight_;
}

void Grid::SetRowHeight(int row, int height) {
  TRow& r = rows_.at(row);
  TRowExtra* extra = Extra(r);
  // Only a height other than the default creates an extra.
  if (!extra && height == defaultRowHeight_) return;
  (extra ? *extra : MakeExtra(r)).Height = height;
}

void Grid::SetDefaultRowHeight(int height) {
  defaultRowHeight_ = height;
  // Every extra, freed ones included, takes the new height, so heights set per row are replaced.
  for (TRowExtra& extra : extras_) extra.Height = height;
}

void Grid::Clear() {
  // Only the heights stay: the texts, slots and objects go in a few frees.
  mergeBases_ = 0;
  mergesStale_ = true;
  std::vector<TRowExtra> kept;
  for (TRow& row : rows_) {
    const TRowExtra* extra = Extra(row);
    const int height = extra ? extra->Height : defaultRowHeight_;
    row.Reset();
    if (height != defaultRowHeight_) {
      kept.emplace_back().Height = height;
      // The kept extra at index size - 1 is encoded as size << 1, the same even form MakeExtra
      // uses.
      row.Head = static_cast<uint32_t>(kept.size()) << 1;
    }
  }
  extras_ = std::move(kept);
  // Assigned fresh lists: assigning {} empties a list but keeps its memory.
  freeExtras_ = std::vector<uint32_t>();
  cells_ = TSlots();
  cellsWasted_ = 0;
  texts_ = TTextArena();
}

void Grid::RenumberRows() {
  // With no columns there is no head column to number.
  if (ColCount() == 0) return;
  // Row 0 is skipped: it holds the column headers.
  for (int r = 1; r < RowCount(); ++r) {
    TRow& row = rows_[r];
    if (TRowExtra* extra = Extra(row)) {
      texts_.Release(extra->Head);
      extra->Head = {};
      extra->Number = r;
    } else {
      // With no extra the number is packed into Head: row 5 gives 5 << 1 | 1 = 11.
      row.Head = static_cast<uint32_t>(r) << 1 | 1;
    }
  }
  CompactIfWasteful();
}

void Grid::RenumberCols() {
  if (RowCount() == 0) return;
  // Each column number is copied into the arena as the header's text in row 0.
  for (int c = 1; c < ColCount(); ++c) SetCell(c, 0, NumberText(c));
}

void Grid::RenumberHeaders() {
  RenumberRows();
  RenumberCols();
}

int Grid::UsedRowCount() const {
  int used = 0;
  // Scans upward from the last row and stops at the first row with a non-empty data cell; 0 when
  // none has one.
  for (int r = RowCount() - 1; r >= 1 && !used; --r) {
    const TRow& row = rows_[r];
    // Cells past the last data column are not counted.
    const int end = std::min<int>(row.Count, ColCount() - 1);
    for (int c = 1; c <= end; ++c)
      if (CellRef(row, c).Length) {
        used = r;
        break;
      }
  }
  // Merged areas and pictures can reach past the texts.
  return std::max(used, ObjectExtent().Bottom);
}

int Grid::UsedColCount() const {
  // One pass over the rows instead of one per column: the widest non-empty cell wins.
  int used = 0;
  for (int r = 1; r < RowCount(); ++r) {
    const TRow& row = rows_[r];
    // Each row checks only the columns right of the widest used one found so far.
    for (int c = std::min<int>(row.Count, ColCount() - 1); c > used; --c)
      if (CellRef(row, c).Length) {
        used = c;
        break;
      }
  }
  return std::max(used, ObjectExtent().Right);
}

std::vector<std::pair<int, int>> Grid::PictureCells() const {
  std::vector<std::pair<int, int>> cells;
  // When every extra is free, no row has objects.
  if (extras_.size() == freeExtras_.size()) return cells;
  for (int r = 1; r < RowCount(); ++r) {
    const TRowExtra* extra = Extra(rows_[r]);
    if (!extra) continue;
    const int end = std::min<int>(extra->Objects.size(), ColCount());
    // Head column 0 is skipped, and so are objects past the last column.
    for (int c = 1; c < end; ++c)
      if (const TCellObject* object = extra->Objects[c].get(); object && !object->PictureData.empty())
        cells.emplace_back(c, r);
  }
  return cells;
}

TGridRect Grid::ObjectExtent() const {
  // The right and bottom edges of all merged areas and picture cells' areas; all zero when there
  // are none.
  TGridRect extent{0, 0, 0, 0};
  if (extras_.size() == freeExtras_.size()) return extent;
  if (mergeBases_ > 0) {
    for (const TGridRect& area : MergedAreas()) {
      extent.Right = std::max(extent.Right, area.Right);
      extent.Bottom = std::max(extent.Bottom, area.Bottom);
    }
  }
  for (const auto& [c, r] : PictureCells()) {
    const TGridRect area = MergedArea(c, r);
    extent.Right = std::max(extent.Right, area.Right);
    extent.Bottom = std::max(extent.Bottom, area.Bottom);
  }
  return extent;
}

void Grid::TrimRows() {
  // Keeps row 0 plus rows up to the last used one (last used 7 gives 8 rows); nothing changes when
  // no row is used.
  if (int used = UsedRowCount(); used > 0) SetRowCount(used + 1);
}

void Grid::TrimCols() {
  if (int used = UsedColCount(); used > 0) SetColCount(used + 1);
}

void Grid::SwapRows(int a, int b) {
  // The whole records swap, so heads, heights and objects move with their rows.
  std::swap(rows_.at(a), rows_.at(b));
  mergesStale_ = true;
}

void Grid::InsertRows(int row, int count) {
  if (row < 0 || row > RowCount() || count < 0) throw std::out_of_range("row outside the grid");
  // Areas whose base lies above and that reach this row (within the grid) lengthen.
  if (count > 0 && row < RowCount()) {
    std::vector<TSpan> widen;
    ForEachBase(row, [&](int col, int r, const TCellObject& o) {
      // A base at row 2 spanning 3 covers rows 2..4; inserting 2 rows at 3 makes its span 5. Bases
      // at or below row move down with their rows.
      if (Reach(r, o.MergeRows) >= row)
        widen.push_back({col, r, o.MergeCols, ClampToInt(int64_t(o.MergeRows) + count)});
    });
    for (const TSpan& b : widen) SetSpan(b.Col, b.Row, b.Cols, b.Rows);
  }
  mergesStale_ = true;
  // The new rows are default records with no head, cells or extra.
  std::vector<TRow> fresh(count);
  rows_.insert(rows_.begin() + row, std::make_move_iterator(fresh.begin()),
               std::make_move_iterator(fresh.end()));
}

void Grid::RemoveRows(int row, int count) {
  if (row < 0 || count < 0 || row + count > RowCount())
    throw std::out_of_range("row outside the grid");
  // Areas are shortened while the rows still exist, then the rows' texts, slots and extras are
  // released before they are erased.
  NarrowAreas(row, count);
  mergesStale_ = true;
  for (int r = row; r < row + count; ++r) ReleaseRow(rows_[r]);
  rows_.erase(rows_.begin() + row, rows_.begin() + row + count);
  CompactIfWasteful();
}

void Grid::MoveColumn(int from, int to) {
  if (from < 1 || to < 1 || from >= ColCount() || to >= ColCount())
    throw std::out_of_range("column outside the grid");
  if (from == to) return;
  mergesStale_ = true;
  // Rotates the span of columns in a list whose entry `first` is column `col0`.
  auto rotate = [&](auto first, int col0) {
    // From 2 to 5 rotates columns 2..5 left, so column 2's content lands at 5 and 3..5 shift left
    // by one; 5 to 2 rotates right.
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
    // Rows whose cells all end left of the span have nothing to move.
    if (row.Count >= low) {
      // Growing to reach gives the row a run covering the whole span, since reach is at least 2.
      if (row.Count < reach) Grow(row, reach);
      // Slot 0 of a run is column 1, so the run starts at col0 1; the object and width lists start
      // at column 0.
      rotate(cells_.begin() + row.One.Offset, 1);
    }
    if (TRowExtra* extra = Extra(row); extra && extra->Objects.size() > low) {
      // The object list is lengthened so the rotated span exists.
      if (extra->Objects.size() <= reach) extra->Objects.resize(reach + 1);
      rotate(extra->Objects.begin(), 0);
    }
  }
  rotate(colWidths_.begin(), 0);
}

}  // namespace core
