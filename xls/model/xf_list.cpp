/*
 * Converts between the 20 data bytes of an XF record and a TTabulonFormat, and adds formats to an
 * XF list without duplicates. XFToFormat unpacks the bit fields once XFData has checked the
 * length, and looks the font and number format up in their lists. CreateFromFormat packs the same
 * fields, registering the font and format code first so that their indexes can be stored. AddXF
 * reuses the position of an equal record found by FindFormat, or appends a new one. Colours are
 * offset by 7 between the engine numbering and the stored one.
 */
#include "xls/model/xf_list.h"

#include <algorithm>

#include "xls/biff/biff_errors.h"
#include "xls/biff/record_ids.h"

namespace xls {

namespace {

// Sets bits 10-15 of the u16 at offset 8, which are the attribute-used flags of byte 9, in every
// XF that CreateFromFormat writes.
constexpr uint16_t AllAttributesUsed = 0xFC00;
constexpr int AutomaticBorderColour = 64;

// A border colour as read: BIFF values up to 7 read as engine colour 1.
int BorderColour(uint32_t biff) {
  // For example, 0 reads as 1 and 127 as 120. Together with WriteBorderColour, border colours 1 to
  // 57 survive a write and a read, while 0 comes back as 1 and anything above 57 comes back as 57.
  return biff <= 7 ? 1 : static_cast<int>(biff) - 7;
}

// An engine colour as written: 7 bits, at least 8.
uint32_t WriteColour(int engine) {
  // -7 plus 7 is 0, which is raised to 8; 56 gives 63.
  return std::max<uint32_t>((engine + 7) & 0x7F, 8);
}
uint32_t WriteBorderColour(int engine) {
  // 100 gives 107, which is capped at 64. The diagonal and pattern colours are written without
  // this cap or the floor of 8.
  return std::min<uint32_t>(WriteColour(engine), AutomaticBorderColour);
}

TTabulonOneBorder Border(uint32_t style, uint32_t colour) {
  return {static_cast<uint8_t>(style & 0x0F), BorderColour(colour & 0x7F)};
}

const std::vector<uint8_t>& XFData(const TBaseRecord& xf) {
  // Only the first 20 bytes are read, so longer records pass; shorter ones raise the
  // record-invalid error.
  if (xf.Data.size() < XFDataBytes) RaiseRecordInvalid(xf.Id);
  return xf.Data;
}

}  // namespace

TTabulonFormat XFToFormat(const TBaseRecord& xf, const TFontRecordList& fonts,
                          const TFormatRecordList& formats) {
  const uint8_t* d = XFData(xf).data();
  TTabulonFormat f;
  f.Font = fonts.GetFont(cells::GetU16(d));
  f.Format = formats.GetFormat(cells::GetU16(d + 2));
  const uint16_t protection = cells::GetU16(d + 4);
  f.Locked = protection & 1;
  f.Hidden = protection & 2;
  f.Parent = protection & 0xFFF0;
  f.HAlignment = static_cast<THAlignment>(d[6] & 7);
  f.WrapText = d[6] & 8;
  f.VAlignment = static_cast<TVAlignment>((d[6] >> 4) & 7);
  f.Rotation = d[7];
  f.Indent = d[8] & 0x0F;
  f.ShrinkToFit = d[8] & 0x10;

  const uint16_t sideColours = cells::GetU16(d + 12);
  const uint32_t lines = cells::GetU32(d + 14);
  f.Borders.Left = Border(d[10], sideColours);
  f.Borders.Right = Border(d[10] >> 4, sideColours >> 7);
  f.Borders.Top = Border(d[11], lines);
  f.Borders.Bottom = Border(d[11] >> 4, lines >> 7);
  // The diagonal takes its style from bits 21-24 and its colour from bits 14-20 of the u32; the
  // top two bits of sideColours give DiagonalStyle.
  f.Borders.Diagonal = Border(lines >> 21, lines >> 14);
  f.Borders.DiagonalStyle = sideColours >> 14;

  const uint16_t fill = cells::GetU16(d + 18);
  f.FillPattern.Pattern = static_cast<int>(lines >> 26) + 1;
  // The pattern colours lose 7 with no lower bound, so a stored 0 reads as -7.
  f.FillPattern.FgColorIndex = (fill & 0x7F) - 7;
  f.FillPattern.BgColorIndex = ((fill >> 7) & 0x7F) - 7;
  return f;
}

std::vector<uint8_t> CreateFromFormat(const TTabulonFormat& format, TFormatRecordList& formats,
                                      TFontRecordList& fonts) {
  std::vector<uint8_t> data(XFDataBytes);
  uint8_t* d = data.data();
  const TTabulonBorders& b = format.Borders;
  cells::SetU16(d, fonts.AddFont(format.Font));
  cells::SetU16(d + 2, formats.AddFormat(format.Format));
  cells::SetU16(d + 4, (format.Locked ? 1 : 0) | (format.Hidden ? 2 : 0));
  cells::SetU16(d + 6, (static_cast<uint16_t>(format.HAlignment) & 7) | (format.WrapText ? 8 : 0) |
                           (static_cast<uint16_t>(format.VAlignment) & 7) << 4 |
                           format.Rotation << 8);
  cells::SetU16(d + 8,
                (format.Indent & 0x0F) | (format.ShrinkToFit ? 0x10 : 0) | AllAttributesUsed);
  cells::SetU16(d + 10, (b.Left.Style & 0x0F) | (b.Right.Style & 0x0F) << 4 |
                            (b.Top.Style & 0x0F) << 8 | (b.Bottom.Style & 0x0F) << 12);
  cells::SetU16(d + 12, WriteBorderColour(b.Left.ColorIndex) |
                            WriteBorderColour(b.Right.ColorIndex) << 7 |
                            (b.DiagonalStyle & 3u) << 14);
  cells::SetU32(d + 14,
                WriteBorderColour(b.Top.ColorIndex) | WriteBorderColour(b.Bottom.ColorIndex) << 7 |
                    ((b.Diagonal.ColorIndex + 7) & 0x7Fu) << 14 | (b.Diagonal.Style & 0x0Fu) << 21 |
                    ((format.FillPattern.Pattern - 1) & 0x3Fu) << 26);
  cells::SetU16(d + 18, ((format.FillPattern.FgColorIndex + 7) & 0x7F) |
                            (((format.FillPattern.BgColorIndex + 7) * 128) & 0x3FFF));
  return data;
}

uint16_t AddXF(const TTabulonFormat& format, TXFRecordList& xfs, TFontRecordList& fonts,
               TFormatRecordList& formats) {
  // The font and number format code are added to their lists even when an equal XF already exists.
  std::vector<uint8_t> data = CreateFromFormat(format, formats, fonts);
  const int32_t found = xfs.FindFormat(data);
  if (found >= 0) return static_cast<uint16_t>(found);
  xfs.Add(std::make_unique<TBaseRecord>(rid::XF, std::move(data)));
  return static_cast<uint16_t>(xfs.Count() - 1);
}

int32_t TXFRecordList::FindFormat(const std::vector<uint8_t>& xf) const {
  for (size_t i = 0; i < Count(); ++i) {
    const std::vector<uint8_t>& d = (*this)[i]->Data;
    // Only the first 20 bytes of each side are compared, so trailing bytes never prevent a match;
    // the first equal record wins.
    if (d.size() >= XFDataBytes && xf.size() >= XFDataBytes &&
        std::equal(d.begin(), d.begin() + XFDataBytes, xf.begin()))
      return static_cast<int32_t>(i);
  }
  return -1;
}

}  // namespace xls
