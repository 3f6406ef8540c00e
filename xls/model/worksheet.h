// TWorkSheet: a worksheet section loaded into the cell store. Rows and cells
// go to TCellList, COLINFO to the column descriptions, drawings, notes,
// merged cells, conditional formats, hyperlinks and page breaks to lists of
// their own, and every other record stays in file order before (FMiscRecords1)
// or from (FMiscRecords2) the WINDOW2 on. Saving writes freshly built
// DIMENSIONS, row blocks, MULRK/MULBLANK and COLINFO records.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "xls/biff/record_list.h"
#include "xls/model/cell_list.h"
#include "xls/model/col_info.h"
#include "xls/model/sheet.h"

namespace xls {

class TFormulaRecord;

// A rectangle of cells, 0-based and inclusive.
struct TXlsCellRange {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool operator==(const TXlsCellRange&) const = default;
};

class TWorkSheet : public TSheet {
 public:
  static constexpr uint16_t StandardDefColWidth = 2930;
  static constexpr uint16_t StandardDefRowHeight = 255;

  TWorkSheet();
  bool IsWorksheet() const override { return true; }
  void LoadFromStream(TRecordReader& reader, TRecordHeader& header,
                      std::unique_ptr<TBaseRecord> bof, TSST& sst) override;
  void FixRows() override { FCells.FixRows(); }
  int64_t FixTotalSize(bool needsRecalc) override;
  void SaveToStream(TRecordWriter& writer) const override;
  void SetCodeName(std::u16string_view name) override;
  // Loads the sheet from `section`, the records of a worksheet from its BOF
  // to its EOF held in memory.
  void LoadFromSection(std::span<const uint8_t> section, TSST& sst);
  // Makes the sheet a copy of an empty one (`section` as for
  // LoadFromSection): cells, sizes, merges, drawings and settings go; the
  // code name, which ties the sheet to its macros, stays.
  void ClearValues(std::span<const uint8_t> section, TSST& sst);

  TCellList& Cells() { return FCells; }
  const TCellList& Cells() const { return FCells; }
  const TColInfoList& Columns() const { return FColumns; }

  // Column widths in 1/256 of a character, row heights in twips.
  uint16_t GetColWidth(uint16_t column) const;
  void SetColWidth(uint16_t column, uint16_t width);
  uint16_t GetRowHeight(uint16_t row) const;
  void SetRowHeight(uint16_t row, uint16_t twips);
  uint16_t DefColWidth() const { return FDefColWidth; }
  uint16_t DefRowHeight() const { return FDefRowHeight; }
  // Changes the height of rows without a height of their own, in the
  // DEFAULTROWHEIGHT record (a sheet without one keeps the standard height).
  void SetDefRowHeight(uint16_t twips);
  // The XF of the column's description, or -1.
  int32_t GetColumnFormat(uint16_t column) const;
  // The row's XF when it has its own format, or -1.
  int32_t GetRowFormat(uint16_t row) const;

  // Every merged range, in file order.
  std::vector<TXlsCellRange> MergedRanges() const;
  // The merged range that holds the cell, or the cell itself.
  TXlsCellRange GetCellMergedBounds(int row, int column) const;
  void MergeCells(const TXlsCellRange& range);

  // Sheet settings: zoom in percent (100 without SCL), page setup options
  // (bit 2 portrait, bit 4 no printer settings) and scale, grid lines,
  // outline summary positions.
  int GetSheetZoom() const;
  int GetPrintOptions() const;
  void SetPrintOptions(uint16_t options);
  void SetPrintScale(uint16_t percent);
  bool ShowGridLines() const;
  void SetShowGridLines(bool on);
  void SetOutlineSummaryRowsBelowDetail(bool on);
  void SetOutlineSummaryColsRightOfDetail(bool on);

  // The drawing records in file order: MSODRAWING, OBJ, TXO (with their
  // CONTINUE records) and the sections of embedded charts.
  TBaseRecordList& Drawing() { return FDrawing; }
  // The NOTE records of the cell comments.
  TBaseRecordList& Notes() { return FNotes; }
  // The sheet's Escher stream: the data of its MSODRAWING records and their
  // CONTINUE records, in order, without those of embedded charts.
  std::vector<uint8_t> DrawingBytes() const;

 protected:
  TBaseRecord* FindRecord(uint16_t id) const override;

 private:
  void Clear();
  void ExpandSharedFormulas(
      std::map<std::pair<uint16_t, uint16_t>, std::unique_ptr<TBaseRecord>>& shared);
  // Reads the records of a chart embedded in the drawing, up to its EOF.
  void LoadEmbeddedSection(TRecordReader& reader, TRecordHeader& header,
                           std::unique_ptr<TBaseRecord> bof);
  void SetWsBoolBit(uint16_t bit, bool on);

  TBaseRecordList FMiscRecords1;
  TBaseRecordList FMiscRecords2;
  TBaseRecordList FHPageBreaks;
  TBaseRecordList FVPageBreaks;
  TColInfoList FColumns;
  TCellList FCells;
  TBaseRecordList FRanges;  // MERGEDCELLS, and CONDFMT with its CF records
  TBaseRecordList FNotes;
  TBaseRecordList FHLinks;
  TBaseRecordList FDrawing;  // MSODRAWING, OBJ, TXO and embedded charts
  std::unique_ptr<TBaseRecord> FCodeName;
  uint16_t FDefColWidth = StandardDefColWidth;
  uint16_t FDefRowHeight = StandardDefRowHeight;
};

}  // namespace xls
