// The cell store of a worksheet: per row number its ROW record (or none) and
// the row's cells sorted by column, so that a cell is found by direct row
// indexing and a binary search in its row.
//
// A cell is 16 bytes. BLANK, RK, NUMBER, BOOLERR and LABELSST cells live in
// them whole: the row is the row's number, a text is its shared-string entry.
// The other cell records (FORMULA with its attached records, LABEL, RSTRING)
// are kept whole beside the rows, and their cell holds their place there. A
// sheet of a million cells therefore costs a few allocations per row, not one
// per cell.
//
// Saving writes DIMENSIONS and the rows in blocks of 32 — the ROW records of
// a block, then its cells — joining neighbouring RK cells into MULRK and
// BLANK cells into MULBLANK; the size a save reports comes from the same walk.
#pragma once

#include <cassert>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "xls/biff/record_ids.h"
#include "xls/biff/record_writer.h"
#include "xls/biff/rich_string.h"
#include "xls/model/arena.h"
#include "xls/model/cell_records.h"
#include "xls/model/col_info.h"
#include "xls/model/row_record.h"
#include "xls/model/sst.h"

namespace xls {

enum class TCellKind : uint8_t { Blank, Rk, Number, BoolErr, Text, Record };

struct TCell {
  uint16_t Column = 0;
  uint16_t XF = 0;
  TCellKind Kind = TCellKind::Blank;
  // BOOLERR: the value or error code, and whether it is an error.
  uint8_t BoolErrValue = 0;
  uint8_t BoolErrIsError = 0;
  // RK: the RK number; NUMBER: the double's bits; Record: the kept record's
  // place. Text: while a load runs, the string's index in the file's table;
  // from FinishLoad on, the string's TSST entry.
  uint64_t Payload = 0;
};
static_assert(sizeof(TCell) == 16);

struct TCellRange {
  uint32_t Top = 0, BottomPlusOne = 0;
  uint16_t Left = 0, RightPlusOne = 0;
};

class TCellList {
 public:
  // The columns give the default format of a position.
  explicit TCellList(const TColInfoList& columns) : columns_(&columns) {}
  // The table that holds the strings of text cells.
  void SetSST(TSST& sst) { sst_ = &sst; }
  TCellList(const TCellList&) = delete;
  TCellList& operator=(const TCellList&) = delete;

  // Drops every row and cell, giving the text cells' strings back to the
  // table. (Destroying the store does not: the table goes with it.)
  void Clear();
  // Row entries: one more than the highest row with a ROW record or cells.
  size_t RowCount() const { return rows_.size(); }
  const TRowRecord* RowRecord(size_t row) const;
  // The row's cells in column order (empty for a row beyond the store).
  std::span<const TCell> Row(size_t row) const;
  const TCell* Cell(size_t row, uint16_t column) const;
  // The record a Record cell keeps (its FORMULA, LABEL or RSTRING), else nullptr.
  const TCellRecord* KeptRecord(const TCell& cell) const;
  // The id of the record the cell is saved as (MULRK and MULBLANK aside).
  uint16_t RecordId(const TCell& cell) const;
  // The value as the layers above see it (a formula's cached result).
  TCellVariant Value(const TCell& cell) const;
  // Appends the string of a text cell without copying it into a string of
  // its own, and says whether the cell was one (other cells: use Value).
  bool AppendText(const TCell& cell, std::u16string& out) const;
  // The reading a text cell's string stores (its phonetic guide, see
  // DecodePhoneticReading); empty for other cells and strings without one.
  std::u16string StoredReading(const TCell& cell) const;
  // Starts fetching the strings of the row's text cells into the cache. The
  // strings of neighbouring cells lie anywhere in the table, so a reader
  // walking rows in order asks for a row or two ahead of the one it reads.
  void PrefetchTexts(size_t row) const {
    assert(!textIndices_);
    for (const TCell& cell : Row(row))
      if (cell.Kind == TCellKind::Text) sst_->Prefetch(static_cast<int64_t>(cell.Payload));
  }

  // Load: the data of a ROW record ("Duplicated ROW record" for a second one
  // of a row); the data of a BLANK, RK, NUMBER, BOOLERR, LABELSST, MULRK or
  // MULBLANK record; a cell record kept whole (FORMULA, LABEL, RSTRING).
  // Cells are appended to their row; a column beyond 255 refuses them.
  void AddRowRecord(std::span<const uint8_t> data);
  // The number of cells a load is about to add to each row (and so the rows
  // it reaches), so that each row's list is allocated once, at its size,
  // from one block for all of them.
  using TCellCounts = std::vector<uint32_t, core::TScratchAllocator<uint32_t>>;
  void ExpectCells(TCellCounts counts);
  void AddCellData(uint16_t id, std::span<const uint8_t> data);
  void AddCell(std::unique_ptr<TCellRecord> cell);
  // Ends a load: gives the text cells their strings (their payloads turn
  // from file indices into entries, each counted once with TSST::RefAt),
  // sorts every row that was appended out of order and drops the room made
  // for rows the load did not reach. The counts reach the entries when the
  // workbook ends its table's load, after its last sheet (TSST::EndLoad).
  void FinishLoad();
  // Gives every row with cells a ROW record (a standard one).
  void FixRows();
  // Every kept FORMULA record, for the sheet's formula passes.
  template <class F>
  void ForEachFormula(F&& f) {
    for (const std::unique_ptr<TCellRecord>& record : records_)
      if (record && record->Id == rid::Formula) f(*record);
  }

  TXlsCellValue GetValueX2(int64_t row, int64_t column, std::vector<TRTFRun>* runs = nullptr) const;
  void SetValueX2(int64_t row, int64_t column, const TXlsCellValue& value,
                  std::span<const TRTFRun> runs = {});
  // Room for `rows` row entries, and for `cellsPerRow` cells in each row that
  // gets its first cell from now on, taken from one block for all of them: a
  // writer about to fill a sheet row by row allocates each row's list once
  // instead of growing it cell by cell, and not on the heap.
  void Reserve(size_t rows, size_t cellsPerRow);
  // Puts a formula (its token list) into the cell, to be calculated when the
  // file is opened; it keeps the cell's XF, else takes the position's default.
  void SetFormula(int64_t row, int64_t column, std::span<const uint8_t> tokens);
  // Changes the XF of an existing cell, or writes an empty value with it.
  void SetFormat(int64_t row, int64_t column, uint16_t xf);
  // The row's XF when it has its own format, else that of the column's
  // description, else 15.
  uint16_t DefaultFormat(size_t row, uint16_t column) const;
  // The ROW record of a row, a standard one made when there is none.
  TRowRecord& EnsureRowRecord(size_t row);

  // What DIMENSIONS says: rows from the first with a ROW record to the last
  // entry, columns from 0 to the largest last-used-plus-one of the ROW records.
  TCellRange Dimensions() const;
  // DIMENSIONS, ROW records and cells as SaveToStream writes them.
  int64_t TotalSize() const;
  void SaveToStream(TRecordWriter& writer) const;

 private:
  using TCells = std::vector<TCell, TArenaAllocator<TCell>>;
  struct TRowEntry {
    explicit TRowEntry(TArena<TCell>* arena) : Cells(TArenaAllocator<TCell>(arena)) {}
    TCells Cells;
    TRowRecord Record = TRowRecord::Standard(0);
    bool HasRecord = false;
    bool Sorted = true;
  };
  TRowEntry& Entry(size_t row);
  // Appends a cell read from the file to its row.
  void Append(uint16_t row, const TCell& cell);
  // Lets go of what a cell holds: its string's reference or its record.
  void Drop(const TCell& cell);
  // Replaces the cell at (row, column) with cell (none: removes it),
  // keeping the row's record and the store's tail in step.
  void PutCell(uint16_t row, uint16_t column, const TCell* cell);
  // Drops row entries above keepRow that say nothing: no cells and no
  // modified ROW record.
  void TrimTail(int64_t keepRow);
  // The cell for a value, or false for a value that needs none.
  bool MakeCell(const TCellVariant& value, uint16_t column, uint16_t xf, uint16_t defaultXF,
                std::span<const TRTFRun> runs, TCell& cell);
  uint64_t Keep(std::unique_ptr<TCellRecord> record);
  TCellRecord& Kept(const TCell& cell) const { return *records_[cell.Payload]; }
  // The bytes of one cell's record(s), headers included.
  int64_t CellSize(const TCell& cell) const;
  void WriteCell(TRecordWriter& writer, uint16_t row, const TCell& cell) const;

  const TColInfoList* columns_;
  TSST* sst_ = nullptr;
  TArena<TCell> arena_;  // where loaded and reserved rows' cells are; outlives rows_
  std::vector<TRowEntry, core::TLargeAllocator<TRowEntry>> rows_;
  TCellCounts expected_;      // cells per row, during a load
  bool textIndices_ = false;  // text cells hold file string indices, during a load
  size_t cellsPerRow_ = 0;    // the room a row's first written cell makes
  // The records of Record cells; a cell's record goes when the cell is
  // given another value, and its place is taken by the next one kept.
  std::vector<std::unique_ptr<TCellRecord>> records_;
  std::vector<uint64_t> freeRecords_;
};

}  // namespace xls
