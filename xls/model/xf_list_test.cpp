// Cell formats: font numbering, the format id lookup and its new ids, and
// the conversion of TTabulonFormat to XF bytes and back.
#include "xls/model/xf_list.h"

#include <gtest/gtest.h>

#include "core/error.h"
#include "xls/biff/excel_string.h"
#include "xls/biff/record_ids.h"

namespace xls {
namespace {

void AddFonts(TFontRecordList& fonts, int count) {
  for (int i = 0; i < count; ++i) {
    TTabulonFont font;
    font.Name = u"Font" + std::u16string(1, static_cast<char16_t>(u'0' + i));
    fonts.Add(std::make_unique<TBaseRecord>(rid::Font, FontRecordData(font)));
  }
}

// Index 4 is skipped: 3 reads the fourth record and 5 the fifth. An index past the list falls back
// to the first font, and an empty list throws. AddFont on four fonts returns 5 both times without
// adding a second record.
TEST(Fonts, XFFontIndexesSkipFour) {
  TFontRecordList fonts;
  AddFonts(fonts, 5);
  EXPECT_EQ(fonts.GetFont(3).Name, u"Font3");
  EXPECT_EQ(fonts.GetFont(5).Name, u"Font4");   // the fifth FONT record
  EXPECT_EQ(fonts.GetFont(40).Name, u"Font0");  // outside the list
  TFontRecordList four;
  AddFonts(four, 4);
  TTabulonFont fifth;
  fifth.Name = u"Fifth";
  EXPECT_EQ(four.AddFont(fifth), 5);
  EXPECT_EQ(four.AddFont(fifth), 5);  // the same bytes are found again
  EXPECT_EQ(four.Count(), 5u);
  EXPECT_THROW(TFontRecordList().GetFont(0), core::EVarnelError);  // no fonts at all
}

TEST(Fonts, RecordsHoldEveryFontField) {
  TTabulonFont font{u"ＭＳ Ｐゴシック",
                    220,
                    3,
                    static_cast<uint8_t>(static_cast<uint8_t>(TFontStyle::Bold) |
                                         static_cast<uint8_t>(TFontStyle::Italic) |
                                         static_cast<uint8_t>(TFontStyle::Subscript)),
                    TUnderline::DoubleAccounting,
                    2,
                    128};
  const std::vector<uint8_t> data = FontRecordData(font);
  // The first 16 bytes are checked against a fixed table. The whole record must read back as an
  // equal font, and a 256-character name is refused.
  EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.begin() + 16),
            (std::vector<uint8_t>{220, 0, 2, 0, 10, 0, 0xBC, 2, 2, 0, 0x22, 2, 128, 0, 8, 1}));
  EXPECT_EQ(FontFromRecord(TBaseRecord(rid::Font, data)), font);
  EXPECT_THROW(FontRecordData(TTabulonFont{std::u16string(256, u'a')}), core::EVarnelError);
}

// Built-in codes get their ids without adding a record, and the empty code gets 0. New codes count
// up from 164 and are found again by their text.
TEST(Formats, IdsComeFromRecordsThenBuiltinsThenNewIds) {
  TFormatRecordList formats;
  EXPECT_EQ(formats.AddFormat(u"0.00"), 2);
  EXPECT_EQ(formats.AddFormat(u""), 0);
  EXPECT_EQ(formats.Count(), 0u);
  EXPECT_EQ(formats.AddFormat(u"0.000"), 164);
  EXPECT_EQ(formats.AddFormat(u"0.0000"), 165);
  EXPECT_EQ(formats.AddFormat(u"0.000"), 164);
  EXPECT_EQ(formats.GetFormat(165), u"0.0000");
  EXPECT_EQ(formats.GetFormat(14), u"YYYY/mm/dd");
  EXPECT_EQ(formats.GetFormat(22), u"YYYY/mm/dd hh:mm");
  EXPECT_EQ(formats.GetFormat(200), u"");

  // A FORMAT record of a built-in id overrides the built-in code; new ids
  // follow the highest one.
  std::vector<uint8_t> data = {5, 0};
  // The data holds the u16 id, here 5, followed by the encoded code; the record replaces the
  // built-in code of id 5.
  EncodeRecordString(2, false, u"\"¥\"#,##0", {}, data);
  formats.Add(std::make_unique<TBaseRecord>(rid::Format, data));
  // Id 200 is above every id used so far, so the next new code gets 201.
  data = {0xC8, 0};
  EncodeRecordString(2, false, u"@@", {}, data);
  formats.Add(std::make_unique<TBaseRecord>(rid::Format, data));
  EXPECT_EQ(formats.GetFormat(5), u"\"¥\"#,##0");
  EXPECT_EQ(formats.AddFormat(u"\"¥\"#,##0"), 5);
  EXPECT_EQ(formats.AddFormat(u"#"), 201);
  // Codes that only a Japanese reader knows by their id get a record of their own.
  EXPECT_EQ(formats.GetFormat(27), u"[$-411]ge.m.d");
  EXPECT_EQ(formats.AddFormat(u"[$-411]ge.m.d"), 202);
}

// Sets fields from every part of the XF: font, number format, protection, alignment, rotation,
// indent, all five borders and the fill.
TTabulonFormat Sample() {
  TTabulonFormat f;
  f.Font.Name = u"Arial";
  f.Font.ColorIndex = 3;
  f.Font.Style = static_cast<uint8_t>(TFontStyle::Bold);
  f.Borders.Left = {1, 2};
  f.Borders.Right = {2, 10};
  // Top colour 56 is stored as 63 and bottom colour 1 as 8; both read back unchanged.
  f.Borders.Top = {5, 56};
  f.Borders.Bottom = {13, 1};
  f.Borders.Diagonal = {3, 9};
  f.Borders.DiagonalStyle = 3;
  f.Format = u"0.000%";
  f.FillPattern = {2, 5, 6};
  f.HAlignment = THAlignment::CenterAcrossSelection;
  f.VAlignment = TVAlignment::Distributed;
  f.Locked = false;
  f.Hidden = true;
  f.WrapText = true;
  f.ShrinkToFit = true;
  f.Rotation = 90;
  f.Indent = 15;
  return f;
}

TEST(XF, FormatsRoundTripThroughXFBytes) {
  TFontRecordList fonts;
  AddFonts(fonts, 4);
  TFormatRecordList formats;
  TXFRecordList xfs;
  const TTabulonFormat f = Sample();
  const uint16_t xf = AddXF(f, xfs, fonts, formats);
  // The font is new to the four-font list and gets 5, "0.000%" is the first new code and gets 164,
  // and the XF is the first record.
  EXPECT_EQ(xf, 0);
  EXPECT_EQ(AddXF(f, xfs, fonts, formats), 0);  // de-duplicated
  EXPECT_EQ(xfs.Count(), 1u);
  EXPECT_EQ(XFToFormat(*xfs[0], fonts, formats), f);
  EXPECT_EQ(cells::GetU16(xfs[0]->Data.data()), 5);  // the fifth font
  EXPECT_EQ(cells::GetU16(xfs[0]->Data.data() + 2), 164);

  TTabulonFormat other = f;
  other.Indent = 1;
  // Only byte 8 differs, so no record matches and the XF is appended at 1.
  EXPECT_EQ(AddXF(other, xfs, fonts, formats), 1);
  EXPECT_EQ(xfs.FindFormat(xfs[1]->Data), 1);
}

TEST(XF, ColoursFollowTheEngineNumbering) {
  TFontRecordList fonts;
  AddFonts(fonts, 1);
  TFormatRecordList formats;
  // Border colours 0 and 127: the first reads as 1; the pattern colours
  // are taken minus 7 without a lower bound.
  std::vector<uint8_t> d(20);
  d[10] = 0x11;
  // Left colour 0 and right colour 127. The u16 at 18 holds foreground 64 and background 65, which
  // read as 57 and 58.
  cells::SetU16(d.data() + 12, 0 | 127 << 7);
  cells::SetU16(d.data() + 18, 64 | 65 << 7);
  const TTabulonFormat f = XFToFormat(TBaseRecord(rid::XF, d), fonts, formats);
  EXPECT_EQ(f.Borders.Left.ColorIndex, 1);
  EXPECT_EQ(f.Borders.Right.ColorIndex, 120);
  // The u32 at 14 is zero, so the pattern reads as 0 + 1; protection 0 reads as unlocked.
  EXPECT_EQ(f.FillPattern.Pattern, 1);
  EXPECT_EQ(f.FillPattern.FgColorIndex, 57);
  EXPECT_EQ(f.FillPattern.BgColorIndex, 58);
  EXPECT_EQ(f.Locked, false);

  // Written border colours stay within 8-64.
  TTabulonFormat w;
  // -7 is stored as 8, and 100 as 64.
  w.Borders.Left.ColorIndex = -7;
  w.Borders.Right.ColorIndex = 100;
  const std::vector<uint8_t> x = CreateFromFormat(w, formats, fonts);
  EXPECT_EQ(cells::GetU16(x.data() + 12) & 0x7F, 8);
  EXPECT_EQ((cells::GetU16(x.data() + 12) >> 7) & 0x7F, 64);
  // With no indent or shrink to fit, only the attribute-used bits are set.
  EXPECT_EQ(cells::GetU16(x.data() + 8), 0xFC00);

  // One byte short of XFDataBytes.
  EXPECT_THROW(XFToFormat(TBaseRecord(rid::XF, std::vector<uint8_t>(19)), fonts, formats),
               core::EVarnelError);
}

}  // namespace
}  // namespace xls
