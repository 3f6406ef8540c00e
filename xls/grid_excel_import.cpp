// The .xls import: sheet 1 of a workbook as a sheet source, which the
// shared grid import renders into the grid.
#include <algorithm>
#include <memory>
#include <optional>

#include "cells/workbook_facts.h"
#include "core/error.h"
#include "sheet/grid_sheet_import.h"
#include "xls/grid_excel_io.h"
#include "xls/model/sheet_errors.h"
#include "xls/xls_file.h"

namespace xls {

namespace {

// The name the grid keeps a picture type by: the bitmaps the view decodes,
// and metafiles, which the view draws as far as it can.
std::string FormatName(TBlipType type) {
  switch (type) {
    case TBlipType::Emf:
      return "emf";
    case TBlipType::Wmf:
      return "wmf";
    case TBlipType::Pict:
      return "pict";
    case TBlipType::Png:
      return "png";
    case TBlipType::Jpeg:
      return "jpeg";
    case TBlipType::Dib:
      return "bmp";
    default:
      return {};
  }
}

// The SETUP record's option bits: fPortrait, and fNoPls (no printer settings).
constexpr int PrintPortrait = 0x2, PrintNoSettings = 0x4;
// A client anchor's offsets within its cell: 1/1024 of the column's width,
// 1/256 of the row's height.
constexpr int AnchorColUnits = 1024, AnchorRowUnits = 256;

// Sheet 1 of an opened workbook as the grid import reads it.
class TXlsSheetSource final : public sheet::TSheetSource {
 public:
  explicit TXlsSheetSource(TXLSFile& xls) : xls_(xls), rows_(xls.RowReader()) {}

  int LastRow() const override { return xls_.MaxRow(); }
  int LastCol() const override { return xls_.MaxCol(); }
  int Zoom() const override { return xls_.GetSheetZoom(); }
  std::optional<core::TPrintOrientation> PrintOrientation() const override {
    const int options = xls_.GetPrintOptions();
    if (options & PrintNoSettings) return std::nullopt;
    return options & PrintPortrait ? core::TPrintOrientation::Portrait
                                   : core::TPrintOrientation::Landscape;
  }
  bool Is1904() const override { return xls_.GetOptions1904Dates(); }
  int DefaultRowHeight() const override { return xls_.GetDefaultRowHeight(); }
  int DefaultColWidth() const override { return xls_.GetDefaultColWidth(); }
  int RowHeight(int row) const override { return xls_.GetRowHeight(row); }
  int ColWidth(int col) const override { return xls_.GetColumnWidth(col); }
  std::vector<sheet::TSheetRange> MergedRanges() const override {
    std::vector<sheet::TSheetRange> ranges;
    // Within the sheet: the grid holds every merged area, also those over
    // cells without a record.
    for (const TXlsCellRange& r : xls_.MergedRanges())
      ranges.push_back({r.Left, r.Top, std::min(r.Right, cells::XlsColumns),
                        std::min(r.Bottom, cells::XlsRows)});
    return ranges;
  }

  // Each picture starts in the next column when its anchor starts in the
  // right half of Col1, in the next row when it starts at or below the
  // middle of Row1. An anchor beyond the sheet or reversed is left out.
  std::vector<sheet::TSheetPicture> Pictures() override {
    std::vector<sheet::TSheetPicture> pictures;
    const int count = xls_.GetPicturesCount(-1);
    for (int k = 0; k < count; ++k) {
      sheet::TSheetPicture picture;
      TBlipType type;
      TClientAnchor anchor;
      std::vector<uint8_t> data;
      xls_.GetPicture(-1, k, data, type, anchor);
      picture.Data = std::move(data);
      // (A 16-bit row cannot lie below the sheet.)
      if (anchor.Col1 < 1 || anchor.Row1 < 1 || anchor.Col2 > cells::XlsColumns ||
          anchor.Col2 < anchor.Col1 || anchor.Row2 < anchor.Row1)
        continue;
      picture.Format = FormatName(type);
      picture.Col = anchor.Dx1 > AnchorColUnits / 2 ? anchor.Col1 + 1 : anchor.Col1;
      picture.Row = anchor.Dy1 >= AnchorRowUnits / 2 ? anchor.Row1 + 1 : anchor.Row1;
      picture.Col2 = anchor.Col2;
      picture.Row2 = anchor.Row2;
      const TPictureSize size = xls_.GetPictureSize(anchor);
      picture.Width = size.Width;
      picture.Height = size.Height;
      pictures.push_back(std::move(picture));
    }
    return pictures;
  }

  std::span<const sheet::TSheetCell> ReadRow(int row) override {
    const std::span<const TXlsRowCell> cells = rows_.Read(row);
    row_.resize(cells.size());
    for (size_t i = 0; i < cells.size(); ++i) {
      const TXlsRowCell& in = cells[i];
      sheet::TSheetCell& out = row_[i];
      out.Col = in.Col;
      out.FormatCode = Code(in.XF);
      switch (in.Kind) {
        case TXlsRowCell::TKind::Number:
          out.Value = cells::TFormatValue::FromNumber(in.Number);
          break;
        case TXlsRowCell::TKind::Boolean:
          out.Value = cells::TFormatValue::FromBoolean(in.Boolean);
          break;
        case TXlsRowCell::TKind::Text:
          out.Value = cells::TFormatValue::FromString(in.Text);
          break;
      }
      out.Reading = in.Reading;
    }
    return row_;
  }

 private:
  // The number format code of an XF, read once.
  std::u16string_view Code(int xf) {
    if (xf < 0) xf = 0;
    if (static_cast<size_t>(xf) >= codes_.size()) codes_.resize(xf + 1);
    std::unique_ptr<std::u16string>& code = codes_[xf];
    if (!code) code = std::make_unique<std::u16string>(xls_.GetFormatList(xf).Format);
    return *code;
  }

  TXLSFile& xls_;
  TXlsRowReader rows_;
  std::vector<sheet::TSheetCell> row_;
  std::vector<std::unique_ptr<std::u16string>> codes_;  // null: not read yet
};

}  // namespace

core::Grid& TGridExcelIO::Target() const {
  if (!TargetGrid) throw core::EVarnelError("There is no grid assigned to this component");
  return *TargetGrid;
}

void TGridExcelIO::XLSImport(const std::string& fileName) {
  Target();
  TXLSFile xls;
  xls.Connect();
  xls.OpenFile(fileName);
  ImportOpened(xls);
}

void TGridExcelIO::XLSImportBytes(std::span<const uint8_t> document) {
  Target();
  TXLSFile xls;
  xls.Connect();
  xls.OpenBytes(document);
  ImportOpened(xls);
}

void TGridExcelIO::ImportOpened(TXLSFile& xls) {
  const int count = xls.SheetCount();
  SheetNames.assign(static_cast<size_t>(count), {});
  WorkSheetNum = count;
  for (int i = 1; i <= count; ++i) {
    WorkSheet = i;
    xls.SetActiveSheet(i);
    SheetNames[i - 1] = xls.GetActiveSheetName();
  }
  // Sheet 1, whichever sheet the file marks as active.
  WorkSheet = WorkSheetNum = 1;
  if (count < 1)
    throw core::EVarnelError(
        "The index \"1\" of the property \"ActiveSheet\" is not in the range 1-" +
        std::to_string(count));
  xls.SetActiveSheet(1);
  TXlsSheetSource source(xls);
  sheet::ImportSheet(source, Target());
  Target().VAlignment = core::TVAlignment::Bottom;
}

}  // namespace xls
