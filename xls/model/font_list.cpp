/*
 * Converts between FONT record bytes and TTabulonFont in both directions, and maps XF font indexes
 * to list positions. AddFont encodes a font and reuses any existing record with identical bytes;
 * otherwise it appends a new one and returns the index an XF would store, which skips 4.
 */
#include "xls/model/font_list.h"

#include <algorithm>

#include "xls/biff/biff_errors.h"
#include "xls/biff/excel_string.h"
#include "xls/biff/record_cursor.h"
#include "xls/biff/record_ids.h"

namespace xls {

namespace {

constexpr size_t NameOffset = 14;
constexpr uint16_t Bold = 700, Normal = 400;

TUnderline UnderlineOf(uint8_t value) {
  switch (value) {
    case 0x01:
      return TUnderline::Single;
    case 0x02:
      return TUnderline::Double;
    case 0x21:
      return TUnderline::SingleAccounting;
    case 0x22:
      return TUnderline::DoubleAccounting;
    default:
      return TUnderline::None;
  }
}

uint8_t UnderlineByte(TUnderline underline) {
  switch (underline) {
    case TUnderline::Single:
      return 0x01;
    case TUnderline::Double:
      return 0x02;
    case TUnderline::SingleAccounting:
      return 0x21;
    case TUnderline::DoubleAccounting:
      return 0x22;
    default:
      return 0;
  }
}

}  // namespace

TTabulonFont FontFromRecord(const TBaseRecord& record) {
  const std::vector<uint8_t>& d = record.Data;
  // The fixed fields take 14 bytes, and at least 2 more are needed for the start of the name.
  if (d.size() < NameOffset + 2) RaiseRecordInvalid(record.Id);
  TTabulonFont font;
  font.Size20 = cells::GetU16(d.data());
  const uint16_t options = cells::GetU16(d.data() + 2);
  // The colour index is stored 7 higher than the readable value. FontRecordData adds the 7 back,
  // so the value round-trips.
  font.ColorIndex = cells::GetU16(d.data() + 4) - 7;
  const uint16_t weight = cells::GetU16(d.data() + 6);
  const uint16_t escapement = cells::GetU16(d.data() + 8);
  uint8_t style = 0;
  // Only a weight of exactly 700 reads as bold; any other weight is not bold. On write, bold gives
  // 700 and everything else gives 400.
  if (weight == Bold) style |= static_cast<uint8_t>(TFontStyle::Bold);
  if (options & 2) style |= static_cast<uint8_t>(TFontStyle::Italic);
  if (options & 8) style |= static_cast<uint8_t>(TFontStyle::StrikeOut);
  // Superscript and subscript come from the escapement values 1 and 2; any other value sets
  // neither.
  if (escapement == 1) style |= static_cast<uint8_t>(TFontStyle::Superscript);
  if (escapement == 2) style |= static_cast<uint8_t>(TFontStyle::Subscript);
  font.Style = style;
  font.Underline = UnderlineOf(d[10]);
  font.Family = d[11];
  font.CharSet = d[12];
  TRecordCursor cursor(record, NameOffset);
  std::vector<uint8_t> name;
  ReadRecordString(cursor, 1, name);
  font.Name = DecodeText(name.data(), TStringLayout::Of(name.data(), 1));
  return font;
}

std::vector<uint8_t> FontRecordData(const TTabulonFont& font) {
  std::vector<uint8_t> d(NameOffset);
  cells::SetU16(d.data(), static_cast<uint16_t>(font.Size20));
  cells::SetU16(d.data() + 2,
                (font.Has(TFontStyle::Italic) ? 2 : 0) | (font.Has(TFontStyle::StrikeOut) ? 8 : 0));
  cells::SetU16(d.data() + 4, static_cast<uint16_t>(font.ColorIndex + 7));
  cells::SetU16(d.data() + 6, font.Has(TFontStyle::Bold) ? Bold : Normal);
  // If both styles are set, subscript wins and superscript is lost.
  cells::SetU16(d.data() + 8, font.Has(TFontStyle::Subscript)     ? 2
                              : font.Has(TFontStyle::Superscript) ? 1
                                                                  : 0);
  d[10] = UnderlineByte(font.Underline);
  d[11] = font.Family;
  d[12] = font.CharSet;
  // The name is appended after the 14 fixed bytes with a 1-byte count, always in UTF-16.
  EncodeRecordString(1, true, font.Name, {}, d);
  return d;
}

size_t TFontRecordList::PositionOf(uint16_t fontIndex) const {
  if (Count() == 0) RaiseRecordsInvalid();
  // Index 4 is never stored, so indexes above 3 shift down by one: index 5 is position 4. Index 4
  // itself also maps to 3.
  const size_t position = fontIndex > 3 ? fontIndex - 1u : fontIndex;
  // An index past the end falls back to the first font instead of failing.
  return position < Count() ? position : 0;
}

TTabulonFont TFontRecordList::GetFont(uint16_t fontIndex) const {
  return FontFromRecord(*(*this)[PositionOf(fontIndex)]);
}

uint16_t TFontRecordList::AddFont(const TTabulonFont& font) {
  std::vector<uint8_t> data = FontRecordData(font);
  size_t position = 0;
  while (position < Count() && (*this)[position]->Data != data) ++position;
  if (position == Count()) Add(std::make_unique<TBaseRecord>(rid::Font, std::move(data)));
  // The position is turned back into an XF font index: position 4 becomes 5, skipping 4.
  return static_cast<uint16_t>(position > 3 ? position + 1 : position);
}

}  // namespace xls
