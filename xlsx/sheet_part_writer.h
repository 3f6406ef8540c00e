// The worksheet part (and its drawing) written anew from the grid, for
// saving into an existing package: the shared export's typed cells as
// numbers, Booleans, formulas and inline strings, so that the workbook's
// shared string table, which its other sheets use, stays as it is.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/grid.h"

namespace xlsx {

// The index into the workbook's cell formats (cellXfs) of a left-aligned
// format with the number format code (empty: General) and text wrap.
class TCellStyles {
 public:
  virtual ~TCellStyles() = default;
  virtual uint32_t Style(std::u16string_view code, bool wrap) = 0;
};

// A grid picture placed over its cell's merged area: from the top-left corner
// of (FromCol, FromRow) to the bottom-right corner of (ToCol, ToRow), 0-based
// as the drawing counts cells.
struct TPlacedPicture {
  std::shared_ptr<const core::TCellObject> Object;
  std::string Extension;    // "png", "jpeg", ... as the media part is named
  std::string ContentType;  // "image/png", ...
  int FromCol = 0, FromRow = 0, ToCol = 0, ToRow = 0;
  int64_t ToColOffset = 0, ToRowOffset = 0;  // EMU: the last cell's width and height
};

struct TSheetPart {
  std::string Xml;
  // The pictures the drawing holds; the sheet names its drawing "rId1" when
  // there are any.
  std::vector<TPlacedPicture> Pictures;
  bool HasFormula = false;
};

// The grid's data area as a worksheet part. `sheetProperties` is the old
// sheet's <sheetPr> element (its code name, which a macro project refers to,
// and tab colour), copied as it was; dates are stored for the workbook's
// date system. A text longer than an Excel cell holds raises
// core::EVarnelError naming the cell.
TSheetPart WriteSheetPart(const core::Grid& grid, bool is1904, std::string_view sheetProperties,
                          TCellStyles& styles);

// The drawing part of the pictures, picture i referring to its media part as
// relationship "rId<i + 1>".
std::string WriteDrawingPart(const std::vector<TPlacedPicture>& pictures);

}  // namespace xlsx
