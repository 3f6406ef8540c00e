// Pictures added to a worksheet's drawing: the picture goes into the
// workbook's drawing group (created when the workbook has none), and a
// picture frame shape anchored on the sheet, with its OBJ record, goes into
// the sheet's drawing records (created when the sheet has none).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "xls/drawing/sheet_pictures.h"
#include "xls/model/workbook.h"

namespace xls {

// Adds a picture (PNG, JPEG, DIB — a .bmp file with or without its 14-byte
// file header —, EMF or WMF bytes) anchored on sheet sheetIndex (0-based).
// Raises an error for a sheet that is no worksheet, a type the store cannot
// hold, empty data, or a drawing group or sheet drawing that cannot be read;
// the workbook is unchanged then.
void AddImage(TWorkbook& book, size_t sheetIndex, TBlipType type, std::span<const uint8_t> data,
              const TClientAnchor& anchor);

}  // namespace xls
