/*
 * Keeps the undo and redo history of the grid. Each editing method applies its change to the grid
 * and records a step that can undo and redo it. Steps are bundled into entries, one per call or
 * one per outermost BeginGroup/EndGroup span. Entries are addressed by absolute positions from
 * base_ up to base_ plus their count, with pos_ marking the current state. A change whose
 * estimated record exceeds the memory limit is applied unrecorded, and the whole history is
 * forgotten. Older entries are dropped while the total is over the limit. The grid's modified flag
 * is derived from saved_ and the Modifies flags between it and pos_.
 */
#include "app/document_editor.h"

#include <algorithm>
#include <span>
#include <tuple>
#include <utility>

#include "core/row_sort.h"

namespace app {
namespace {

using core::Grid;
using core::TGridRect;

// What a recorded text costs: the string's own size and its characters.
size_t TextBytes(std::u16string_view text) {
  // For example, "abc" costs sizeof(std::u16string) plus 6 bytes.
  return sizeof(std::u16string) + text.size() * sizeof(char16_t);
}

int LastCol(const Grid& grid) {
  // A grid with only column 0 still gives column 1, so a selection never ends left of where it
  // starts.
  return std::max(1, grid.ColCount() - 1);
}

// A removed row as far as it differs from an empty one; column 0 is not
// kept, as the row numbers are rewritten after every change.
struct TSavedRow {
  int Offset = 0;                     // from the first removed row
  std::vector<std::u16string> Cells;  // from column 1, up to the last non-empty one
  // Pairs of column and object, for every cell of the row that has an object.
  std::vector<std::pair<int, std::shared_ptr<core::TCellObject>>> Objects;
  int Height = 0;
};

// The objects of the merge bases whose spans a change at `row` (rows) or
// `col` (columns) alters: their spans come back with them on undo.
struct TSavedSpans {
  // The column, row and object of each base's top-left cell. These lie above the changed row or
  // left of the changed column, so an insert or removal there does not shift them.
  std::vector<std::tuple<int, int, std::shared_ptr<core::TCellObject>>> Objects;

  template <class Pred>
  static TSavedSpans Where(const Grid& grid, Pred reaches) {
    TSavedSpans saved;
    if (grid.MergeBaseCount() == 0) return saved;
    for (const TGridRect& base : grid.MergeBases())
      if (reaches(base))
        saved.Objects.emplace_back(base.Left, base.Top, grid.CellObject(base.Left, base.Top));
    return saved;
  }
  static TSavedSpans ReachingRow(const Grid& grid, int row) {
    // A base that starts above the row and ends at or below it spans across it. For example, a
    // base over rows 3 to 6 is kept for row 5, but a base starting at row 5 itself is not.
    return Where(grid, [&](const TGridRect& b) { return b.Top < row && b.Bottom >= row; });
  }
  static TSavedSpans ReachingCol(const Grid& grid, int col) {
    return Where(grid, [&](const TGridRect& b) { return b.Left < col && b.Right >= col; });
  }
  void Restore(Grid& grid) const {
    for (const auto& [c, r, object] : Objects) grid.SetCellObject(c, r, object);
  }
  // Only the tuples are counted, not the objects they point to.
  size_t Bytes() const { return Objects.size() * sizeof(Objects[0]); }
};

}  // namespace

// A step's Undo expects the grid as the step left it, and its Redo expects the grid as Undo left
// it; entries replay them in strictly alternating order.
struct TDocumentEditor::TStep {
  virtual ~TStep() = default;
  virtual void Undo(Grid& grid) = 0;
  virtual void Redo(Grid& grid) = 0;
  virtual size_t Bytes() const = 0;
  // The cells to select after the step was undone or redone.
  virtual std::optional<TGridRect> Area(const Grid& grid) const = 0;
};

struct TDocumentEditor::TEntry {
  std::vector<std::unique_ptr<TStep>> Steps;
  bool Modifies = false;  // sets the modified flag
  bool Silent = true;     // undone only together with the change before it
  bool KeepsTexts = true;  // leaves every cell's text as it was
  size_t Bytes = 0;
};

namespace {

using TStep = TDocumentEditor::TStep;

// Texts of a rectangle of cells before and after a change, row by row.
struct TCellsStep : TStep {
  TGridRect Rect;
  // Both hold one text per cell of Rect, row by row, so Write can walk them with a single running
  // index.
  std::vector<std::u16string> Before, After;

  void Write(Grid& grid, const std::vector<std::u16string>& texts) const {
    size_t k = 0;
    for (int r = Rect.Top; r <= Rect.Bottom; ++r)
      for (int c = Rect.Left; c <= Rect.Right; ++c) grid.SetCell(c, r, texts[k++]);
  }
  void Undo(Grid& grid) override { Write(grid, Before); }
  void Redo(Grid& grid) override { Write(grid, After); }
  size_t Bytes() const override {
    size_t bytes = sizeof(*this);
    for (const auto& text : Before) bytes += TextBytes(text);
    for (const auto& text : After) bytes += TextBytes(text);
    return bytes;
  }
  std::optional<TGridRect> Area(const Grid&) const override { return Rect; }
};

struct TRowsInsertedStep : TStep {
  int Row, Count;
  TSavedSpans Spans;
  // Spans are captured at construction, so the step must be built before the rows are inserted.
  TRowsInsertedStep(const Grid& grid, int row, int count)
      : Row(row), Count(count), Spans(TSavedSpans::ReachingRow(grid, row)) {}
  void Undo(Grid& grid) override {
    // Removing the rows may shrink merge bases that reached across them, so the saved objects are
    // set again afterwards.
    grid.RemoveRows(Row, Count);
    Spans.Restore(grid);
  }
  void Redo(Grid& grid) override { grid.InsertRows(Row, Count); }
  size_t Bytes() const override { return sizeof(*this) + Spans.Bytes(); }
  std::optional<TGridRect> Area(const Grid& grid) const override {
    // For example, Row 5 with Count 3 selects rows 5 to 7 from column 1 to the last column.
    return TGridRect{1, Row, LastCol(grid), Row + Count - 1};
  }
};

struct TRowsRemovedStep : TStep {
  int Row, Count;
  std::vector<TSavedRow> Saved;  // only the rows that are not empty
  TSavedSpans Spans;

  TRowsRemovedStep(const Grid& grid, int row, int count)
      : Row(row), Count(count), Spans(TSavedSpans::ReachingRow(grid, row)) {
    for (int r = row; r < row + count; ++r) {
      TSavedRow saved;
      saved.Offset = r - row;
      saved.Height = grid.RowHeight(r);
      int last = 0;
      // The last column with text is tracked while objects are gathered from every column, so a
      // row with only an object is still kept.
      for (int c = 1; c < grid.ColCount(); ++c) {
        if (!grid.Cell(c, r).empty()) last = c;
        if (auto object = grid.CellObject(c, r)) saved.Objects.emplace_back(c, std::move(object));
      }
      // Empty cells before the last text are kept so that positions line up. With texts in columns
      // 2 and 4, Cells holds four texts, with those for columns 1 and 3 empty.
      for (int c = 1; c <= last; ++c) saved.Cells.emplace_back(grid.Cell(c, r));
      // A row with no text, no object and the default height is not kept; undo's InsertRows stands
      // for it.
      if (last > 0 || !saved.Objects.empty() || saved.Height != grid.DefaultRowHeight())
        Saved.push_back(std::move(saved));
    }
  }
  // What the step will hold for rows row … row + count − 1, without copying.
  static size_t Estimate(const Grid& grid, int row, int count) {
    // Only the texts and one TSavedRow per row with text are counted, reading the cells without
    // copying them.
    size_t bytes = sizeof(TRowsRemovedStep);
    for (int r = row; r < row + count; ++r) {
      bool used = false;
      for (int c = 1; c < grid.ColCount(); ++c) {
        const std::u16string_view text = grid.Cell(c, r);
        if (!text.empty()) {
          bytes += TextBytes(text);
          used = true;
        }
      }
      if (used) bytes += sizeof(TSavedRow);
    }
    return bytes;
  }

  void Undo(Grid& grid) override {
    // The rows must exist again before their texts, objects and heights can be written back; the
    // spans are restored last, once every row is in place.
    grid.InsertRows(Row, Count);
    for (const TSavedRow& saved : Saved) {
      const int r = Row + saved.Offset;
      for (size_t c = 0; c < saved.Cells.size(); ++c)
        grid.SetCell(static_cast<int>(c) + 1, r, saved.Cells[c]);
      for (const auto& [c, object] : saved.Objects) grid.SetCellObject(c, r, object);
      grid.SetRowHeight(r, saved.Height);
    }
    Spans.Restore(grid);
  }
  // The saved rows come from construction, so redoing needs no copy.
  void Redo(Grid& grid) override { grid.RemoveRows(Row, Count); }
  size_t Bytes() const override {
    size_t bytes = sizeof(*this) + Saved.size() * sizeof(TSavedRow) + Spans.Bytes();
    for (const TSavedRow& saved : Saved)
      for (const auto& text : saved.Cells) bytes += TextBytes(text);
    return bytes;
  }
  std::optional<TGridRect> Area(const Grid& grid) const override {
    // Only the first removed row is selected.
    return TGridRect{1, Row, LastCol(grid), Row};
  }
};

struct TColumnMovedStep : TStep {
  int From, To;
  TColumnMovedStep(int from, int to) : From(from), To(to) {}
  void Undo(Grid& grid) override { grid.MoveColumn(To, From); }
  void Redo(Grid& grid) override { grid.MoveColumn(From, To); }
  size_t Bytes() const override { return sizeof(*this); }
  std::optional<TGridRect> Area(const Grid& grid) const override {
    // The selection is column From, from row 1 to the last row, or row 1 when the grid has no data
    // rows.
    return TGridRect{From, 1, From, std::max(1, grid.RowCount() - 1)};
  }
};

struct TSortStep : TStep {
  std::vector<int32_t> Order;  // Order[at]: the row before the sort
  explicit TSortStep(std::vector<int32_t> order) : Order(std::move(order)) {}
  void Undo(Grid& grid) override {
    std::vector<int32_t> back(Order.size());
    // Undo applies the inverse permutation. For example, Order {2, 0, 1} gives back[2] = 0,
    // back[0] = 1 and back[1] = 2, that is {1, 2, 0}.
    for (size_t at = 0; at < Order.size(); ++at) back[Order[at]] = static_cast<int32_t>(at);
    core::MoveRows(grid, back);
  }
  void Redo(Grid& grid) override { core::MoveRows(grid, Order); }
  size_t Bytes() const override { return sizeof(*this) + Order.size() * sizeof(int32_t); }
  // A sort selects nothing.
  std::optional<TGridRect> Area(const Grid&) const override { return std::nullopt; }
};

// An empty column filled (and the columns added to reach it): the texts
// lie in one string, so that a column of a million short texts costs their
// characters and an offset each.
struct TColumnFilledStep : TStep {
  int Col, ColsBefore;
  std::u16string Texts;
  std::vector<uint32_t> Ends;  // of row k + 1's text in Texts
  TColumnFilledStep(int col, int colsBefore, std::span<const std::u16string> texts)
      : Col(col), ColsBefore(colsBefore) {
    Ends.reserve(texts.size());
    // For example, the texts "ab", "", "c" give Texts "abc" and Ends {2, 2, 3}.
    for (const std::u16string& text : texts) {
      Texts += text;
      Ends.push_back(static_cast<uint32_t>(Texts.size()));
    }
  }
  static size_t Estimate(std::span<const std::u16string> texts) {
    size_t bytes = sizeof(TColumnFilledStep) + texts.size() * sizeof(uint32_t);
    for (const std::u16string& text : texts) bytes += text.size() * sizeof(char16_t);
    return bytes;
  }
  void Undo(Grid& grid) override {
    for (size_t k = 0; k < Ends.size(); ++k) grid.SetCell(Col, static_cast<int>(k) + 1, u"");
    // The column count is reset only when column Col did not exist before. With ColsBefore 3, Col
    // 3 was added and the count goes back to 3; with Col 2 it stays.
    if (ColsBefore <= Col) grid.SetColCount(ColsBefore);
  }
  void Redo(Grid& grid) override {
    if (grid.ColCount() <= Col) grid.SetColCount(Col + 1);
    // begin takes the previous end in the increment. The example above writes [0,2) "ab" to row 1,
    // [2,2) "" to row 2 and [2,3) "c" to row 3.
    for (size_t k = 0, begin = 0; k < Ends.size(); begin = Ends[k++])
      grid.SetCell(Col, static_cast<int>(k) + 1,
                   std::u16string_view(Texts).substr(begin, Ends[k] - begin));
  }
  size_t Bytes() const override {
    return sizeof(*this) + Texts.size() * sizeof(char16_t) + Ends.size() * sizeof(uint32_t);
  }
  std::optional<TGridRect> Area(const Grid& grid) const override {
    // With no texts, the selection still covers row 1.
    return TGridRect{Col, 1, Col, std::max(1, static_cast<int>(Ends.size()))};
  }
};

// Empty columns added at the end.
struct TColsAddedStep : TStep {
  int Before, After;
  TColsAddedStep(int before, int after) : Before(before), After(after) {}
  void Undo(Grid& grid) override { grid.SetColCount(Before); }
  void Redo(Grid& grid) override { grid.SetColCount(After); }
  size_t Bytes() const override { return sizeof(*this); }
  std::optional<TGridRect> Area(const Grid&) const override { return std::nullopt; }
};

// Empty trailing columns cut: only their count and widths need to come back.
struct TColsTrimmedStep : TStep {
  int After;
  std::vector<int> Widths;  // of the cut columns
  TSavedSpans Spans;        // areas reaching into them
  TColsTrimmedStep(const Grid& grid, int after)
      : After(after), Spans(TSavedSpans::ReachingCol(grid, after)) {
    // Widths are read before TrimCols runs, so the step must be built first.
    for (int c = after; c < grid.ColCount(); ++c) Widths.push_back(grid.ColWidth(c));
  }
  void Undo(Grid& grid) override {
    grid.SetColCount(After + static_cast<int>(Widths.size()));
    for (size_t k = 0; k < Widths.size(); ++k)
      grid.SetColWidth(After + static_cast<int>(k), Widths[k]);
    Spans.Restore(grid);
  }
  void Redo(Grid& grid) override { grid.SetColCount(After); }
  size_t Bytes() const override {
    return sizeof(*this) + Widths.size() * sizeof(int) + Spans.Bytes();
  }
  std::optional<TGridRect> Area(const Grid&) const override { return std::nullopt; }
};

}  // namespace

TDocumentEditor::TDocumentEditor(Grid& grid, size_t memoryLimit)
    : grid_(grid), memoryLimit_(memoryLimit) {}

TDocumentEditor::~TDocumentEditor() = default;

bool TDocumentEditor::SetCells(int left, int top, const TCellRows& rows) {
  // The starting cell is clamped to column 1 and row 1, so column 0, whose row numbers are
  // rewritten after each change, is never written here.
  left = std::max(left, 1);
  top = std::max(top, 1);
  auto step = std::make_unique<TCellsStep>();
  // The rectangle starts empty, right of and below nothing, and grows to the furthest column any
  // row reaches, clipped to the grid. With left 2, top 1, rows of 3 and 1 texts, and 4 columns, it
  // becomes {2, 1, 3, 2}.
  int right = left - 1, bottom = top - 1;
  for (size_t r = 0; r < rows.size() && top + static_cast<int>(r) < grid_.RowCount(); ++r) {
    bottom = top + static_cast<int>(r);
    right = std::max(right,
                     std::min<int>(left + static_cast<int>(rows[r].size()), grid_.ColCount()) - 1);
  }
  // When no part of the request lies inside the grid, nothing is written or recorded.
  if (right < left || bottom < top) return false;
  step->Rect = {left, top, right, bottom};
  // Cells of the rectangle that a shorter row does not reach keep their text.
  bool changed = false;
  size_t bytes = 0;
  // This first pass only measures and detects change, so an edit that writes the same texts leaves
  // the history alone.
  for (int r = top; r <= bottom; ++r) {
    const auto& texts = rows[r - top];
    for (int c = left; c <= right; ++c) {
      const size_t k = static_cast<size_t>(c - left);
      const std::u16string_view now = grid_.Cell(c, r);
      const std::u16string_view next = k < texts.size() ? std::u16string_view(texts[k]) : now;
      changed |= now != next;
      bytes += TextBytes(now) + TextBytes(next);
    }
  }
  if (!changed) return false;
  // If the record would be too large, the history is forgotten and the flag set, but the cells are
  // still written below.
  const bool record = Fits(bytes, true);
  for (int r = top; r <= bottom; ++r) {
    const auto& texts = rows[r - top];
    for (int c = left; c <= right; ++c) {
      const size_t k = static_cast<size_t>(c - left);
      // Before and After are read around each write, in the order Write replays them; After is
      // read back from the grid.
      if (record) step->Before.emplace_back(grid_.Cell(c, r));
      if (k < texts.size()) grid_.SetCell(c, r, texts[k]);
      if (record) step->After.emplace_back(grid_.Cell(c, r));
    }
  }
  if (record) Record(std::move(step), true, false);
  return true;
}

bool TDocumentEditor::ClearCells(const TGridRect& rect) {
  const int left = std::max(rect.Left, 1), top = std::max(rect.Top, 1);
  const int right = std::min(rect.Right, grid_.ColCount() - 1);
  const int bottom = std::min(rect.Bottom, grid_.RowCount() - 1);
  // A rectangle outside the grid gives zero rows or columns, so SetCells returns false.
  TCellRows empty(std::max(bottom - top + 1, 0),
                  std::vector<std::u16string>(std::max(right - left + 1, 0)));
  return SetCells(left, top, empty);
}

void TDocumentEditor::InsertRows(int row, int count) {
  // The step is built before the change so that it sees the merge bases as they were.
  auto step = std::make_unique<TRowsInsertedStep>(grid_, row, count);
  grid_.InsertRows(row, count);
  Record(std::move(step), true, false);
}

void TDocumentEditor::RemoveRows(int row, int count) {
  // A removal too large to record still happens; Fits has already forgotten the history and set
  // the modified flag.
  if (!Fits(TRowsRemovedStep::Estimate(grid_, row, count), true)) {
    grid_.RemoveRows(row, count);
    return;
  }
  auto step = std::make_unique<TRowsRemovedStep>(grid_, row, count);
  grid_.RemoveRows(row, count);
  Record(std::move(step), true, false);
}

void TDocumentEditor::AddCols(int count) {
  if (count <= 0) return;
  const int before = grid_.ColCount();
  grid_.SetColCount(before + count);
  Record(std::make_unique<TColsAddedStep>(before, before + count), true, false);
}

void TDocumentEditor::FillEmptyColumn(int col, const std::vector<std::u16string>& texts) {
  const int colsBefore = grid_.ColCount();
  // Texts go to rows 1 onwards and are cut at the last row. For example, 5 texts with 4 rows in
  // the grid write 3.
  const int rows = std::min<int>(static_cast<int>(texts.size()), grid_.RowCount() - 1);
  const std::span<const std::u16string> written(texts.data(), std::max(rows, 0));
  // The step captures colsBefore before any column is added, so its undo knows whether to shrink
  // the grid.
  auto step = Fits(TColumnFilledStep::Estimate(written), true)
                  ? std::make_unique<TColumnFilledStep>(col, colsBefore, written)
                  : nullptr;
  if (grid_.ColCount() <= col) grid_.SetColCount(col + 1);
  for (int r = 1; r <= rows; ++r) grid_.SetCell(col, r, written[r - 1]);
  if (step) Record(std::move(step), true, false);
}

void TDocumentEditor::AppendRow() {
  const int row = grid_.RowCount();
  auto step = std::make_unique<TRowsInsertedStep>(grid_, row, 1);
  grid_.InsertRows(row, 1);
  // Appending an empty row can be undone on its own but does not mark the document modified.
  Record(std::move(step), false, false);
}

void TDocumentEditor::MoveColumn(int from, int to) {
  if (from == to) return;
  grid_.MoveColumn(from, to);
  // The move counts as a modification, yet its entry is marked as keeping the texts.
  Record(std::make_unique<TColumnMovedStep>(from, to), true, false, true);
}

void TDocumentEditor::RecordSort(std::vector<int32_t> order) {
  bool moved = false;
  // An identity order such as {0, 1, 2} moved no row and records nothing.
  for (size_t at = 0; at < order.size() && !moved; ++at)
    moved = order[at] != static_cast<int32_t>(at);
  if (!moved || !Fits(sizeof(TSortStep) + order.size() * sizeof(int32_t), true)) return;
  Record(std::make_unique<TSortStep>(std::move(order)), true, false, true);
}

void TDocumentEditor::TrimRows() {
  const int used = grid_.UsedRowCount();
  // When no row is used, or no empty row follows the last used one, there is nothing to cut.
  if (used == 0 || used + 1 == grid_.RowCount()) return;
  // For example, 5 used rows out of 9 cut rows 6 to 8, that is row 6 with a count of 3.
  const int row = used + 1, count = grid_.RowCount() - row;
  // Fits is told the trim does not modify, so forgetting the history for it leaves the flag as it
  // is.
  if (!Fits(TRowsRemovedStep::Estimate(grid_, row, count), false)) {
    grid_.TrimRows();
    return;
  }
  auto step = std::make_unique<TRowsRemovedStep>(grid_, row, count);
  grid_.TrimRows();
  // Trims are silent and modify nothing, so they are undone and redone together with the change
  // before them.
  Record(std::move(step), false, true);
}

void TDocumentEditor::TrimCols() {
  const int used = grid_.UsedColCount();
  if (used == 0 || used + 1 == grid_.ColCount()) return;
  auto step = std::make_unique<TColsTrimmedStep>(grid_, used + 1);
  grid_.TrimCols();
  Record(std::move(step), false, true);
}

void TDocumentEditor::BeginGroup() {
  // Only the outermost call opens an entry; nested calls only count depth.
  if (groupDepth_++ == 0) group_ = std::make_unique<TEntry>();
}

void TDocumentEditor::EndGroup() {
  // An EndGroup without a matching BeginGroup is ignored. An empty group, or one dropped as too
  // large, commits nothing.
  if (groupDepth_ == 0 || --groupDepth_ > 0) return;
  std::unique_ptr<TEntry> group = std::move(group_);
  if (group && !group->Steps.empty()) Commit(std::move(*group));
}

void TDocumentEditor::Record(std::unique_ptr<TStep> step, bool modifies, bool silent,
                             std::optional<bool> keepsTexts) {
  if (groupDepth_ > 0 && !group_) {
    // A step of this group was too large to record: the group goes unrecorded.
    if (modifies) ForgetAll(true);
    return;
  }
  TEntry single;
  TEntry& entry = groupDepth_ > 0 ? *group_ : single;
  entry.Bytes += step->Bytes();
  entry.Steps.push_back(std::move(step));
  entry.Modifies |= modifies;
  // An entry is silent only when every one of its steps is, and keeps the texts only when every
  // one does.
  entry.Silent &= silent;
  entry.KeepsTexts &= keepsTexts.value_or(!modifies);
  if (groupDepth_ == 0) Commit(std::move(single));
}

void TDocumentEditor::Commit(TEntry entry) {
  // A flag set or cleared outside this class must be taken in before positions are compared.
  AdoptFlag();
  // A new change ends the changes that were undone: they cannot be redone.
  while (entries_.size() > pos_ - base_) {
    memoryUsed_ -= entries_.back().Bytes;
    entries_.pop_back();
  }
  // A saved state on the discarded branch can no longer be reached.
  if (saved_ && *saved_ > pos_) saved_.reset();
  memoryUsed_ += entry.Bytes;
  entries_.push_back(std::move(entry));
  ++pos_;
  while (memoryUsed_ > memoryLimit_ && entries_.size() > 1) DropOldest();
  UpdateFlag();
}

void TDocumentEditor::DropOldest() {
  const TEntry& oldest = entries_.front();
  // The saved state goes out of reach; the next one still matches it when
  // the dropped change modified nothing.
  if (saved_ && *saved_ == base_) {
    if (oldest.Modifies)
      saved_.reset();
    else
      saved_ = base_ + 1;
  }
  memoryUsed_ -= oldest.Bytes;
  entries_.pop_front();
  ++base_;
}

bool TDocumentEditor::Fits(size_t bytes, bool modifies) {
  if (bytes <= memoryLimit_) return true;
  // modifies says whether the unrecorded change itself makes the document modified.
  ForgetAll(modifies);
  return false;
}

void TDocumentEditor::ForgetAll(bool modifies) {
  AdoptFlag();
  const bool modified = grid_.FGridModified || modifies;
  entries_.clear();
  memoryUsed_ = 0;
  base_ = pos_ = 0;
  saved_ = modified ? std::nullopt : std::optional<size_t>(0);
  // Clearing group_ while a group is open makes Record skip the group's remaining steps.
  if (groupDepth_ > 0) group_.reset();
  WriteFlag(modified);
}

void TDocumentEditor::UpdateFlag() {
  bool modified = !saved_;
  if (saved_) {
    const size_t from = std::min(*saved_, pos_), to = std::max(*saved_, pos_);
    // Any modifying entry between the saved position and pos_, in either direction, marks the grid
    // modified. With saved 2, pos 4 and two trims between, the grid reads unmodified.
    for (size_t k = from; k < to && !modified; ++k) modified = entries_[k - base_].Modifies;
  }
  WriteFlag(modified);
}

void TDocumentEditor::WriteFlag(bool modified) {
  // The callback fires when either the grid's flag or the mirrored flag_ differs from the new
  // value.
  const bool changed = grid_.FGridModified != modified || flag_ != modified;
  grid_.FGridModified = flag_ = modified;
  if (changed && OnModifiedChanged) OnModifiedChanged();
}

void TDocumentEditor::AdoptFlag() {
  if (grid_.FGridModified == flag_) return;
  flag_ = grid_.FGridModified;
  // An outside clear makes the current position the saved one; an outside set leaves no saved
  // position.
  saved_ = flag_ ? std::nullopt : std::optional<size_t>(pos_);
}

std::optional<size_t> TDocumentEditor::NextUndo() const {
  // Silent entries are skipped; the result is an absolute position.
  for (size_t k = pos_; k > base_; --k)
    if (!entries_[k - 1 - base_].Silent) return k - 1;
  return std::nullopt;
}

std::optional<size_t> TDocumentEditor::NextRedo() const {
  for (size_t k = pos_; k < base_ + entries_.size(); ++k)
    if (!entries_[k - base_].Silent) return k;
  return std::nullopt;
}

bool TDocumentEditor::CanUndo() const {
  return NextUndo().has_value();
}

bool TDocumentEditor::CanRedo() const {
  return NextRedo().has_value();
}

// The silent changes undone or redone on the way are trims, which keep the
// texts too.
bool TDocumentEditor::UndoKeepsTexts() const {
  const std::optional<size_t> k = NextUndo();
  return k && entries_[*k - base_].KeepsTexts;
}

bool TDocumentEditor::RedoKeepsTexts() const {
  const std::optional<size_t> k = NextRedo();
  return k && entries_[*k - base_].KeepsTexts;
}

bool TDocumentEditor::Undo(std::optional<TGridRect>* changed) {
  AdoptFlag();
  // Undo and redo change nothing while no non-silent entry lies in that direction.
  if (!CanUndo()) return false;
  std::optional<TGridRect> area;
  // Silent entries above the next non-silent one are undone first, then that entry, each with its
  // steps in reverse order. With [edit, trim] and pos 2, the trim is undone and then the edit.
  for (bool done = false; !done;) {
    TEntry& entry = entries_[--pos_ - base_];
    for (auto step = entry.Steps.rbegin(); step != entry.Steps.rend(); ++step) (*step)->Undo(grid_);
    done = !entry.Silent;
    if (done)
      for (const auto& step : entry.Steps)
        if (!area) area = step->Area(grid_);
  }
  UpdateFlag();
  if (changed) *changed = area;
  return true;
}

bool TDocumentEditor::Redo(std::optional<TGridRect>* changed) {
  AdoptFlag();
  if (!CanRedo()) return false;
  std::optional<TGridRect> area;
  bool redone = false;
  // Silent entries before the next non-silent one are redone, then that entry, then the silent
  // entries after it, up to the next non-silent one. With [edit, trim] and pos 0, both are redone.
  while (pos_ < base_ + entries_.size()) {
    TEntry& entry = entries_[pos_ - base_];
    if (redone && !entry.Silent) break;
    for (const auto& step : entry.Steps) step->Redo(grid_);
    ++pos_;
    if (!entry.Silent) {
      redone = true;
      for (const auto& step : entry.Steps)
        if (!area) area = step->Area(grid_);
    }
  }
  UpdateFlag();
  if (changed) *changed = area;
  return true;
}

void TDocumentEditor::MarkSaved() {
  // The current position becomes the saved one, so undoing to it later clears the flag again.
  saved_ = pos_;
  WriteFlag(false);
}

void TDocumentEditor::ClearHistory() {
  // Unlike ForgetAll, this keeps the grid's flag and leaves an open group alone.
  AdoptFlag();
  entries_.clear();
  memoryUsed_ = 0;
  base_ = pos_ = 0;
  saved_ = grid_.FGridModified ? std::nullopt : std::optional<size_t>(0);
}

}  // namespace app
