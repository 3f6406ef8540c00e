// TFontRecordList: the workbook's FONT records in file order. FONT: height
// u16 at 0 (twips), options u16 at 2 (bit 1 italic, bit 3 strikeout), colour
// index u16 at 4, weight u16 at 6, escapement u16 at 8 (1 superscript, 2
// subscript), underline u8 at 10, family u8 at 11, character set u8 at 12, 0,
// the name at 14 as a string with a 1-byte count.
//
// The font index an XF stores skips 4: list position p is font index p for
// p <= 3 and p + 1 above.
#pragma once

#include <cstdint>

#include "xls/biff/record_list.h"
#include "xls/model/tabulon_format.h"

namespace xls {

class TFontRecordList : public TBaseRecordList {
 public:
  // The list position of an XF's font index; a position outside the list
  // reads as 0. A workbook without fonts refuses the file.
  size_t PositionOf(uint16_t fontIndex) const;
  // The font an XF's font index names.
  TTabulonFont GetFont(uint16_t fontIndex) const;
  // The XF font index of a FONT record with the font's bytes, appended when
  // there is none.
  uint16_t AddFont(const TTabulonFont& font);
};

// The readable form of a FONT record; a record too short for its fields and
// name refuses the file.
TTabulonFont FontFromRecord(const TBaseRecord& record);
// The data of the FONT record for a font (its name always stored as UTF-16);
// a name of 256 characters or more raises "Invalid String record".
std::vector<uint8_t> FontRecordData(const TTabulonFont& font);

}  // namespace xls
