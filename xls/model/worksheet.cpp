/*
 * Loads, holds and writes one worksheet section of a BIFF8 stream. LoadFromStream sends each
 * record to one list by its kind: misc records before and after WINDOW2, page breaks, columns,
 * cells, drawing, notes, ranges, hyperlinks or the code name. Rows and plain cells go straight
 * into the cell store, which is first sized by a scan of the stream ahead. After the EOF, shared
 * formulas are expanded into their cells. FixTotalSize and SaveToStream walk the lists in the same
 * fixed order, so the computed size matches the bytes written, and the setters edit their records
 * in place.
 */
#include "xls/model/worksheet.h"

#include "cells/workbook_facts.h"
#include "xls/biff/biff_errors.h"
#include "xls/biff/excel_string.h"
#include "xls/biff/record_ids.h"
#include "xls/model/formula_record.h"
#include "xls/model/formula_value.h"
#include "xls/model/record_classes.h"
#include "xls/model/shared_formula.h"
#include "xls/model/sheet_errors.h"

namespace xls {

namespace {

// Units per DEFCOLWIDTH character when FDefColWidth is derived, e.g. 8 characters → 2344.
constexpr uint16_t DefColWidthUnit = 293;
constexpr uint16_t WsBoolRowsBelow = 0x0040;
constexpr uint16_t WsBoolColsRight = 0x0080;
constexpr uint16_t Window2GridLines = 0x0002;
// Ranges MergeCells puts into one MERGEDCELLS record before it starts a new one.
constexpr size_t MergedPerRecord = 1026;

// Callers pass only records whose id is a cell id; ownership moves into the cast pointer.
std::unique_ptr<TCellRecord> AsCell(std::unique_ptr<TBaseRecord> record) {
  return std::unique_ptr<TCellRecord>(static_cast<TCellRecord*>(record.release()));
}

// The ranges of a MERGEDCELLS record: count u16, then first row, last row,
// first column, last column (u16 each) per range.
size_t MergedCount(const TBaseRecord& record) {
  // The count needs 2 bytes and each range 8 more, e.g. a count of 2 needs 18 bytes; a shorter
  // record raises with its own id.
  if (record.DataSize() < 2) RaiseRecordInvalid(record.Id);
  const size_t count = cells::GetU16(record.Data.data());
  if (2 + 8 * count > record.Data.size()) RaiseRecordInvalid(record.Id);
  return count;
}

TXlsCellRange MergedRange(const TBaseRecord& record, size_t i) {
  const uint8_t* p = record.Data.data() + 2 + 8 * i;
  // The record holds top, bottom, left and right; the range is built in the order left, top,
  // right, bottom, the same order as the one-cell fallback in GetCellMergedBounds.
  return {cells::GetU16(p + 4), cells::GetU16(p), cells::GetU16(p + 6), cells::GetU16(p + 2)};
}

// The number of cells each row gets from the cell records of a section, and
// so the rows it reaches with them and its ROW records, read from their
// headers and rows alone: `header` is the first record's, `rest`
// the stream from its data on. The section ends at its EOF; records of charts
// embedded in it may be counted too, which only makes room to spare.
TCellList::TCellCounts CellsPerRow(TRecordHeader header, std::span<const uint8_t> rest) {
  TCellList::TCellCounts counts;
  size_t at = 0;  // the current record's data in rest
  for (int depth = 0;;) {
    // Stops at a record whose data runs past the end of the stream.
    if (header.Size > rest.size() - at) break;
    const uint8_t* data = rest.data() + at;
    size_t cells = 0;
    switch (header.Id) {
      case rid::Bof:
        // Depth counts the sections of embedded charts; the first header is the one after the
        // sheet's own BOF, so the sheet's EOF takes depth to −1.
        ++depth;
        break;
      case rid::Eof:
        --depth;
        break;
      case rid::MulRk:
        // MULRK has row, first column and last column (6 bytes) around 6 bytes per cell, e.g. a
        // size of 24 gives 3 cells.
        cells = header.Size >= 6 ? (header.Size - 6) / 6 : 0;
        break;
      case rid::MulBlank:
        // MULBLANK has 2 bytes per cell, e.g. a size of 12 gives 3.
        cells = header.Size >= 6 ? (header.Size - 6) / 2 : 0;
        break;
      case rid::Blank:
      case rid::Number:
      case rid::Rk:
      case rid::BoolErr:
      case rid::LabelSst:
      case rid::Label:
      case rid::RString:
      case rid::Formula:
        cells = 1;
        break;
      default:
        break;
    }
    if (depth < 0) break;
    // A ROW record adds no cells but still makes its row reach into counts.
    if ((cells > 0 || header.Id == rid::Row) && header.Size >= 2) {
      const uint16_t row = cells::GetU16(data);
      if (row >= counts.size()) counts.resize(row + size_t{1});
      counts[row] += static_cast<uint32_t>(cells);
    }
    at += header.Size;
    // Fewer than 4 bytes left cannot hold another header.
    if (rest.size() - at < 4) break;
    header = {cells::GetU16(rest.data() + at), cells::GetU16(rest.data() + at + 2)};
    at += 4;
  }
  return counts;
}

}  // namespace

// The cell store is bound to this sheet's own column list, so the member order matters here.
TWorkSheet::TWorkSheet() : FCells(FColumns) {}

void TWorkSheet::Clear() {
  Bof.reset();
  Eof.reset();
  FMiscRecords1.Clear();
  FMiscRecords2.Clear();
  FHPageBreaks.Clear();
  FVPageBreaks.Clear();
  FColumns.Clear();
  FCells.Clear();
  FRanges.Clear();
  FNotes.Clear();
  FHLinks.Clear();
  FDrawing.Clear();
  FCodeName.reset();
  FDefColWidth = StandardDefColWidth;
  FDefRowHeight = StandardDefRowHeight;
}

void TWorkSheet::LoadFromStream(TRecordReader& reader, TRecordHeader& header,
                                std::unique_ptr<TBaseRecord> bof, TSST& sst) {
  // A reload starts from empty lists and the standard default sizes.
  Clear();
  Bof = std::move(bof);
  FCells.SetSST(sst);
  // Switches to FMiscRecords2 at WINDOW2, so on save each misc record stays on its side of
  // WINDOW2.
  TBaseRecordList* misc = &FMiscRecords1;
  TFormulaRecord* lastFormula = nullptr;
  // SHRFMLA records keyed by the row and column of the FORMULA before them; they are expanded
  // after the EOF, once every formula is in the store.
  std::map<std::pair<uint16_t, uint16_t>, std::unique_ptr<TBaseRecord>> shared;
  // Whether a STANDARDWIDTH was met; with lastDefColWidth this decides which of the two width
  // records sets FDefColWidth.
  bool standardWidthTaken = false;
  uint16_t lastDefColWidth = 8;
  // Scans the rest of the stream without consuming it, so the store can size its rows before the
  // first cell arrives.
  FCells.ExpectCells(CellsPerRow(header, reader.Remaining()));

  // Ends once the EOF record is stored; a BOF before it opens a nested section, which
  // LoadEmbeddedSection reads to its own EOF.
  while (!Eof) {
    // Rows and plain cells, most of a sheet, go to the store as they stand
    // in the stream, without a record object each.
    switch (const uint16_t plainId = header.Id) {
      case rid::Row:
        FCells.AddRowRecord(reader.ReadPlain(header));
        continue;
      case rid::Blank:
      case rid::Number:
      case rid::Rk:
      case rid::BoolErr:
      case rid::LabelSst:
      case rid::MulRk:
      case rid::MulBlank:
        FCells.AddCellData(plainId, reader.ReadPlain(header));
        continue;
      default:
        break;
    }
    std::unique_ptr<TBaseRecord> record = reader.LoadRecord(header);
    const uint16_t id = record->Id;
    // Records rid::IsDropped names are read and thrown away.
    if (rid::IsDropped(id)) continue;
    switch (id) {
      case rid::Eof:
        Eof = std::move(record);
        break;
      case rid::Bof:
        // Only a chart embedded in the drawing may open a section here.
        if (FDrawing.Count() == 0) RaiseRecordsInvalid();
        LoadEmbeddedSection(reader, header, std::move(record));
        break;
      case rid::Window2:
        misc = &FMiscRecords2;
        misc->Add(std::move(record));
        break;
      case rid::DefColWidth:
        if (record->DataSize() < 2) RaiseRecordInvalid(id);
        // The width is clamped to 255 inside the record, so the saved record holds the clamped
        // value too.
        if (cells::GetU16(record->Data.data()) > 255) cells::SetU16(record->Data.data(), 255);
        lastDefColWidth = cells::GetU16(record->Data.data());
        // When a STANDARDWIDTH came first and this DEFCOLWIDTH says 8, the STANDARDWIDTH width
        // stays; otherwise the width is 293 × characters, e.g. 20 → 5860.
        if (!(standardWidthTaken && lastDefColWidth == 8))
          FDefColWidth = static_cast<uint16_t>(DefColWidthUnit * lastDefColWidth);
        misc->Add(std::move(record));
        break;
      case rid::StandardWidth:
        if (record->DataSize() < 2) RaiseRecordInvalid(id);
        // A STANDARDWIDTH sets the width only while the last DEFCOLWIDTH seen is 8, which is also
        // the starting value.
        if (lastDefColWidth == 8) FDefColWidth = cells::GetU16(record->Data.data());
        standardWidthTaken = true;
        misc->Add(std::move(record));
        break;
      case rid::DefaultRowHeight:
        if (record->DataSize() < 4) RaiseRecordInvalid(id);
        // The default height is the second u16; the first is not read here.
        FDefRowHeight = cells::GetU16(record->Data.data() + 2);
        misc->Add(std::move(record));
        break;
      case rid::MsoDrawing:
      case rid::Obj:
      case rid::Txo:
        FDrawing.Add(std::move(record));
        break;
      case rid::Dimensions:  // a save writes the cells' own
        break;
      case rid::Note:
        FNotes.Add(std::move(record));
        break;
      case rid::ColInfo:
        FColumns.AddRecord(*record);
        break;
      case rid::Formula: {
        // Checks the length before byte 14 is written below.
        if (record->DataSize() < TCellRecord::MinDataSize(id)) RaiseRecordInvalid(id);
        record->Data[14] |= 0x02;  // recalculate when opened
        // Kept for any SHRFMLA or STRING record that follows this formula.
        lastFormula = static_cast<TFormulaRecord*>(record.get());
        FCells.AddCell(AsCell(std::move(record)));
        break;
      }
      case rid::Label:
      case rid::RString:
        FCells.AddCell(AsCell(std::move(record)));
        break;
      case rid::MergedCells:
        // Checks the range count against the data now, so MergedRanges and MergeCells can read the
        // record later.
        MergedCount(*record);
        FRanges.Add(std::move(record));
        break;
      case rid::CondFmt:
      case rid::CF:
        FRanges.Add(std::move(record));
        break;
      case rid::HLink:
        FHLinks.Add(std::move(record));
        break;
      case rid::ShrFmla:
        if (!lastFormula) RaiseRecordsInvalid();
        // A second SHRFMLA after the same formula replaces the first.
        shared[{lastFormula->Row(), lastFormula->Column()}] = std::move(record);
        break;
      case rid::HPageBreaks:
        FHPageBreaks.Add(std::move(record));
        break;
      case rid::VPageBreaks:
        FVPageBreaks.Add(std::move(record));
        break;
      case rid::String:
        if (!lastFormula) RaiseRecordsInvalid();
        // STRING carries the text result of the formula before it.
        lastFormula->SetCachedText(StringRecordText(*record));
        break;
      case rid::Array:
      case rid::Table:
        RaiseRecordsInvalid();  // the reader attaches them to the formula before them
      case rid::CodeName:
        // Only the last CODENAME of the section is kept.
        FCodeName = std::move(record);
        break;
      default:
        misc->Add(std::move(record));
        break;
    }
  }
  // Shared formulas are expanded before the store is finished and its rows are fixed.
  ExpandSharedFormulas(shared);
  FCells.FinishLoad();
  FCells.FixRows();
}

void TWorkSheet::LoadFromSection(std::span<const uint8_t> section, TSST& sst) {
  TRecordReader reader(section, CreateRecord);
  TRecordHeader header;
  reader.ReadHeader(header);
  // A section must open with BOF; anything else is refused as invalid records.
  std::unique_ptr<TBaseRecord> bof = reader.LoadRecord(header);
  if (bof->Id != rid::Bof) RaiseRecordsInvalid();
  LoadFromStream(reader, header, std::move(bof), sst);
}

void TWorkSheet::ClearValues(std::span<const uint8_t> section, TSST& sst) {
  // LoadFromStream clears FCodeName, so it is taken out first and put back after the reload.
  std::unique_ptr<TBaseRecord> codeName = std::move(FCodeName);
  LoadFromSection(section, sst);
  FCodeName = std::move(codeName);
}

void TWorkSheet::LoadEmbeddedSection(TRecordReader& reader, TRecordHeader& header,
                                     std::unique_ptr<TBaseRecord> bof) {
  FDrawing.Add(std::move(bof));
  // Nested BOF/EOF pairs are balanced, so the loop ends at the EOF that closes this BOF; dropped
  // records are read but not kept.
  for (int depth = 1; depth > 0;) {
    std::unique_ptr<TBaseRecord> record = reader.LoadRecord(header);
    if (record->Id == rid::Bof) ++depth;
    if (record->Id == rid::Eof) --depth;
    if (!rid::IsDropped(record->Id)) FDrawing.Add(std::move(record));
  }
}

// Joins the MSODRAWING records of the sheet itself with their CONTINUE data; records inside
// embedded chart sections, their BOF and EOF included, are skipped.
std::vector<uint8_t> TWorkSheet::DrawingBytes() const {
  std::vector<uint8_t> bytes;
  int depth = 0;  // inside an embedded chart's section
  for (size_t i = 0; i < FDrawing.Count(); ++i) {
    const TBaseRecord* record = FDrawing[i];
    if (record->Id == rid::Bof) ++depth;
    if (record->Id == rid::Eof && depth > 0) --depth;
    if (depth > 0 || record->Id != rid::MsoDrawing) continue;
    for (const TBaseRecord* r = record; r; r = r->ContinueRecord())
      bytes.insert(bytes.end(), r->Data.begin(), r->Data.end());
  }
  return bytes;
}

void TWorkSheet::ExpandSharedFormulas(
    std::map<std::pair<uint16_t, uint16_t>, std::unique_ptr<TBaseRecord>>& shared) {
  // Without SHRFMLA records nothing is expanded, and the formulas are not walked.
  if (shared.empty()) return;
  FCells.ForEachFormula([&](TCellRecord& formula) {
    const auto key = SharedFormulaKey(formula.Data);
    // Only formulas that carry a shared-formula key are looked at.
    if (!key) return;
    auto it = shared.find(*key);
    // A key without SHRFMLA names an array formula; it stays as it is.
    if (it != shared.end()) formula.Data = ExpandSharedFormula(formula.Data, *it->second);
  });
}

int64_t TWorkSheet::FixTotalSize(bool needsRecalc) {
  CheckLoaded();
  // Clears each formula's cached result before the sizes are summed, so the size counts the
  // records as they will be written.
  if (needsRecalc)
    FCells.ForEachFormula(
        [](TCellRecord& formula) { static_cast<TFormulaRecord&>(formula).ResetResult(); });
  // The lists must be summed in the order SaveToStream writes them, so the BOUNDSHEET offsets
  // derived from this size point at the right bytes.
  return Bof->TotalSize() + FMiscRecords1.TotalSize() + FHPageBreaks.TotalSize() +
         FVPageBreaks.TotalSize() + FColumns.TotalSize() + FCells.TotalSize() +
         FDrawing.TotalSize() + FNotes.TotalSize() + FMiscRecords2.TotalSize() +
         FRanges.TotalSize() + FHLinks.TotalSize() + (FCodeName ? FCodeName->TotalSize() : 0) +
         Eof->TotalSize();
}

void TWorkSheet::SaveToStream(TRecordWriter& writer) const {
  CheckLoaded();
  Bof->SaveToStream(writer);
  FMiscRecords1.SaveToStream(writer);
  FHPageBreaks.SaveToStream(writer);
  FVPageBreaks.SaveToStream(writer);
  FColumns.SaveToStream(writer);
  FCells.SaveToStream(writer);
  FDrawing.SaveToStream(writer);
  FNotes.SaveToStream(writer);
  FMiscRecords2.SaveToStream(writer);
  FRanges.SaveToStream(writer);
  FHLinks.SaveToStream(writer);
  // The CODENAME, when there is one, is the last record before EOF.
  if (FCodeName) FCodeName->SaveToStream(writer);
  Eof->SaveToStream(writer);
}

// Besides CODENAME only the two misc lists are searched; the first record with the id wins, and
// records kept in other lists are not found.
TBaseRecord* TWorkSheet::FindRecord(uint16_t id) const {
  if (id == rid::CodeName) return FCodeName.get();
  for (const TBaseRecordList* list : {&FMiscRecords1, &FMiscRecords2})
    for (size_t i = 0; i < list->Count(); ++i)
      if ((*list)[i]->Id == id) return (*list)[i];
  return nullptr;
}

void TWorkSheet::SetCodeName(std::u16string_view name) {
  std::vector<uint8_t> data;
  // The new record replaces any CODENAME the sheet had.
  EncodeRecordString(2, false, name, {}, data);
  FCodeName = std::make_unique<TBaseRecord>(rid::CodeName, std::move(data));
}

uint16_t TWorkSheet::GetColWidth(uint16_t column) const {
  const TColInfo* info = FColumns.Find(column);
  // The COLINFO width of the column, or the sheet default when no COLINFO covers it.
  return info ? info->Width : FDefColWidth;
}

void TWorkSheet::SetColWidth(uint16_t column, uint16_t width) {
  // Only columns below cells::XlsColumns are accepted.
  if (column >= cells::XlsColumns) RaiseInvalidColumn(column);
  FColumns.Ensure(column, width).Width = width;
}

uint16_t TWorkSheet::GetRowHeight(uint16_t row) const {
  const TRowRecord* record = FCells.RowRecord(row);
  return record ? record->Height() : FDefRowHeight;
}

void TWorkSheet::SetRowHeight(uint16_t row, uint16_t twips) {
  FCells.EnsureRowRecord(row).SetHeight(twips);
}

int32_t TWorkSheet::GetColumnFormat(uint16_t column) const {
  const TColInfo* info = FColumns.Find(column);
  // −1 means no COLINFO and so no column format.
  return info ? info->XF : -1;
}

int32_t TWorkSheet::GetRowFormat(uint16_t row) const {
  const TRowRecord* record = FCells.RowRecord(row);
  // −1 means no ROW record, or one without its own format.
  return record && record->HasFormat() ? record->RowFormat() : -1;
}

std::vector<TXlsCellRange> TWorkSheet::MergedRanges() const {
  std::vector<TXlsCellRange> ranges;
  for (size_t r = 0; r < FRanges.Count(); ++r) {
    const TBaseRecord& record = *FRanges[r];
    if (record.Id != rid::MergedCells) continue;
    for (size_t i = 0, n = MergedCount(record); i < n; ++i)
      ranges.push_back(MergedRange(record, i));
  }
  return ranges;
}

TXlsCellRange TWorkSheet::GetCellMergedBounds(int row, int column) const {
  // The first merged range that holds the cell wins.
  for (const TXlsCellRange& range : MergedRanges())
    if (row >= range.Top && row <= range.Bottom && column >= range.Left && column <= range.Right)
      return range;
  // A cell outside every merged range is its own 1×1 range.
  return {column, row, column, row};
}

void TWorkSheet::MergeCells(const TXlsCellRange& range) {
  CheckRowCol(range.Top, range.Left);
  CheckRowCol(range.Bottom, range.Right);
  TBaseRecord* last = nullptr;
  // Searches backward for the last MERGEDCELLS record, the only one that gets new ranges.
  for (size_t r = FRanges.Count(); r-- > 0;) {
    if (FRanges[r]->Id == rid::MergedCells) {
      last = FRanges[r];
      break;
    }
  }
  // A new, empty record is started when there is none yet or the last one already holds 1026
  // ranges.
  if (!last || MergedCount(*last) >= MergedPerRecord) {
    FRanges.Add(std::make_unique<TBaseRecord>(rid::MergedCells, std::vector<uint8_t>(2)));
    last = FRanges[FRanges.Count() - 1];
  }
  const size_t count = MergedCount(*last);
  last->Data.resize(2 + 8 * count);  // drop any bytes after the ranges
  uint8_t entry[8];
  cells::SetU16(entry, static_cast<uint16_t>(range.Top));
  cells::SetU16(entry + 2, static_cast<uint16_t>(range.Bottom));
  cells::SetU16(entry + 4, static_cast<uint16_t>(range.Left));
  cells::SetU16(entry + 6, static_cast<uint16_t>(range.Right));
  // The list keeps its own running size, so it is adjusted by the growth of the record rather than
  // recounted.
  const int64_t before = last->TotalSize();
  last->Data.insert(last->Data.end(), entry, entry + 8);
  cells::SetU16(last->Data.data(), static_cast<uint16_t>(count + 1));
  FRanges.AdjustTotalSize(last->TotalSize() - before);
}

int TWorkSheet::GetSheetZoom() const {
  const TBaseRecord* scl = FindRecord(rid::Scl);
  if (!scl || scl->DataSize() < 4) return 100;
  const uint16_t num = cells::GetU16(scl->Data.data()), den = cells::GetU16(scl->Data.data() + 2);
  // The zoom is numerator × 100 / denominator, e.g. 3/4 → 75; with no SCL, a short one or a zero
  // denominator it is 100.
  return den == 0 ? 100 : num * 100 / den;
}

int TWorkSheet::GetPrintOptions() const {
  const TBaseRecord* setup = FindRecord(rid::Setup);
  // The print options are the u16 at data offset 10 of SETUP; with no SETUP or a short one they
  // read as 0 and a set changes nothing.
  return setup && setup->DataSize() >= 12 ? cells::GetU16(setup->Data.data() + 10) : 0;
}

void TWorkSheet::SetPrintOptions(uint16_t options) {
  TBaseRecord* setup = FindRecord(rid::Setup);
  if (setup && setup->DataSize() >= 12) cells::SetU16(setup->Data.data() + 10, options);
}

void TWorkSheet::SetDefRowHeight(uint16_t twips) {
  TBaseRecord* record = FindRecord(rid::DefaultRowHeight);
  // Without a DEFAULTROWHEIGHT record nothing changes, not even FDefRowHeight, so the record and
  // the field never disagree.
  if (!record || record->DataSize() < 4) return;
  cells::SetU16(record->Data.data() + 2, twips);
  FDefRowHeight = twips;
}

void TWorkSheet::SetPrintScale(uint16_t percent) {
  TBaseRecord* setup = FindRecord(rid::Setup);
  // The scale is the u16 at data offset 2 of SETUP.
  if (setup && setup->DataSize() >= 4) cells::SetU16(setup->Data.data() + 2, percent);
}

bool TWorkSheet::ShowGridLines() const {
  const TBaseRecord* window2 = FindRecord(rid::Window2);
  // Grid lines count as shown when there is no WINDOW2 or it is too short to hold the flags.
  return !window2 || window2->DataSize() < 2 ||
         (cells::GetU16(window2->Data.data()) & Window2GridLines);
}

void TWorkSheet::SetShowGridLines(bool on) {
  TBaseRecord* window2 = FindRecord(rid::Window2);
  if (!window2 || window2->DataSize() < 2) return;
  const uint16_t flags = cells::GetU16(window2->Data.data());
  cells::SetU16(window2->Data.data(), on ? flags | Window2GridLines : flags & ~Window2GridLines);
}

void TWorkSheet::SetWsBoolBit(uint16_t bit, bool on) {
  TBaseRecord* wsbool = FindRecord(rid::WsBool);
  // Without a WSBOOL record the bit is not set anywhere.
  if (!wsbool || wsbool->DataSize() < 2) return;
  const uint16_t flags = cells::GetU16(wsbool->Data.data());
  cells::SetU16(wsbool->Data.data(), on ? flags | bit : flags & ~bit);
}

void TWorkSheet::SetOutlineSummaryRowsBelowDetail(bool on) {
  SetWsBoolBit(WsBoolRowsBelow, on);
}

void TWorkSheet::SetOutlineSummaryColsRightOfDetail(bool on) {
  SetWsBoolBit(WsBoolColsRight, on);
}

}  // namespace xls
