// TXlsxSheetSource: the first sheet of an .xlsx package as the grid import
// reads it. The constructor reads the package's parts (the sheet streamed,
// its cells kept compactly) and raises core::EVarnelError for any fault, so
// that nothing reaches the grid from a package it refuses.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/grid_limits.h"
#include "sheet/sheet_source.h"
#include "xlsx/workbook_parts.h"
#include "xlsx/zip_package.h"

namespace xlsx {

// A cell as the sheet holds it until the import reads it.
struct TStoredCell {
  enum class TKind : uint8_t { Number, Shared, Text, Boolean };
  uint32_t Row = 0;
  uint16_t Col = 0;
  TKind Kind = TKind::Number;
  uint32_t Style = 0;
  uint32_t Length = 0;   // Text: its length
  uint64_t Payload = 0;  // Number: its bits; Shared: the index; Text: its offset; Boolean: 0/1
};

// A column description: columns First..Last (1-based).
struct TColumnSize {
  int First = 0, Last = 0;
  int Width = 0;  // 1/256 of a character
  bool Hidden = false;
};

// A row's own height in twips.
struct TRowSize {
  int Row = 0;
  int Height = 0;
  bool Hidden = false;
};

class TXlsxSheetSource final : public sheet::TSheetSource {
 public:
  explicit TXlsxSheetSource(const TZipPackage& package);

  int LastRow() const override { return lastRow_; }
  int LastCol() const override { return lastCol_; }
  int Zoom() const override { return zoom_; }
  std::optional<core::TPrintOrientation> PrintOrientation() const override { return orientation_; }
  bool Is1904() const override { return parts_.Is1904; }
  int DefaultRowHeight() const override { return defaultRowHeight_; }
  int DefaultColWidth() const override { return defaultColWidth_; }
  int RowHeight(int row) const override;
  int ColWidth(int col) const override;
  std::vector<sheet::TSheetRange> MergedRanges() const override { return merges_; }
  std::vector<sheet::TSheetPicture> Pictures() override;
  std::span<const sheet::TSheetCell> ReadRow(int row) override;
  std::vector<std::string> Warnings() const override;
  // How many cells are held: a cell given again at one reference counts once.
  size_t HeldCells() const { return cells_.size(); }

 private:
  // The readers of the sheet part and of its drawing fill the members.
  friend class TSheetHandler;
  friend class TDrawingHandler;
  // Where a picture's anchor lies: a cell (0-based) and an offset into it in
  // EMU (1/914400 inch; 9525 to a pixel).
  struct TAnchorPoint {
    int Col = 0, Row = 0;
    int64_t ColOffset = 0, RowOffset = 0;
  };
  void ReadSheet(const TZipPackage& package);
  void ReadDrawing(const TZipPackage& package, const std::string& part);
  // Raises for a cell naming a shared string past the table; notes the
  // cells whose shared string was cut.
  void CheckSharedStrings();
  // Notes a cell whose text was cut to what a cell holds.
  void NoteCut(const TStoredCell& cell);
  void MakeColumnTable();
  // Pixels at 100 % of a column and a row (hidden ones are 0).
  double ColPixels(int col) const;
  double RowPixels(int row) const;

  TWorkbookParts parts_;
  TSharedStrings strings_;
  std::vector<std::u16string> codes_;  // by style index
  std::vector<TStoredCell> cells_;
  std::u16string texts_;              // the Text cells' texts
  std::vector<TColumnSize> columns_;  // as the sheet lists them
  // Per column (1-based, up to the sheet's last): its width and whether it
  // is hidden, made once from columns_, the later description winning.
  std::vector<int> columnWidths_;
  std::vector<bool> columnHidden_;
  std::vector<TRowSize> rows_;  // ascending
  std::vector<sheet::TSheetRange> merges_;
  std::vector<sheet::TSheetPicture> pictures_;
  std::string drawingId_;
  int lastRow_ = 0, lastCol_ = 0;
  int zoom_ = 100;
  std::optional<core::TPrintOrientation> orientation_;
  int defaultRowHeight_ = 255;
  int defaultColWidth_ = 8 * 293;

  // The cells whose text was cut: how many, and the first in sheet order.
  size_t cutCells_ = 0;
  std::pair<uint32_t, uint16_t> firstCut_{UINT32_MAX, 0};  // row, column

  size_t next_ = 0;  // the first cell ReadRow has not handed out
  std::vector<sheet::TSheetCell> row_;
};

}  // namespace xlsx
