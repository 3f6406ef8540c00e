// Every change to the table document goes through TDocumentEditor: it makes the
// change, records it for undo and redo and keeps the modified flag
// (Grid.FGridModified). The flag follows the history: undoing back to the
// state last saved (or opened) clears it, redoing away from it sets it again.
//
// Changes that do not count as modifications still take their place in the
// history, so that undoing the ones around them finds the rows where they
// were: appended rows are undone like the others but never set the flag (an
// empty row at the end is no content); trimming empty rows and columns is undone together with
// the change before it and never on its own.
//
// The history's memory is bounded: the oldest changes are forgotten once the
// recorded texts pass the limit, and a single change larger than the limit
// is made without a record (the history before it is forgotten too). A sort
// is recorded as the order of its rows, four bytes a row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/grid.h"

namespace app {

// Rows of cell texts, as pasted.
using TCellRows = std::vector<std::vector<std::u16string>>;

class TDocumentEditor {
 public:
  static constexpr size_t DefaultMemoryLimit = size_t(64) << 20;

  explicit TDocumentEditor(core::Grid& grid, size_t memoryLimit = DefaultMemoryLimit);
  ~TDocumentEditor();
  TDocumentEditor(const TDocumentEditor&) = delete;
  TDocumentEditor& operator=(const TDocumentEditor&) = delete;

  // Modifications. Each returns whether a cell changed.
  // Writes `rows` from (left, top) on, cut off at the grid's edges.
  bool SetCells(int left, int top, const TCellRows& rows);
  // Empties the cells of `rect` (clipped to the data area).
  bool ClearCells(const core::TGridRect& rect);
  void InsertRows(int row, int count);
  void RemoveRows(int row, int count);
  // Adds `count` empty columns after the last one.
  void AddCols(int count);
  // Writes texts[k] into (col, k + 1) of an empty column beyond the used
  // ones, adding columns up to it where the grid is narrower. REQUIRES: the
  // column holds no text. Undo empties it and takes the added columns away.
  void FillEmptyColumn(int col, const std::vector<std::u16string>& texts);

  // Changes that keep every cell's text, so that view mode may undo them.
  // A moved column and a sort are work worth saving and set the flag.
  void MoveColumn(int from, int to);
  // Records a sort that has already put its rows in `order`: order[at] is the
  // row that stood before the sort where row `at` stands now (order[0] = 0).
  // An order that moves no row is no change.
  void RecordSort(std::vector<int32_t> order);
  // Changes that leave the modified flag as it is.
  void AppendRow();
  // Cut trailing empty rows or columns (the used extent).
  void TrimRows();
  void TrimCols();

  // Several changes that undo and redo as one, e.g. the row a delete of every
  // row puts in first. Groups nest; the outermost one is recorded.
  void BeginGroup();
  void EndGroup();

  bool CanUndo() const;
  bool CanRedo() const;
  // Whether the change the next Undo or Redo would make leaves the cells'
  // texts alone (a sort, an appended row, a moved column): what view mode
  // may take back.
  bool UndoKeepsTexts() const;
  bool RedoKeepsTexts() const;
  // Undoes or redoes one change; counts, cells and the modified flag may all
  // change.
  // Returns false when there was nothing to do; `area` receives the cells the
  // change touched, or nothing for a sort.
  bool Undo(std::optional<core::TGridRect>* area = nullptr);
  bool Redo(std::optional<core::TGridRect>* area = nullptr);

  // The document now matches its file (opened or saved), or the user agreed
  // to drop its changes: the flag is cleared and this is the state to undo to.
  void MarkSaved();
  // Forgets the history (a file was opened).
  void ClearHistory();

  // Runs whenever the modified flag turns on or off (the title shows it).
  std::function<void()> OnModifiedChanged;

  // Bytes the history holds, by the recorded texts and row orders.
  size_t MemoryUsed() const { return memoryUsed_; }
  // A new limit for the history's memory, from the next change on; 0
  // records nothing (varnel-batch, which never undoes).
  void SetMemoryLimit(size_t bytes) { memoryLimit_ = bytes; }

  struct TStep;
  struct TEntry;

 private:
  // keepsTexts: the step leaves every cell's text as it was (what view mode
  // may undo); by default, the steps that do not modify.
  void Record(std::unique_ptr<TStep> step, bool modifies, bool silent,
              std::optional<bool> keepsTexts = std::nullopt);
  void Commit(TEntry entry);
  void DropOldest();
  // Whether the history can hold a change of `bytes`; when it cannot, the
  // history is forgotten and the change goes unrecorded.
  bool Fits(size_t bytes, bool modifies);
  void ForgetAll(bool modifies);
  void UpdateFlag();
  // Sets the flag, telling OnModifiedChanged when it turns.
  void WriteFlag(bool modified);
  // The absolute number of the change the next Undo or Redo ends with; none
  // when there is nothing to do.
  std::optional<size_t> NextUndo() const;
  std::optional<size_t> NextRedo() const;
  // Takes over a flag that was set or cleared from outside since the editor
  // last wrote it.
  void AdoptFlag();

  core::Grid& grid_;
  size_t memoryLimit_;
  size_t memoryUsed_ = 0;
  std::deque<TEntry> entries_;
  size_t base_ = 0;  // absolute number of the first entry held
  size_t pos_ = 0;   // absolute number of entries applied
  // The absolute position that matches the file; none when no reachable
  // position does.
  std::optional<size_t> saved_ = 0;
  bool flag_ = false;  // the modified flag as the editor last wrote or saw it
  int groupDepth_ = 0;
  std::unique_ptr<TEntry> group_;
};

}  // namespace app
