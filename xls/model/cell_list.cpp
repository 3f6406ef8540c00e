#include "xls/model/cell_list.h"

#include <algorithm>

#include "xls/biff/biff_errors.h"
#include "xls/biff/record_ids.h"
#include "xls/model/formula_value.h"
#include "xls/model/label_record.h"
#include "xls/model/label_sst_record.h"
#include "xls/model/record_classes.h"
#include "xls/model/sheet_errors.h"

namespace xls {

namespace {

constexpr size_t RowBlock = 32;
constexpr int64_t DimensionsSize = 4 + 14;

// Walks the cells of a row in column order as the writer joins them: a run
// of RK cells in consecutive columns (or of BLANK cells) is one MULRK (or
// MULBLANK); every other cell stands alone. f(first, count) per record.
template <class F>
void ForEachCellRun(const TCellRecordList& cells, F&& f) {
  const size_t n = cells.Count();
  for (size_t i = 0; i < n;) {
    const uint16_t id = cells[i]->Id;
    size_t j = i + 1;
    if (id == rid::Rk || id == rid::Blank)
      while (j < n && cells[j]->Id == id && cells[j]->Column() == cells[j - 1]->Column() + 1) ++j;
    f(i, j - i);
    i = j;
  }
}

int64_t MultipleSize(uint16_t id, size_t count) {
  return 4 + 4 + (id == rid::Rk ? 6 : 2) * static_cast<int64_t>(count) + 2;
}

void WriteMultiple(TRecordWriter& writer, const TCellRecordList& cells, size_t first,
                   size_t count) {
  const bool isRk = cells[first]->Id == rid::Rk;
  uint8_t data[4 + 6 * 256 + 2];
  uint8_t* p = data;
  SetU16(p, cells[first]->Row());
  SetU16(p + 2, cells[first]->Column());
  p += 4;
  for (size_t i = first; i < first + count; ++i) {
    SetU16(p, cells[i]->XF());
    if (isRk) SetU32(p + 2, static_cast<const TRKRecord*>(cells[i])->RK());
    p += isRk ? 6 : 2;
  }
  SetU16(p, cells[first + count - 1]->Column());
  p += 2;
  writer.WriteRecord(isRk ? rid::MulRk : rid::MulBlank, {data, static_cast<size_t>(p - data)});
}

}  // namespace

void TCellRecordList::Append(std::unique_ptr<TCellRecord> cell) {
  if (!items_.empty() && items_.back()->Column() >= cell->Column()) sorted_ = false;
  items_.push_back(std::move(cell));
}

void TCellRecordList::Sort() {
  if (sorted_) return;
  std::stable_sort(items_.begin(), items_.end(),
                   [](const auto& a, const auto& b) { return a->Column() < b->Column(); });
  // A column read twice keeps its last cell, as a later record overwrites.
  auto dup = items_.begin();
  for (auto it = items_.begin(); it != items_.end(); ++it) {
    if (dup != items_.begin() && (*(dup - 1))->Column() == (*it)->Column())
      *(dup - 1) = std::move(*it);
    else
      *dup++ = std::move(*it);
  }
  items_.erase(dup, items_.end());
  sorted_ = true;
}

size_t TCellRecordList::Find(uint16_t column, bool& found) const {
  auto it = std::lower_bound(items_.begin(), items_.end(), column,
                             [](const auto& cell, uint16_t c) { return cell->Column() < c; });
  found = it != items_.end() && (*it)->Column() == column;
  return static_cast<size_t>(it - items_.begin());
}

void TCellRecordList::Insert(size_t index, std::unique_ptr<TCellRecord> cell) {
  items_.insert(items_.begin() + static_cast<ptrdiff_t>(index), std::move(cell));
}

void TCellRecordList::Delete(size_t index) {
  items_.erase(items_.begin() + static_cast<ptrdiff_t>(index));
}

TCellList::TRowEntry& TCellList::Entry(size_t row) {
  if (row >= rows_.size()) rows_.resize(row + 1);
  return rows_[row];
}

TRowRecord* TCellList::RowRecord(size_t row) const {
  return row < rows_.size() ? rows_[row].Record.get() : nullptr;
}

const TCellRecordList* TCellList::RowCells(size_t row) const {
  return row < rows_.size() ? &rows_[row].Cells : nullptr;
}

TCellRecord* TCellList::Cell(size_t row, uint16_t column) const {
  if (row >= rows_.size()) return nullptr;
  bool found;
  const size_t index = rows_[row].Cells.Find(column, found);
  return found ? rows_[row].Cells[index] : nullptr;
}

void TCellList::AddRowRecord(std::unique_ptr<TRowRecord> row) {
  if (row->DataSize() < TRowRecord::DataBytes) RaiseRecordInvalid(row->Id);
  TRowEntry& entry = Entry(row->Row());
  if (entry.Record) RaiseDuplicatedRow();
  row->Data[8] = row->Data[9] = 0;
  entry.Record = std::move(row);
}

void TCellList::AddCell(std::unique_ptr<TCellRecord> cell) {
  if (cell->DataSize() < TCellRecord::MinDataSize(cell->Id)) RaiseRecordInvalid(cell->Id);
  if (cell->Column() > MaxColumn) RaiseInvalidColumn(cell->Column());
  Entry(cell->Row()).Cells.Append(std::move(cell));
}

void TCellList::SortRows() {
  for (TRowEntry& entry : rows_) entry.Cells.Sort();
}

void TCellList::FixRows() {
  for (size_t row = 0; row < rows_.size(); ++row) {
    TRowEntry& entry = rows_[row];
    if (entry.Record || entry.Cells.Empty()) continue;
    entry.Record = TRowRecord::CreateStandard(static_cast<uint16_t>(row));
    entry.Record->SetColumns(entry.Cells.Front()->Column(), entry.Cells.Back()->Column() + 1);
  }
}

TRowRecord& TCellList::EnsureRowRecord(size_t row) {
  TRowEntry& entry = Entry(row);
  if (!entry.Record) entry.Record = TRowRecord::CreateStandard(static_cast<uint16_t>(row));
  return *entry.Record;
}

uint16_t TCellList::DefaultFormat(size_t row, uint16_t column) const {
  const TRowRecord* record = RowRecord(row);
  if (record && record->HasFormat()) return record->RowFormat();
  const TColInfo* info = columns_->Find(column);
  return info ? info->XF : TRowRecord::DefaultXF;
}

TXlsCellValue TCellList::GetValueX2(int64_t row, int64_t column, std::vector<TRTFRun>* runs) const {
  CheckRowCol(row, column);
  if (runs) runs->clear();
  const TCellRecord* cell = Cell(static_cast<size_t>(row), static_cast<uint16_t>(column));
  if (!cell) return {};
  TXlsCellValue value{cell->GetValue(), cell->XF(), cell->Id == rid::Formula};
  if (runs && cell->Id == rid::LabelSst)
    *runs = static_cast<const TLabelSSTRecord*>(cell)->AsRichString().RTFRuns;
  else if (runs && cell->Id == rid::RString)
    *runs = static_cast<const TRStringRecord*>(cell)->AsRichString().RTFRuns;
  return value;
}

std::unique_ptr<TCellRecord> TCellList::MakeRecord(const TCellVariant& value, uint16_t row,
                                                   uint16_t column, uint16_t xf, uint16_t defaultXF,
                                                   std::span<const TRTFRun> runs) {
  if (const double* number = std::get_if<double>(&value)) {
    if (std::optional<uint32_t> rk = DoubleToRK(*number)) {
      auto record = TRKRecord::CreateFromData(row, column, xf);
      record->SetRK(*rk);
      return record;
    }
    auto record = TNumberRecord::CreateFromData(row, column, xf);
    record->SetNumber(*number);
    return record;
  }
  if (const bool* boolean = std::get_if<bool>(&value)) {
    auto record = TBoolErrRecord::CreateFromData(row, column, xf);
    record->SetBoolean(*boolean);
    return record;
  }
  const std::u16string* text = std::get_if<std::u16string>(&value);
  if (text && !text->empty()) {
    if (!sst_) RaiseInternal("text cell without a string table");
    auto record = TLabelSSTRecord::CreateFromData(row, column, xf, *sst_);
    record->SetAsRichString(*text, runs);
    return record;
  }
  // Empty: a BLANK only when the format is not the position's default.
  if (xf != defaultXF) return TBlankRecord::CreateFromData(row, column, xf);
  return nullptr;
}

void TCellList::SetValueX2(int64_t row, int64_t column, const TXlsCellValue& value,
                           std::span<const TRTFRun> runs) {
  CheckRowCol(row, column);
  const auto r = static_cast<uint16_t>(row);
  const auto c = static_cast<uint16_t>(column);
  const uint16_t defaultXF = DefaultFormat(r, c);
  const TCellRecord* old = Cell(r, c);
  const uint16_t xf = value.XF >= 0 ? static_cast<uint16_t>(value.XF) : old ? old->XF() : defaultXF;
  PutCell(r, c, MakeRecord(value.Value, r, c, xf, defaultXF, runs));
}

void TCellList::SetFormula(int64_t row, int64_t column, std::span<const uint8_t> tokens) {
  CheckRowCol(row, column);
  const auto r = static_cast<uint16_t>(row);
  const auto c = static_cast<uint16_t>(column);
  const TCellRecord* old = Cell(r, c);
  // Row, column, XF, an 8-byte result, options (calculate on load), 4
  // reserved bytes, the token list's length and the tokens.
  std::vector<uint8_t> data(22 + tokens.size());
  SetU16(data.data(), r);
  SetU16(data.data() + 2, c);
  SetU16(data.data() + 4, old ? old->XF() : DefaultFormat(r, c));
  SetU16(data.data() + 14, 0x0002);
  SetU16(data.data() + 20, static_cast<uint16_t>(tokens.size()));
  std::copy(tokens.begin(), tokens.end(), data.begin() + 22);
  ResetFormulaResult(data);
  std::unique_ptr<TBaseRecord> record = CreateRecord(rid::Formula, std::move(data));
  PutCell(r, c, std::unique_ptr<TCellRecord>(static_cast<TCellRecord*>(record.release())));
}

void TCellList::PutCell(uint16_t r, uint16_t c, std::unique_ptr<TCellRecord> record) {
  TRowRecord* rowRecord = &EnsureRowRecord(r);
  TCellRecordList& cells = rows_[r].Cells;
  bool found;
  const size_t index = cells.Find(c, found);
  const int64_t row = r;
  if (found) cells.Delete(index);
  if (found && !record) {
    if (!cells.Empty())
      rowRecord->SetColumns(cells.Front()->Column(), cells.Back()->Column() + 1);
    else if (rowRecord->IsModified())
      rowRecord->SetColumns(0, 0);
    else
      rows_[r].Record.reset();
  }
  TrimTail(record ? row : -1);
  if (!record) return;

  rowRecord = rows_[r].Record.get();
  if (rowRecord->LastColumnPlusOne() < c + 1)
    rowRecord->SetColumns(rowRecord->FirstColumn(), c + 1);
  if (rowRecord->FirstColumn() > c) rowRecord->SetColumns(c, rowRecord->LastColumnPlusOne());
  cells.Insert(index, std::move(record));
}

void TCellList::SetFormat(int64_t row, int64_t column, uint16_t xf) {
  CheckRowCol(row, column);
  if (TCellRecord* cell = Cell(static_cast<size_t>(row), static_cast<uint16_t>(column))) {
    cell->SetXF(xf);
    return;
  }
  SetValueX2(row, column, TXlsCellValue{{}, xf, false});
}

void TCellList::TrimTail(int64_t keepRow) {
  while (!rows_.empty() && static_cast<int64_t>(rows_.size()) - 1 > keepRow) {
    const TRowEntry& last = rows_.back();
    if (!last.Cells.Empty() || (last.Record && last.Record->IsModified())) break;
    rows_.pop_back();
  }
}

TCellRange TCellList::Dimensions() const {
  TCellRange range;
  bool haveTop = false;
  uint16_t right = 0;
  for (size_t row = 0; row < rows_.size(); ++row) {
    const TRowRecord* record = rows_[row].Record.get();
    if (!record) continue;
    if (!haveTop) range.Top = static_cast<uint32_t>(row);
    haveTop = true;
    right = std::max(right, record->LastColumnPlusOne());
  }
  range.BottomPlusOne = static_cast<uint32_t>(rows_.size());
  range.Left = 0;
  range.RightPlusOne = right > 0 ? right : 1;
  return range;
}

int64_t TCellList::TotalSize() const {
  int64_t size = DimensionsSize;
  for (const TRowEntry& entry : rows_) {
    if (entry.Record) size += entry.Record->TotalSize();
    ForEachCellRun(entry.Cells, [&](size_t first, size_t count) {
      size += count == 1 ? entry.Cells[first]->TotalSize()
                         : MultipleSize(entry.Cells[first]->Id, count);
    });
  }
  return size;
}

void TCellList::SaveToStream(TRecordWriter& writer) const {
  const TCellRange range = Dimensions();
  uint8_t dimensions[14] = {};
  SetU32(dimensions, range.Top);
  SetU32(dimensions + 4, range.BottomPlusOne);
  SetU16(dimensions + 8, range.Left);
  SetU16(dimensions + 10, range.RightPlusOne);
  writer.WriteRecord(rid::Dimensions, dimensions);

  for (size_t block = range.Top; block < rows_.size(); block += RowBlock) {
    const size_t end = std::min(block + RowBlock, rows_.size());
    for (size_t row = block; row < end; ++row) {
      const TRowRecord* record = rows_[row].Record.get();
      if (!record) continue;
      // The used columns are kept inside DIMENSIONS for the write only.
      std::vector<uint8_t> data = record->Data;
      SetU16(data.data() + 2, std::max(record->FirstColumn(), range.Left));
      SetU16(data.data() + 4, std::min(record->LastColumnPlusOne(), range.RightPlusOne));
      writer.WriteRecord(rid::Row, data);
      if (record->ContinueRecord()) record->ContinueRecord()->SaveToStream(writer);
    }
    for (size_t row = block; row < end; ++row) {
      const TCellRecordList& cells = rows_[row].Cells;
      ForEachCellRun(cells, [&](size_t first, size_t count) {
        if (count == 1)
          cells[first]->SaveToStream(writer);
        else
          WriteMultiple(writer, cells, first, count);
      });
    }
  }
}

}  // namespace xls
