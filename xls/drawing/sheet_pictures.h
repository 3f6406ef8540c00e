// The pictures of a worksheet's drawing: the shapes whose blip id (property
// pib) names an entry of the workbook's picture store, with their data, type
// and client anchor.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "xls/drawing/blip.h"

namespace xls {

// Where a shape sits on the sheet: first column with its offset in 1/1024 of
// the column width, first row with its offset in 1/256 of the row height,
// last column and row with theirs. Columns and rows are 0-based, as stored.
struct TClientAnchor {
  uint16_t Flag = 0, Col1 = 0, Dx1 = 0, Row1 = 0, Dy1 = 0, Col2 = 0, Dx2 = 0, Row2 = 0, Dy2 = 0;
  bool operator==(const TClientAnchor&) const = default;
};

struct TDrawingPicture {
  TBlipType Type = TBlipType::Other;
  std::vector<uint8_t> Data;
  TClientAnchor Anchor;
};

// Pictures of a sheet in drawing order. groupStream is the concatenated data
// of the globals' MSODRAWINGGROUP records (with their CONTINUEs),
// sheetStream that of the sheet's MSODRAWING records, in order. Never throws
// on damaged input: what cannot be read is skipped; sizes and counts are
// bounded by the input size. A shape inside a group has the group's anchor.
std::vector<TDrawingPicture> ReadSheetPictures(std::span<const uint8_t> groupStream,
                                               std::span<const uint8_t> sheetStream);

}  // namespace xls
