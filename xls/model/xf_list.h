// TXFRecordList: the workbook's XF records (20 data bytes each; a cell's XF
// index is the record's position) and the conversion between an XF with its
// font and number format and the readable TTabulonFormat.
//
// XF layout: font index u16 at 0; format id u16 at 2; u16 at 4 bit 0 locked,
// bit 1 hidden, bit 2 style XF, bits 4-15 parent; byte 6 bits 0-2 horizontal
// alignment, bit 3 wrap, bits 4-6 vertical alignment; byte 7 rotation; byte 8
// bits 0-3 indent, bit 4 shrink to fit; byte 9 attribute-used flags; bytes 10
// and 11 the left, right, top and bottom border styles (4 bits each); u16 at
// 12 left colour (bits 0-6), right colour (7-13), diagonal lines (14-15); u32
// at 14 top colour (0-6), bottom colour (7-13), diagonal colour (14-20),
// diagonal style (21-24), fill pattern (26-31); u16 at 18 pattern foreground
// (0-6) and background (7-13) colours.
#pragma once

#include <cstdint>
#include <vector>

#include "xls/biff/record_list.h"
#include "xls/model/font_list.h"
#include "xls/model/format_list.h"
#include "xls/model/tabulon_format.h"

namespace xls {

inline constexpr size_t XFDataBytes = 20;

class TXFRecordList : public TBaseRecordList {
 public:
  // The position of the first XF whose 20 bytes equal xf's, or -1.
  int32_t FindFormat(const std::vector<uint8_t>& xf) const;
};

// The readable form of an XF record; a record shorter than 20 bytes refuses the file.
TTabulonFormat XFToFormat(const TBaseRecord& xf, const TFontRecordList& fonts,
                          const TFormatRecordList& formats);
// The 20 data bytes of an XF for a format, adding its font and number format
// code to their lists when they are new.
std::vector<uint8_t> CreateFromFormat(const TTabulonFormat& format, TFormatRecordList& formats,
                                      TFontRecordList& fonts);
// The XF index of a format: an equal XF already in the list, else a new one.
uint16_t AddXF(const TTabulonFormat& format, TXFRecordList& xfs, TFontRecordList& fonts,
               TFormatRecordList& formats);

}  // namespace xls
