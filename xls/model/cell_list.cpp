/*
 * Loads, edits and saves a worksheet's cells. During a load, AddRowRecord, AddCellData and AddCell
 * append to each row's arena-backed list. FinishLoad then turns text payloads from file string
 * indices into string-table entries, and sorts and de-duplicates the rows appended out of order.
 * Edits go through SetValueX2, SetFormula and SetFormat into PutCell, which keeps each row's ROW
 * record columns and the trailing empty rows in step. Plain cells are packed values, while other
 * cell records are owned in records_, whose freed places are reused. TotalSize and SaveToStream
 * walk the same cell runs, so the size reported matches the bytes written.
 */
#include "xls/model/cell_list.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <numeric>

#include "cells/workbook_facts.h"
#include "xls/biff/biff_errors.h"
#include "xls/model/formula_value.h"
#include "xls/model/label_record.h"
#include "xls/model/record_classes.h"
#include "xls/model/sheet_errors.h"

namespace xls {

namespace {

// Rows are saved in groups of this many: the group's ROW records first, then its cells.
constexpr size_t RowBlock = 32;
// The DIMENSIONS record: a 4-byte header plus 14 data bytes.
constexpr int64_t DimensionsSize = 4 + 14;

// The record id of a plain kind.
constexpr uint16_t PlainId(TCellKind kind) {
  // Indexed by the enum's position, so this order must follow TCellKind's order. Record (position
  // 5) has no entry, and every caller tests for Record before calling.
  constexpr uint16_t ids[] = {rid::Blank, rid::Rk, rid::Number, rid::BoolErr, rid::LabelSst};
  return ids[static_cast<size_t>(kind)];
}

// The fixed data size of a plain kind's record, without its 4-byte header.
constexpr size_t PlainDataBytes(TCellKind kind) {
  return TCellRecord::MinDataSize(PlainId(kind));
}
// A plain cell is written in place, and NUMBER is the largest of them.
static_assert(4 + PlainDataBytes(TCellKind::Number) <= TRecordWriter::MaxInPlace);

// Only RK and BLANK cells have multiple-cell forms (MULRK, MULBLANK).
bool Joins(TCellKind kind) {
  return kind == TCellKind::Rk || kind == TCellKind::Blank;
}

// Walks the cells of a row in column order as the writer joins them: a run
// of RK cells in consecutive columns (or of BLANK cells) is one MULRK (or
// MULBLANK); every other cell stands alone. f(first, count) per record.
template <class F>
void ForEachCellRun(std::span<const TCell> cells, F&& f) {
  // Example: RK cells in columns 2, 3 and 5 give f(0, 2), written as one MULRK, then f(2, 1),
  // written as a plain RK. A BLANK between two RKs breaks the run.
  const size_t n = cells.size();
  for (size_t i = 0; i < n;) {
    const TCellKind kind = cells[i].Kind;
    size_t j = i + 1;
    if (Joins(kind))
      while (j < n && cells[j].Kind == kind && cells[j].Column == cells[j - 1].Column + 1) ++j;
    f(i, j - i);
    i = j;
  }
}

// Header 4, row and first column 4, then 6 bytes per RK (XF and value) or 2 per BLANK (XF), then
// the last column 2. For example, three RKs give 4 + 4 + 18 + 2 = 28 bytes.
int64_t MultipleSize(TCellKind kind, size_t count) {
  return 4 + 4 + (kind == TCellKind::Rk ? 6 : 2) * static_cast<int64_t>(count) + 2;
}

void WriteMultiple(TRecordWriter& writer, uint16_t row, std::span<const TCell> cells) {
  const bool isRk = cells.front().Kind == TCellKind::Rk;
  // Room for 256 entries, the most a row can hold, since columns are below 256.
  uint8_t data[4 + 6 * 256 + 2];
  uint8_t* p = data;
  cells::SetU16(p, row);
  cells::SetU16(p + 2, cells.front().Column);
  p += 4;
  for (const TCell& cell : cells) {
    cells::SetU16(p, cell.XF);
    // BLANK entries carry only the XF, so the value is written for RK runs alone.
    if (isRk) cells::SetU32(p + 2, static_cast<uint32_t>(cell.Payload));
    p += isRk ? 6 : 2;
  }
  // The last column closes the record, after all the entries.
  cells::SetU16(p, cells.back().Column);
  p += 2;
  writer.WriteRecord(isRk ? rid::MulRk : rid::MulBlank, {data, static_cast<size_t>(p - data)});
}

TCell PlainCell(uint16_t column, uint16_t xf, TCellKind kind, uint64_t payload = 0) {
  TCell cell;
  cell.Column = column;
  cell.XF = xf;
  cell.Kind = kind;
  cell.Payload = payload;
  return cell;
}

TCell BooleanCell(uint16_t column, uint16_t xf, bool value) {
  TCell cell = PlainCell(column, xf, TCellKind::BoolErr);
  // BoolErrIsError stays 0, which marks a boolean rather than an error.
  cell.BoolErrValue = value ? 1 : 0;
  return cell;
}

}  // namespace

// Reading.

TCellList::TRowEntry& TCellList::Entry(size_t row) {
  // New entries take the arena allocator, so their cell lists draw from the shared block.
  if (row >= rows_.size()) rows_.resize(row + 1, TRowEntry(&arena_));
  return rows_[row];
}

const TRowRecord* TCellList::RowRecord(size_t row) const {
  return row < rows_.size() && rows_[row].HasRecord ? &rows_[row].Record : nullptr;
}

std::span<const TCell> TCellList::Row(size_t row) const {
  if (row >= rows_.size()) return {};
  return rows_[row].Cells;
}

const TCell* TCellList::Cell(size_t row, uint16_t column) const {
  const std::span<const TCell> cells = Row(row);
  // Rows are kept sorted by column outside a load, so a binary search finds the column.
  auto it = std::lower_bound(cells.begin(), cells.end(), column,
                             [](const TCell& cell, uint16_t c) { return cell.Column < c; });
  return it != cells.end() && it->Column == column ? &*it : nullptr;
}

const TCellRecord* TCellList::KeptRecord(const TCell& cell) const {
  return cell.Kind == TCellKind::Record ? &Kept(cell) : nullptr;
}

uint16_t TCellList::RecordId(const TCell& cell) const {
  return cell.Kind == TCellKind::Record ? Kept(cell).Id : PlainId(cell.Kind);
}

TCellVariant TCellList::Value(const TCell& cell) const {
  switch (cell.Kind) {
    case TCellKind::Blank:
      return {};
    case TCellKind::Rk:
      return cells::RKToDouble(static_cast<uint32_t>(cell.Payload));
    case TCellKind::Number:
      return std::bit_cast<double>(cell.Payload);
    case TCellKind::BoolErr:
      if (!cell.BoolErrIsError) return cell.BoolErrValue != 0;
      // An error code with no known text is shown as "#NULL!".
      return std::u16string(ErrorCodeText(cell.BoolErrValue).value_or(u"#NULL!"));
    case TCellKind::Text:
      // A text payload is only an entry after FinishLoad; before it, it is a file index.
      assert(!textIndices_);
      return sst_->GetText(static_cast<int64_t>(cell.Payload));
    case TCellKind::Record:
      return Kept(cell).GetValue();
  }
  return {};
}

bool TCellList::AppendText(const TCell& cell, std::u16string& out) const {
  if (cell.Kind != TCellKind::Text) return false;
  assert(!textIndices_);
  sst_->AppendText(static_cast<int64_t>(cell.Payload), out);
  return true;
}

std::u16string TCellList::StoredReading(const TCell& cell) const {
  if (cell.Kind != TCellKind::Text) return {};
  return sst_->Reading(static_cast<int64_t>(cell.Payload));
}

// Loading.

void TCellList::AddRowRecord(std::span<const uint8_t> data) {
  // Reads the row number from the first two bytes, so the size is checked first.
  if (data.size() < TRowRecord::DataBytes) RaiseRecordInvalid(rid::Row);
  TRowEntry& entry = Entry(cells::GetU16(data.data()));
  if (entry.HasRecord) RaiseDuplicatedRow();
  entry.Record = TRowRecord(data);
  entry.Record.Data[8] = entry.Record.Data[9] = 0;
  entry.HasRecord = true;
}

void TCellList::Append(uint16_t row, const TCell& cell) {
  if (cell.Column >= cells::XlsColumns) RaiseInvalidColumn(cell.Column);
  TRowEntry& entry = Entry(row);
  // The first cell of a row reserves the count ExpectCells announced, so the list is allocated
  // once.
  if (entry.Cells.capacity() == 0 && row < expected_.size()) entry.Cells.reserve(expected_[row]);
  // A column equal to or below the previous one marks the row for the sort and de-duplication in
  // FinishLoad. For example, columns 3, 5, 5 mark the row at the second 5.
  if (!entry.Cells.empty() && entry.Cells.back().Column >= cell.Column) entry.Sorted = false;
  entry.Cells.push_back(cell);
}

void TCellList::ExpectCells(TCellCounts counts) {
  // One arena block holds every expected cell of the load, the sum of all the row counts.
  arena_.AddBlock(std::accumulate(counts.begin(), counts.end(), size_t{0}));
  // Entries for every counted row are made up front; FinishLoad trims the ones that stay empty.
  if (counts.size() > rows_.size()) rows_.resize(counts.size(), TRowEntry(&arena_));
  expected_ = std::move(counts);
}

void TCellList::AddCellData(uint16_t id, std::span<const uint8_t> data) {
  const uint8_t* d = data.data();
  if (id == rid::MulRk || id == rid::MulBlank) {
    // Row, first column, then per column its XF (and RK value), then the
    // last column; a count that does not match the size refuses the file.
    const bool isRk = id == rid::MulRk;
    const size_t step = isRk ? 6 : 2;
    // There must be at least one entry, and the bytes after the 6 fixed ones must split into whole
    // entries.
    if (data.size() < 6 + step || (data.size() - 6) % step != 0) RaiseRecordInvalid(id);
    const uint16_t row = cells::GetU16(d), first = cells::GetU16(d + 2);
    // For example, a 24-byte MULRK has (24 - 6) / 6 = 3 entries, at offsets 4, 10 and 16, with the
    // last column at offset 22.
    const size_t count = (data.size() - 6) / step;
    const uint16_t last = cells::GetU16(d + data.size() - 2);
    if (last >= cells::XlsColumns) RaiseInvalidColumn(last);
    // With first column 2 and 3 entries, the last column must be 4. Any other value refuses the
    // record.
    if (last < first || last - first + 1u != count) RaiseRecordInvalid(id);
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* p = d + 4 + i * step;
      const auto column = static_cast<uint16_t>(first + i);
      Append(row, isRk ? PlainCell(column, cells::GetU16(p), TCellKind::Rk, cells::GetU32(p + 2))
                       : PlainCell(column, cells::GetU16(p), TCellKind::Blank));
    }
    return;
  }

  TCellKind kind;
  switch (id) {
    case rid::Blank:
      kind = TCellKind::Blank;
      break;
    case rid::Rk:
      kind = TCellKind::Rk;
      break;
    case rid::Number:
      kind = TCellKind::Number;
      break;
    case rid::BoolErr:
      kind = TCellKind::BoolErr;
      break;
    case rid::LabelSst:
      kind = TCellKind::Text;
      break;
    default:
      RaiseInternal("not a plain cell record");
  }
  // The column and XF are read from offsets 2 and 4, and the value from 6, so the minimum size is
  // checked before any read.
  if (data.size() < TCellRecord::MinDataSize(id)) RaiseRecordInvalid(id);
  TCell cell = PlainCell(cells::GetU16(d + 2), cells::GetU16(d + 4), kind);
  switch (kind) {
    case TCellKind::Rk:
      cell.Payload = cells::GetU32(d + 6);
      break;
    case TCellKind::Number:
      cell.Payload = std::bit_cast<uint64_t>(cells::GetDouble(d + 6));
      break;
    case TCellKind::BoolErr:
      cell.BoolErrValue = d[6];
      cell.BoolErrIsError = d[7] != 0;
      break;
    case TCellKind::Text: {
      if (!sst_) RaiseInternal("text cell without a string table");
      // The file's index of the string until the load ends: then all text
      // cells are looked up in one pass, whose lookups overlap in memory.
      cell.Payload = cells::GetU32(d + 6);
      textIndices_ = true;
      break;
    }
    default:
      break;
  }
  Append(cells::GetU16(d), cell);
}

void TCellList::AddCell(std::unique_ptr<TCellRecord> record) {
  // The row, column and XF accessors read the record's data, so its size is checked first.
  if (record->DataSize() < TCellRecord::MinDataSize(record->Id)) RaiseRecordInvalid(record->Id);
  if (record->Column() >= cells::XlsColumns) RaiseInvalidColumn(record->Column());
  const uint16_t row = record->Row();
  TCell cell = PlainCell(record->Column(), record->XF(), TCellKind::Record);
  // Payload holds the record's place in records_, not the record itself.
  cell.Payload = Keep(std::move(record));
  Append(row, cell);
}

uint64_t TCellList::Keep(std::unique_ptr<TCellRecord> record) {
  // Reuses a place freed by Drop, so records_ does not grow when cells are replaced again and
  // again.
  if (!freeRecords_.empty()) {
    const uint64_t place = freeRecords_.back();
    freeRecords_.pop_back();
    records_[place] = std::move(record);
    return place;
  }
  records_.push_back(std::move(record));
  return records_.size() - 1;
}

void TCellList::Drop(const TCell& cell) {
  assert(!textIndices_);
  // Gives back the cell's reference on its string-table entry.
  if (cell.Kind == TCellKind::Text) sst_->Release(static_cast<int64_t>(cell.Payload));
  if (cell.Kind == TCellKind::Record) {
    // The place stays in records_ as null until Keep hands it out again. ForEachFormula skips null
    // places.
    records_[cell.Payload].reset();
    freeRecords_.push_back(cell.Payload);
  }
}

void TCellList::Clear() {
  // A load that stopped half way holds file indices, which hold no references.
  if (!textIndices_)
    for (const TRowEntry& entry : rows_)
      for (const TCell& cell : entry.Cells)
        if (cell.Kind == TCellKind::Text) sst_->Release(static_cast<int64_t>(cell.Payload));
  textIndices_ = false;
  rows_.clear();
  arena_.Clear();
  expected_.clear();
  cellsPerRow_ = 0;
  records_.clear();
  freeRecords_.clear();
}

void TCellList::FinishLoad() {
  expected_.clear();
  // The counts only served the load's allocations, so their memory is returned.
  expected_.shrink_to_fit();
  if (textIndices_) {
    // Must run before the de-duplication below, because Drop releases entry references and asserts
    // that payloads are no longer file indices.
    for (TRowEntry& entry : rows_)
      for (TCell& cell : entry.Cells)
        if (cell.Kind == TCellKind::Text)
          cell.Payload = static_cast<uint64_t>(sst_->RefAt(static_cast<uint32_t>(cell.Payload)));
    textIndices_ = false;
  }
  // Rows the count made room for that the load did not reach (records of an
  // embedded chart are counted too) are not rows of the sheet.
  while (!rows_.empty() && rows_.back().Cells.empty() && !rows_.back().HasRecord) rows_.pop_back();
  for (TRowEntry& entry : rows_) {
    if (entry.Sorted) continue;
    TCells& cells = entry.Cells;
    // A stable sort keeps file order among equal columns, so the later record of a column ends up
    // last.
    std::stable_sort(cells.begin(), cells.end(),
                     [](const TCell& a, const TCell& b) { return a.Column < b.Column; });
    // A column read twice keeps its last cell, as a later record overwrites.
    size_t kept = 0;
    // For example, columns [1, 4a, 4b]: 1 is kept, then 4a is kept, then 4b drops 4a and takes its
    // place, leaving [1, 4b].
    for (size_t i = 0; i < cells.size(); ++i) {
      if (kept > 0 && cells[kept - 1].Column == cells[i].Column) {
        Drop(cells[kept - 1]);
        cells[kept - 1] = cells[i];
      } else {
        cells[kept++] = cells[i];
      }
    }
    cells.resize(kept);
    entry.Sorted = true;
  }
}

void TCellList::FixRows() {
  for (size_t row = 0; row < rows_.size(); ++row) {
    TRowEntry& entry = rows_[row];
    if (entry.HasRecord || entry.Cells.empty()) continue;
    // Gives a row that has cells but no ROW record a standard one, whose column span covers its
    // first through last cell.
    entry.Record = TRowRecord::Standard(static_cast<uint16_t>(row));
    entry.Record.SetColumns(entry.Cells.front().Column, entry.Cells.back().Column + 1);
    entry.HasRecord = true;
  }
}

// Writing values.

TRowRecord& TCellList::EnsureRowRecord(size_t row) {
  TRowEntry& entry = Entry(row);
  if (!entry.HasRecord) {
    entry.Record = TRowRecord::Standard(static_cast<uint16_t>(row));
    entry.HasRecord = true;
  }
  return entry.Record;
}

uint16_t TCellList::DefaultFormat(size_t row, uint16_t column) const {
  const TRowRecord* record = RowRecord(row);
  // Order of precedence: the row's own format, then the column description's XF, then DefaultXF.
  if (record && record->HasFormat()) return record->RowFormat();
  const TColInfo* info = columns_->Find(column);
  return info ? info->XF : TRowRecord::DefaultXF;
}

TXlsCellValue TCellList::GetValueX2(int64_t row, int64_t column, std::vector<TRTFRun>* runs) const {
  // Checks the bounds before the casts to size_t and uint16_t below.
  CheckRowCol(row, column);
  // Cleared first, so a caller gets no runs for a cell that is absent or not rich.
  if (runs) runs->clear();
  const TCell* cell = Cell(static_cast<size_t>(row), static_cast<uint16_t>(column));
  if (!cell) return {};
  const bool isFormula = cell->Kind == TCellKind::Record && Kept(*cell).Id == rid::Formula;
  TXlsCellValue value{Value(*cell), cell->XF, isFormula};
  if (runs && cell->Kind == TCellKind::Text)
    *runs = sst_->GetRichString(static_cast<int64_t>(cell->Payload)).RTFRuns;
  else if (runs && cell->Kind == TCellKind::Record && Kept(*cell).Id == rid::RString)
    *runs = static_cast<const TRStringRecord&>(Kept(*cell)).AsRichString().RTFRuns;
  return value;
}

bool TCellList::MakeCell(const TCellVariant& value, uint16_t column, uint16_t xf,
                         uint16_t defaultXF, std::span<const TRTFRun> runs, TCell& cell) {
  if (const double* number = std::get_if<double>(&value)) {
    // Stored as RK when the number has an RK form, else as NUMBER with the double's bits.
    if (std::optional<uint32_t> rk = cells::DoubleToRK(*number))
      cell = PlainCell(column, xf, TCellKind::Rk, *rk);
    else
      cell = PlainCell(column, xf, TCellKind::Number, std::bit_cast<uint64_t>(*number));
    return true;
  }
  if (const bool* boolean = std::get_if<bool>(&value)) {
    cell = BooleanCell(column, xf, *boolean);
    return true;
  }
  const std::u16string* text = std::get_if<std::u16string>(&value);
  // An empty string is handled like an empty value, below.
  if (text && !text->empty()) {
    if (!sst_) RaiseInternal("text cell without a string table");
    cell =
        PlainCell(column, xf, TCellKind::Text, static_cast<uint64_t>(sst_->AddString(*text, runs)));
    return true;
  }
  // Empty: a BLANK only when the format is not the position's default.
  cell = PlainCell(column, xf, TCellKind::Blank);
  // An empty value with the position's default XF needs no cell. False makes PutCell remove any
  // cell there.
  return xf != defaultXF;
}

void TCellList::SetValueX2(int64_t row, int64_t column, const TXlsCellValue& value,
                           std::span<const TRTFRun> runs) {
  CheckRowCol(row, column);
  const auto r = static_cast<uint16_t>(row);
  const auto c = static_cast<uint16_t>(column);
  const uint16_t defaultXF = DefaultFormat(r, c);
  const TCell* old = Cell(r, c);
  // An XF of -1 keeps the old cell's XF. With no old cell, it falls back to the default, for
  // example 15 in a row with no format and a column with no description.
  const uint16_t xf = value.XF >= 0 ? static_cast<uint16_t>(value.XF) : old ? old->XF : defaultXF;
  TCell cell;
  const bool made = MakeCell(value.Value, c, xf, defaultXF, runs, cell);
  PutCell(r, c, made ? &cell : nullptr);
}

void TCellList::SetFormula(int64_t row, int64_t column, std::span<const uint8_t> tokens) {
  CheckRowCol(row, column);
  const auto r = static_cast<uint16_t>(row);
  const auto c = static_cast<uint16_t>(column);
  const TCell* old = Cell(r, c);
  const uint16_t xf = old ? old->XF : DefaultFormat(r, c);
  // Row, column, XF, an 8-byte result, options (calculate on load), 4
  // reserved bytes, the token list's length and the tokens.
  std::vector<uint8_t> data(22 + tokens.size());
  cells::SetU16(data.data(), r);
  cells::SetU16(data.data() + 2, c);
  cells::SetU16(data.data() + 4, xf);
  // Option flags at offset 14; bytes 6 to 13 hold the result and 16 to 19 stay zero.
  cells::SetU16(data.data() + 14, 0x0002);
  cells::SetU16(data.data() + 20, static_cast<uint16_t>(tokens.size()));
  std::copy(tokens.begin(), tokens.end(), data.begin() + 22);
  ResetFormulaResult(data);
  std::unique_ptr<TBaseRecord> record = CreateRecord(rid::Formula, std::move(data));
  TCell cell = PlainCell(c, xf, TCellKind::Record);
  cell.Payload = Keep(std::unique_ptr<TCellRecord>(static_cast<TCellRecord*>(record.release())));
  PutCell(r, c, &cell);
}

void TCellList::Reserve(size_t rows, size_t cellsPerRow) {
  rows_.reserve(rows);
  // Cells of rows reserved here come from one arena block of rows × cellsPerRow cells.
  arena_.AddBlock(rows * cellsPerRow);
  cellsPerRow_ = cellsPerRow;
}

void TCellList::PutCell(uint16_t r, uint16_t c, const TCell* cell) {
  // Also grows rows_ through Entry, so rows_[r] exists below.
  EnsureRowRecord(r);
  TCells& cells = rows_[r].Cells;
  // Only a row getting its first cell takes the reserved room; a removal allocates nothing.
  if (cell && cells.capacity() == 0) cells.reserve(cellsPerRow_);
  auto it = std::lower_bound(cells.begin(), cells.end(), c, [](const TCell& cell, uint16_t column) {
    return cell.Column < column;
  });
  const bool found = it != cells.end() && it->Column == c;
  if (found) {
    // The old cell's string reference or kept record is released before it is overwritten or
    // erased.
    Drop(*it);
    if (cell) {
      *it = *cell;
    } else {
      cells.erase(it);
    }
  } else if (cell) {
    cells.insert(it, *cell);
  }

  TRowEntry& entry = rows_[r];
  if (found && !cell) {
    // After a removal the record's span shrinks to the remaining cells. An emptied row keeps its
    // record with columns 0, 0 only when the record is modified; otherwise the record is dropped.
    if (!cells.empty())
      entry.Record.SetColumns(cells.front().Column, cells.back().Column + 1);
    else if (entry.Record.IsModified())
      entry.Record.SetColumns(0, 0);
    else
      entry.HasRecord = false;
  }
  // A written cell keeps row r; after a removal, -1 lets every trailing empty row go.
  TrimTail(cell ? static_cast<int64_t>(r) : -1);
  if (!cell) return;

  TRowRecord& record = rows_[r].Record;
  // Widens the record's span to cover c. For example, a span 2 to 6 (last plus one) becomes 2 to 8
  // for c = 7, then 0 to 8 for c = 0.
  if (record.LastColumnPlusOne() < c + 1) record.SetColumns(record.FirstColumn(), c + 1);
  if (record.FirstColumn() > c) record.SetColumns(c, record.LastColumnPlusOne());
}

void TCellList::SetFormat(int64_t row, int64_t column, uint16_t xf) {
  CheckRowCol(row, column);
  const auto r = static_cast<size_t>(row);
  const TCell* cell = Cell(r, static_cast<uint16_t>(column));
  if (!cell) {
    SetValueX2(row, column, TXlsCellValue{{}, xf, false});
    return;
  }
  // Cell returns a const pointer, so the mutable cell is reached by its index in the row.
  TCell& changed = rows_[r].Cells[static_cast<size_t>(cell - rows_[r].Cells.data())];
  changed.XF = xf;
  // A kept record carries its own XF bytes and is saved whole, so it must change too.
  if (changed.Kind == TCellKind::Record) Kept(changed).SetXF(xf);
}

void TCellList::TrimTail(int64_t keepRow) {
  while (!rows_.empty() && static_cast<int64_t>(rows_.size()) - 1 > keepRow) {
    const TRowEntry& last = rows_.back();
    // Stops at the first trailing row with cells or a modified record; unmodified standard records
    // are popped.
    if (!last.Cells.empty() || (last.HasRecord && last.Record.IsModified())) break;
    rows_.pop_back();
  }
}

// Saving.

TCellRange TCellList::Dimensions() const {
  TCellRange range;
  bool haveTop = false;
  uint16_t right = 0;
  for (size_t row = 0; row < rows_.size(); ++row) {
    if (!rows_[row].HasRecord) continue;
    // Top is the first row with a ROW record. With none, Top stays 0 and RightPlusOne becomes 1.
    if (!haveTop) range.Top = static_cast<uint32_t>(row);
    haveTop = true;
    right = std::max(right, rows_[row].Record.LastColumnPlusOne());
  }
  // For example, records at rows 3 and 7 whose spans end (plus one) at 5 and 9, with 8 entries,
  // give Top 3, BottomPlusOne 8 and RightPlusOne 9.
  range.BottomPlusOne = static_cast<uint32_t>(rows_.size());
  range.Left = 0;
  range.RightPlusOne = right > 0 ? right : 1;
  return range;
}

int64_t TCellList::CellSize(const TCell& cell) const {
  if (cell.Kind == TCellKind::Record) return Kept(cell).TotalSize();
  // A plain cell is its 4-byte header plus its kind's fixed data.
  return 4 + PlainDataBytes(cell.Kind);
}

void TCellList::WriteCell(TRecordWriter& writer, uint16_t row, const TCell& cell) const {
  if (cell.Kind == TCellKind::Record) {
    Kept(cell).SaveToStream(writer);
    return;
  }
  // Header and data built in place: a save writes hundreds of thousands.
  const size_t dataBytes = PlainDataBytes(cell.Kind);
  writer.WriteInPlace(4 + dataBytes, [&](uint8_t* record) {
    // The kind must be plain here; Record cells returned above.
    cells::SetU16(record, PlainId(cell.Kind));
    cells::SetU16(record + 2, static_cast<uint16_t>(dataBytes));
    uint8_t* data = record + 4;
    cells::SetU16(data, row);
    cells::SetU16(data + 2, cell.Column);
    cells::SetU16(data + 4, cell.XF);
    switch (cell.Kind) {
      case TCellKind::Rk:
        cells::SetU32(data + 6, static_cast<uint32_t>(cell.Payload));
        break;
      case TCellKind::Number:
        cells::SetU64(data + 6, cell.Payload);
        break;
      case TCellKind::BoolErr:
        data[6] = cell.BoolErrValue;
        data[7] = cell.BoolErrIsError;
        break;
      case TCellKind::Text:
        // The entry's index in the table as saved, not its place in memory.
        cells::SetU32(data + 6, sst_->SavedIndex(static_cast<int64_t>(cell.Payload)));
        break;
      default:
        break;
    }
  });
}

int64_t TCellList::TotalSize() const {
  // Adds up DIMENSIONS, each ROW record and the same runs SaveToStream writes, so a run of one is
  // counted as its single record.
  int64_t size = DimensionsSize;
  for (const TRowEntry& entry : rows_) {
    if (entry.HasRecord) size += 4 + TRowRecord::DataBytes;
    const std::span<const TCell> cells = entry.Cells;
    ForEachCellRun(cells, [&](size_t first, size_t count) {
      size += count == 1 ? CellSize(cells[first]) : MultipleSize(cells[first].Kind, count);
    });
  }
  return size;
}

void TCellList::SaveToStream(TRecordWriter& writer) const {
  const TCellRange range = Dimensions();
  uint8_t dimensions[14] = {};
  cells::SetU32(dimensions, range.Top);
  cells::SetU32(dimensions + 4, range.BottomPlusOne);
  cells::SetU16(dimensions + 8, range.Left);
  cells::SetU16(dimensions + 10, range.RightPlusOne);
  writer.WriteRecord(rid::Dimensions, dimensions);

  // Rows above Top have no ROW record, so writing starts at Top's block.
  for (size_t block = range.Top; block < rows_.size(); block += RowBlock) {
    const size_t end = std::min(block + RowBlock, rows_.size());
    for (size_t row = block; row < end; ++row) {
      if (!rows_[row].HasRecord) continue;
      const TRowRecord& record = rows_[row].Record;
      // The used columns are kept inside DIMENSIONS for the write only.
      std::array<uint8_t, TRowRecord::DataBytes> data = record.Data;
      cells::SetU16(data.data() + 2, std::max(record.FirstColumn(), range.Left));
      cells::SetU16(data.data() + 4, std::min(record.LastColumnPlusOne(), range.RightPlusOne));
      writer.WriteRecord(rid::Row, data);
    }
    for (size_t row = block; row < end; ++row) {
      const std::span<const TCell> cells = rows_[row].Cells;
      const auto r = static_cast<uint16_t>(row);
      // Asks for the next row's strings while this row is written. Row returns an empty span past
      // the last entry.
      PrefetchTexts(row + 1);  // their saved indices
      ForEachCellRun(cells, [&](size_t first, size_t count) {
        if (count == 1)
          WriteCell(writer, r, cells[first]);
        else
          WriteMultiple(writer, r, cells.subspan(first, count));
      });
    }
  }
}

}  // namespace xls
