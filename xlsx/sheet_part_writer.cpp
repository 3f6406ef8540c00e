/*
 * Writes the worksheet XML for a grid and the drawing XML for the pictures in its cells.
 * WriteSheetPart writes the root, the caller's sheet properties, the dimension, views, default row
 * height and column widths. It then runs TSheetDataWriter over the export cells, which appends
 * rows and cells to the part's XML and collects merged areas and placed pictures. Merges, page
 * setup and a drawing reference come after. Style indices come from the caller's TCellStyles, so
 * the styles part must then receive every index handed out. WriteDrawingPart embeds picture i as
 * "rId(i+1)", so the drawing's relationships must use that numbering and order.
 */
#include "xlsx/sheet_part_writer.h"

#include <charconv>
#include <cmath>
#include <map>

#include "cells/cell_name.h"
#include "cells/workbook_facts.h"
#include "core/error.h"
#include "core/utf8.h"
#include "sheet/grid_sheet_export.h"
#include "xlsx/xml_edit.h"

namespace xlsx {

namespace {

constexpr std::string_view MainNamespace =
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view RelationshipsNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

void AppendNumber(double value, std::string& out) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void AppendInt(int64_t value, std::string& out) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

// Cell text as XML character data. Characters XML cannot hold are written
// as "_xHHHH_", the escape Excel reads back, and an underscore that would
// start such an escape is itself escaped, so that every text reads back as
// it was written.
void AppendCellText(std::u16string_view text, std::string& out) {
  auto isHex = [](char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
  };
  size_t from = 0;
  std::string utf8;
  auto flush = [&](size_t to) {
    utf8.clear();
    core::AppendUtf8(text.substr(from, to - from), utf8);
    AppendXmlEscaped(utf8, out);
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // Carriage return is one of these control characters, so it is written as "_x000D_", while tab
    // and line feed pass through unchanged.
    const bool control = (c < 0x20 && c != u'\t' && c != u'\n') || c == 0xFFFE || c == 0xFFFF;
    // For "_x0041_" only the first underscore is escaped, as "_x005F_", and the rest is written
    // plainly, giving "_x005F_x0041_". The condition `i + 6 < text.size()` keeps the check from
    // reading past the end of the text.
    const bool escapeLike = c == u'_' && i + 6 < text.size() && text[i + 1] == u'x' &&
                            isHex(text[i + 2]) && isHex(text[i + 3]) && isHex(text[i + 4]) &&
                            isHex(text[i + 5]) && text[i + 6] == u'_';
    if (!control && !escapeLike) continue;
    // Writes the plain run before this character, then its escape; `from` skips the character
    // itself. Escaped characters are never surrogates, so a run boundary never splits a surrogate
    // pair.
    flush(i);
    static constexpr char Hex[] = "0123456789ABCDEF";
    out += "_x";
    // Four hex digits, most significant first; a UTF-16 unit always fits in four.
    for (int shift = 12; shift >= 0; shift -= 4) out += Hex[(c >> shift) & 0xF];
    out += '_';
    from = i + 1;
  }
  flush(text.size());
}

// True for text that starts or ends with a space, tab or newline, or holds a newline anywhere. "
// spaced " is true and "a b" is false.
bool NeedsSpacePreserved(std::u16string_view text) {
  auto space = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n'; };
  return !text.empty() && (space(text.front()) || space(text.back()) ||
                           text.find(u'\n') != std::u16string_view::npos);
}

struct TPictureKind {
  const char* Extension;
  const char* ContentType;
};

// The media kinds a drawing can hold, by the grid's picture format.
const TPictureKind* PictureKind(const std::string& format) {
  static const std::map<std::string, TPictureKind> kinds = {
      {"png", {"png", "image/png"}},   {"jpeg", {"jpeg", "image/jpeg"}},
      {"jpg", {"jpeg", "image/jpeg"}}, {"gif", {"gif", "image/gif"}},
      {"bmp", {"bmp", "image/bmp"}},   {"tiff", {"tiff", "image/tiff"}},
      {"emf", {"emf", "image/x-emf"}}, {"wmf", {"wmf", "image/x-wmf"}},
      {"pict", {"pict", "image/pict"}}};
  const auto it = kinds.find(format);
  return it == kinds.end() ? nullptr : &it->second;
}

// Joins neighbouring columns of equal width into one col element, with widths written as width /
// 256. Nothing is written when ColCount is at most 1. If only column 3 of 1 to 4 differs, the
// result is three elements: 1–2, 3–3 and 4–4.
void AppendCols(const core::Grid& grid, std::string& out) {
  if (grid.ColCount() <= 1) return;
  out += "<cols>";
  for (int c = 1; c < grid.ColCount();) {
    const int width = sheet::ExportColWidth(grid, c);
    int last = c;
    while (last + 1 < grid.ColCount() && sheet::ExportColWidth(grid, last + 1) == width) ++last;
    out += "<col min=\"";
    AppendInt(c, out);
    out += "\" max=\"";
    AppendInt(last, out);
    out += "\" width=\"";
    AppendNumber(width / 256.0, out);
    out += "\" customWidth=\"1\"/>";
    c = last + 1;
  }
  out += "</cols>";
}

// Each area is written from its top-left to its bottom-right cell, such as B3:C4. Nothing is
// written when there are no areas.
void AppendMergeCells(const std::vector<core::TGridRect>& areas, std::string& out) {
  if (areas.empty()) return;
  out += "<mergeCells count=\"";
  AppendInt(static_cast<int64_t>(areas.size()), out);
  out += "\">";
  for (const core::TGridRect& area : areas) {
    out += "<mergeCell ref=\"";
    cells::AppendCellName(area.Left, area.Top, out);
    out += ':';
    cells::AppendCellName(area.Right, area.Bottom, out);
    out += "\"/>";
  }
  out += "</mergeCells>";
}

// Writes the cells row by row, each row's element opened at its first cell.
class TSheetDataWriter {
 public:
  // out_ refers to part.Xml, so the writer appends directly to the part being built.
  TSheetDataWriter(const core::Grid& grid, bool is1904, TCellStyles& styles, TSheetPart& part)
      : grid_(grid), is1904_(is1904), styles_(styles), part_(part), out_(part.Xml) {}

  void Write() {
    out_ += "<sheetData>";
    sheet::ForEachExportCell(grid_, [this](const sheet::TExportCell& cell) { Cell(cell); });
    // After the last cell, rows that carry a height of their own still get elements, up to
    // RowCount - 1.
    EndRowsThrough(grid_.RowCount() - 1);
    out_ += "</sheetData>";
  }

  const std::vector<core::TGridRect>& MergedAreas() const { return merged_; }

 private:
  // The merged area and the picture are recorded before the check for empty text, so an empty
  // merged cell with a picture keeps both.
  void Cell(const sheet::TExportCell& cell) {
    if (cell.Merged()) merged_.push_back(cell.Area);
    if (cell.Object && !cell.Object->PictureData.empty()) Place(cell);
    if (cell.Text.empty()) return;
    // Throws before any of this cell is written.
    if (cell.Text.size() > cells::MaxCellText)
      throw core::EVarnelError(
          "The text of the cell at row " + std::to_string(cell.Row) + ", column " +
          std::to_string(cell.Col) + " has " + std::to_string(cell.Text.size()) +
          " characters; an .xlsx cell holds at most " + std::to_string(cells::MaxCellText));
    OpenRow(cell.Row);
    // A formula takes precedence over the typed kind, so a formula is never written as a number.
    const bool number = !cell.Formula && (cell.Typed.Kind == cells::TTypedText::TKind::Number ||
                                          cell.Typed.Kind == cells::TTypedText::TKind::DateTime);
    // Formula cells and cells without a typed format ask for the style of an empty format code.
    const std::u16string_view code =
        cell.Formula || !cell.Typed.Format ? std::u16string_view() : *cell.Typed.Format;
    out_ += "<c r=\"";
    cells::AppendCellName(cell.Col, cell.Row, out_);
    out_ += "\" s=\"";
    AppendInt(styles_.Style(code, cell.Wrap), out_);
    if (cell.Formula) {
      // No stored result: the workbook is marked for calculation on opening,
      // and a reader that does not calculate shows the formula.
      part_.HasFormula = true;
      out_ += "\"><f>";
      // The leading "=" is removed. The formula text is escaped in the same way as cell text.
      AppendCellText(cell.Text.substr(1), out_);
      out_ += "</f></c>";
    } else if (number && std::isfinite(cell.Typed.Number)) {
      double value = cell.Typed.Number;
      // A time of day alone has no date to move.
      if (is1904_ && cell.Typed.Kind == cells::TTypedText::TKind::DateTime && value >= 1)
        value -= cells::Days1900To1904;
      out_ += "\"><v>";
      AppendNumber(value, out_);
      out_ += "</v></c>";
    } else if (cell.Typed.Kind == cells::TTypedText::TKind::Boolean) {
      out_ += cell.Typed.Boolean ? "\" t=\"b\"><v>1</v></c>" : "\" t=\"b\"><v>0</v></c>";
    } else {
      // Text is written inline in the cell, so the shared strings part is never needed.
      out_ += NeedsSpacePreserved(cell.Text) ? "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">"
                                             : "\" t=\"inlineStr\"><is><t>";
      AppendCellText(cell.Text, out_);
      out_ += "</t></is></c>";
    }
  }

  // Converts the cell's area to zero-based anchor indices. The end anchor sits at the start of the
  // area's last column and row, offset by that column's full width and that row's full height in
  // EMU, so the picture reaches the far edge of the area. B3:C4 anchors from column 1, row 2 to
  // column 2, row 3.
  void Place(const sheet::TExportCell& cell) {
    const TPictureKind* kind = PictureKind(cell.Object->PictureFormat);
    if (!kind) return;
    TPlacedPicture picture;
    picture.Object = cell.Object;
    picture.Extension = kind->Extension;
    picture.ContentType = kind->ContentType;
    picture.FromCol = cell.Area.Left - 1;
    picture.FromRow = cell.Area.Top - 1;
    picture.ToCol = cell.Area.Right - 1;
    picture.ToRow = cell.Area.Bottom - 1;
    // The import counts a column as width / 256 characters of 7 pixels and
    // a row as its height in points at 0.75 points to a pixel.
    picture.ToColOffset = static_cast<int64_t>(
        std::llround(sheet::ExportColWidth(grid_, cell.Area.Right) * cells::PixelsPerCharacter /
                     cells::WidthUnitsPerCharacter * cells::EmuPerPixel));
    picture.ToRowOffset =
        static_cast<int64_t>(std::llround(sheet::ExportRowHeight(grid_, cell.Area.Bottom) /
                                          cells::TwipsPerPixel * cells::EmuPerPixel));
    part_.Pictures.push_back(std::move(picture));
  }

  // Rows without cells get an element only for a height of their own.
  void EndRowsThrough(int row) {
    // Closes the open row, then writes an empty row element for each row passed over that has a
    // height of its own.
    if (open_) out_ += "</row>";
    open_ = false;
    for (int r = written_ + 1; r <= row; ++r)
      if (sheet::ExportRowHeight(grid_, r) != defaultHeight_) {
        StartRow(r);
        out_ += "</row>";
      }
    // max keeps written_ from moving backwards.
    written_ = std::max(written_, row);
  }

  // A cell in the open row continues it. The cells must come in ascending row order: a row earlier
  // than written_ would open a second element for that row.
  void OpenRow(int row) {
    if (open_ && written_ == row) return;
    EndRowsThrough(row - 1);
    StartRow(row);
    open_ = true;
    written_ = row;
  }

  // Heights are written in points as height / 20, since a point is 20 twips. customHeight is
  // written only when the height differs from the default.
  void StartRow(int row) {
    out_ += "<row r=\"";
    AppendInt(row, out_);
    const int height = sheet::ExportRowHeight(grid_, row);
    if (height != defaultHeight_) {
      out_ += "\" ht=\"";
      AppendNumber(height / 20.0, out_);
      out_ += "\" customHeight=\"1";
    }
    out_ += "\">";
  }

  const core::Grid& grid_;
  const bool is1904_;
  TCellStyles& styles_;
  TSheetPart& part_;
  std::string& out_;
  std::vector<core::TGridRect> merged_;
  // Initialised from grid_, which is declared earlier in the class and so is initialised first.
  const int defaultHeight_ = sheet::ExportDefaultRowHeight(grid_);
  int written_ = 0;  // the last row written or passed over
  bool open_ = false;
};

}  // namespace

TSheetPart WriteSheetPart(const core::Grid& grid, bool is1904, std::string_view sheetProperties,
                          TCellStyles& styles) {
  TSheetPart part;
  std::string& out = part.Xml;
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet xmlns=\"";
  out += MainNamespace;
  out += "\" xmlns:r=\"";
  out += RelationshipsNamespace;
  out += "\">";
  // The caller's sheetPr element, or nothing, inserted verbatim. It must come first in the fixed
  // element order the SpreadsheetML schema requires, which the following parts keep.
  out += sheetProperties;
  // At least 1 each, so an empty grid still gets the dimension A1:A1.
  const int lastRow = std::max(grid.RowCount() - 1, 1), lastCol = std::max(grid.ColCount() - 1, 1);
  out += "<dimension ref=\"A1:";
  cells::AppendCellName(lastCol, lastRow, out);
  out += "\"/><sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>";
  out += "<sheetFormatPr defaultRowHeight=\"";
  AppendNumber(sheet::ExportDefaultRowHeight(grid) / 20.0, out);
  out += "\" customHeight=\"1\"/>";
  AppendCols(grid, out);
  TSheetDataWriter cells(grid, is1904, styles, part);
  cells.Write();
  AppendMergeCells(cells.MergedAreas(), out);
  out +=
      "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
      "footer=\"0.3\"/><pageSetup orientation=\"";
  out += grid.PrintOrientation == core::TPrintOrientation::Landscape ? "landscape" : "portrait";
  out += "\"/>";
  // The sheet's relationships must give rId1 to the drawing part. The reference is written only
  // when the sheet has pictures.
  if (!part.Pictures.empty()) out += "<drawing r:id=\"rId1\"/>";
  out += "</worksheet>";
  return part;
}

// Picture i is embedded as "rId(i+1)", with shape id i + 2 and the name "Picture (i+1)". The xfrm
// is zero, and the placement comes only from the two cell anchors.
std::string WriteDrawingPart(const std::vector<TPlacedPicture>& pictures) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
      "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" xmlns:r=\"";
  out += RelationshipsNamespace;
  out += "\">";
  for (size_t i = 0; i < pictures.size(); ++i) {
    const TPlacedPicture& p = pictures[i];
    const std::string id = std::to_string(i + 1);
    auto point = [&out](const char* name, int col, int64_t colOffset, int row, int64_t rowOffset) {
      out += std::string("<xdr:") + name + "><xdr:col>";
      AppendInt(col, out);
      out += "</xdr:col><xdr:colOff>";
      AppendInt(colOffset, out);
      out += "</xdr:colOff><xdr:row>";
      AppendInt(row, out);
      out += "</xdr:row><xdr:rowOff>";
      AppendInt(rowOffset, out);
      out += std::string("</xdr:rowOff></xdr:") + name + ">";
    };
    out += "<xdr:twoCellAnchor editAs=\"oneCell\">";
    point("from", p.FromCol, 0, p.FromRow, 0);
    point("to", p.ToCol, p.ToColOffset, p.ToRow, p.ToRowOffset);
    out += "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"" + std::to_string(i + 2) + "\" name=\"Picture " +
           id +
           "\"/><xdr:cNvPicPr><a:picLocks noChangeAspect=\"1\"/></xdr:cNvPicPr></xdr:nvPicPr>"
           "<xdr:blipFill><a:blip r:embed=\"rId" +
           id +
           "\"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill><xdr:spPr><a:xfrm><a:off "
           "x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/></a:xfrm><a:prstGeom "
           "prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr></xdr:pic><xdr:clientData/>"
           "</xdr:twoCellAnchor>";
  }
  out += "</xdr:wsDr>";
  return out;
}

}  // namespace xlsx
