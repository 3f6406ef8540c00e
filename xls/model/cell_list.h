// The cell store of a worksheet: per row number its ROW record (or none) and
// the row's cell records sorted by column, so that a cell is found by direct
// row indexing and a binary search in its row. Saving writes DIMENSIONS and
// the rows in blocks of 32 — the ROW records of a block, then its cells —
// joining neighbouring RK cells into MULRK and BLANK cells into MULBLANK; the
// size a save reports comes from the same walk.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "xls/biff/record_writer.h"
#include "xls/biff/rich_string.h"
#include "xls/model/cell_records.h"
#include "xls/model/col_info.h"
#include "xls/model/row_record.h"
#include "xls/model/sst.h"

namespace xls {

// The cell records of one row, kept sorted by column (sorted lazily after
// appends during load).
class TCellRecordList {
 public:
  size_t Count() const { return items_.size(); }
  bool Empty() const { return items_.empty(); }
  TCellRecord* operator[](size_t index) const { return items_[index].get(); }
  TCellRecord* Front() const { return items_.front().get(); }
  TCellRecord* Back() const { return items_.back().get(); }
  // Appends in file order; a cell out of column order leaves the list unsorted.
  void Append(std::unique_ptr<TCellRecord> cell);
  // Sorts by column; of cells at the same column the last one read stays.
  void Sort();
  // The position of the cell at column, or where it belongs (found false).
  size_t Find(uint16_t column, bool& found) const;
  void Insert(size_t index, std::unique_ptr<TCellRecord> cell);
  void Delete(size_t index);

 private:
  std::vector<std::unique_ptr<TCellRecord>> items_;
  bool sorted_ = true;
};

struct TCellRange {
  uint32_t Top = 0, BottomPlusOne = 0;
  uint16_t Left = 0, RightPlusOne = 0;
};

class TCellList {
 public:
  // The columns give the default format of a position.
  explicit TCellList(const TColInfoList& columns) : columns_(&columns) {}
  // The table that receives the strings of text cells.
  void SetSST(TSST& sst) { sst_ = &sst; }
  TCellList(const TCellList&) = delete;
  TCellList& operator=(const TCellList&) = delete;

  void Clear() { rows_.clear(); }
  // Row entries: one more than the highest row with a ROW record or cells.
  size_t RowCount() const { return rows_.size(); }
  TRowRecord* RowRecord(size_t row) const;
  const TCellRecordList* RowCells(size_t row) const;
  TCellRecord* Cell(size_t row, uint16_t column) const;

  // Load: a ROW record ("Duplicated ROW record" for a second one of a row)
  // and a cell record (appended to its row; a column beyond 255 refuses it).
  void AddRowRecord(std::unique_ptr<TRowRecord> row);
  void AddCell(std::unique_ptr<TCellRecord> cell);
  // Sorts every row that was appended out of order.
  void SortRows();
  // Gives every row with cells a ROW record (a standard one).
  void FixRows();

  TXlsCellValue GetValueX2(int64_t row, int64_t column, std::vector<TRTFRun>* runs = nullptr) const;
  void SetValueX2(int64_t row, int64_t column, const TXlsCellValue& value,
                  std::span<const TRTFRun> runs = {});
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
  struct TRowEntry {
    std::unique_ptr<TRowRecord> Record;
    TCellRecordList Cells;
  };
  TRowEntry& Entry(size_t row);
  // Replaces the cell at (row, column) with record (none: removes it),
  // keeping the row's record and the list's tail in step.
  void PutCell(uint16_t row, uint16_t column, std::unique_ptr<TCellRecord> record);
  // Drops row entries above keepRow that say nothing: no cells and no
  // modified ROW record.
  void TrimTail(int64_t keepRow);
  // A new record for a value, or nullptr for one that needs no record.
  std::unique_ptr<TCellRecord> MakeRecord(const TCellVariant& value, uint16_t row, uint16_t column,
                                          uint16_t xf, uint16_t defaultXF,
                                          std::span<const TRTFRun> runs);

  const TColInfoList* columns_;
  TSST* sst_ = nullptr;
  std::vector<TRowEntry> rows_;
};

}  // namespace xls
