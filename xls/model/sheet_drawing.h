// Pictures and comments added to a worksheet's drawing: a picture goes into
// the workbook's drawing group (created when the workbook has none), and the
// shape anchored on the sheet, with its OBJ (and TXO) records, goes into the
// sheet's drawing records (created when the sheet has none).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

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

// Adds a comment to the cell (0-based row and column) of sheet sheetIndex: a
// text box beside the cell, hidden until the cell is pointed at unless shown,
// with its OBJ and TXO records, and a NOTE record naming the author. Raises an error for a sheet
// that is no worksheet, a cell out of range, a text of more than 32,767 characters, or a drawing
// that cannot be read; the workbook is unchanged then.
void SetCellComment(TWorkbook& book, size_t sheetIndex, uint16_t row, uint16_t column,
                    std::u16string_view text, std::u16string_view author = u"", bool shown = false);

}  // namespace xls
