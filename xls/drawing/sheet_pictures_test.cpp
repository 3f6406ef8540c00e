// Reading pictures from hand-built drawing streams: where a picture store
// keeps its blips, how a DIB becomes a .bmp file, what a group's shapes are
// anchored to, and damaged streams that must give fewer pictures, never a
// crash, a hang or a huge allocation.
#include "xls/drawing/sheet_pictures.h"

#include <gtest/gtest.h>

#include <string>

#include "cells/coding.h"

namespace xls {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Rec(uint16_t ver, uint16_t inst, uint16_t type, const Bytes& body) {
  Bytes out(8);
  cells::SetU16(out.data(), static_cast<uint16_t>(ver | inst << 4));
  cells::SetU16(out.data() + 2, type);
  cells::SetU32(out.data() + 4, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
Bytes Container(uint16_t type, std::initializer_list<Bytes> children) {
  return Rec(0xF, 0, type, Cat(children));
}

// A PNG blip (one UID, tag byte) holding data.
Bytes PngBlip(const Bytes& data) {
  return Rec(0, 0x6E0, 0xF01E, Cat({Bytes(16, 0xAB), Bytes{0xFF}, data}));
}
// An FBSE for a PNG, with the blip embedded or not.
Bytes Bse(const Bytes& embedded) {
  Bytes fixed(36);
  fixed[0] = fixed[1] = 6;
  return Rec(2, 6, 0xF007, Cat({fixed, embedded}));
}
Bytes Group(std::initializer_list<Bytes> storeEntries) {
  Bytes store = Rec(0xF, static_cast<uint16_t>(storeEntries.size()), 0xF001, Cat(storeEntries));
  return Container(0xF000, {Rec(0, 0, 0xF006, Bytes(16)), store});
}
Bytes Anchor(uint16_t col1, uint16_t row1) {
  Bytes a(18);
  cells::SetU16(&a[2], col1);
  cells::SetU16(&a[6], row1);
  cells::SetU16(&a[10], col1 + 2);
  cells::SetU16(&a[14], row1 + 3);
  return Rec(0, 0, 0xF010, a);
}
Bytes Opt(uint32_t pib) {
  Bytes prop(6);
  cells::SetU16(prop.data(), 0x4104);
  cells::SetU32(prop.data() + 2, pib);
  return Rec(3, 1, 0xF00B, prop);
}
Bytes Shape(uint32_t pib, const Bytes& anchor) {
  Bytes sp(8);
  cells::SetU32(sp.data() + 4, 0x0A00);
  return Container(0xF004, {Rec(2, 75, 0xF00A, sp), Opt(pib), anchor, Rec(0, 0, 0xF011, {})});
}
Bytes Sheet(std::initializer_list<Bytes> shapes) {
  Bytes groupShape = Container(0xF004, {Rec(1, 0, 0xF009, Bytes(16)), Rec(2, 0, 0xF00A, Bytes(8))});
  Bytes spgr = Rec(0xF, 0, 0xF003, Cat({groupShape, Cat(shapes)}));
  return Container(0xF002, {Rec(0, 1, 0xF008, Bytes(8)), spgr});
}

TEST(ReadSheetPictures, FindsBlipsWhereverTheStoreKeepsThem) {
  const Bytes a{1, 2, 3}, b{4, 5}, c{6};
  // Entry 1 embeds its blip, entry 2's blip follows its FBSE, entry 3 is a
  // blip without FBSE.
  const Bytes group = Group({Bse(PngBlip(a)), Bse({}), PngBlip(b), PngBlip(c)});
  const auto pictures = ReadSheetPictures(
      group, Sheet({Shape(3, Anchor(1, 2)), Shape(1, Anchor(3, 4)), Shape(2, Anchor(5, 6)),
                    Shape(4, Anchor(7, 8)), Shape(0, Anchor(9, 9))}));
  ASSERT_EQ(pictures.size(), 3u);
  EXPECT_EQ(pictures[0].Data, c);
  EXPECT_EQ(pictures[1].Data, a);
  EXPECT_EQ(pictures[2].Data, b);
  EXPECT_EQ(pictures[0].Type, TBlipType::Png);
  EXPECT_EQ(pictures[1].Anchor, (TClientAnchor{0, 3, 0, 4, 0, 5, 0, 7, 0}));
}

TEST(ReadSheetPictures, ShapesOfAGroupHaveTheGroupsAnchor) {
  const Bytes group = Group({Bse(PngBlip({1}))});
  Bytes inner = Container(0xF003, {Container(0xF004, {Rec(1, 0, 0xF009, Bytes(16)), Anchor(4, 5)}),
                                   Shape(1, {}), Shape(1, Anchor(8, 9))});
  Bytes spgr = Container(0xF003, {Container(0xF004, {Rec(1, 0, 0xF009, Bytes(16))}), inner});
  const auto pictures = ReadSheetPictures(group, Container(0xF002, {spgr}));
  ASSERT_EQ(pictures.size(), 2u);
  EXPECT_EQ(pictures[0].Anchor.Col1, 4);
  EXPECT_EQ(pictures[1].Anchor.Col1, 8);
}

// A DIB comes out as a .bmp file: "BM", the file size, and the offset of the
// pixels after the info header, the bit masks and the colour table.
TEST(ReadSheetPictures, DibBecomesABmpFile) {
  struct TCase {
    uint32_t HeaderSize;
    uint16_t Bits;
    uint32_t Compression, ColorsUsed;
    uint32_t PixelOffset;
  } cases[] = {
      {40, 24, 0, 0, 14 + 40},      {40, 8, 0, 0, 14 + 40 + 1024}, {40, 4, 0, 3, 14 + 40 + 12},
      {40, 16, 3, 0, 14 + 40 + 12}, {124, 32, 3, 0, 14 + 124},     {12, 1, 0, 0, 14 + 12 + 6},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.HeaderSize) + " " + std::to_string(c.Bits));
    Bytes dib(c.HeaderSize + 64);
    cells::SetU32(dib.data(), c.HeaderSize);
    if (c.HeaderSize == 12) {
      cells::SetU16(&dib[10], c.Bits);
    } else {
      cells::SetU16(&dib[14], c.Bits);
      cells::SetU32(&dib[16], c.Compression);
      cells::SetU32(&dib[32], c.ColorsUsed);
    }
    if (c.PixelOffset > 14 + dib.size()) dib.resize(c.PixelOffset);
    const Bytes blip = Rec(0, 0x7A8, 0xF01F, Cat({Bytes(16), Bytes{0xFF}, dib}));
    const auto pictures = ReadSheetPictures(Group({Bse(blip)}), Sheet({Shape(1, Anchor(0, 0))}));
    ASSERT_EQ(pictures.size(), 1u);
    const Bytes& bmp = pictures[0].Data;
    EXPECT_EQ(pictures[0].Type, TBlipType::Dib);
    ASSERT_EQ(bmp.size(), 14 + dib.size());
    EXPECT_EQ(std::string(bmp.begin(), bmp.begin() + 2), "BM");
    EXPECT_EQ(cells::GetU32(&bmp[2]), bmp.size());
    EXPECT_EQ(cells::GetU32(&bmp[10]), c.PixelOffset);
    EXPECT_TRUE(std::equal(dib.begin(), dib.end(), bmp.begin() + 14));
  }
}

TEST(ReadSheetPictures, DamagedStreamsGiveFewerPictures) {
  const Bytes group = Group({Bse(PngBlip({1, 2, 3})), Bse(PngBlip({4}))});
  const Bytes sheet = Sheet({Shape(1, Anchor(1, 1)), Shape(2, Anchor(2, 2))});
  ASSERT_EQ(ReadSheetPictures(group, sheet).size(), 2u);
  // Every cut of either stream: a container claiming more than remains is
  // read as far as it goes.
  for (size_t n = 0; n < group.size(); ++n)
    EXPECT_LE(ReadSheetPictures({group.data(), n}, sheet).size(), 2u);
  for (size_t n = 0; n < sheet.size(); ++n)
    EXPECT_LE(ReadSheetPictures(group, {sheet.data(), n}).size(), 2u);
  // The last shape cut inside its anchor.
  EXPECT_EQ(ReadSheetPictures(group, {sheet.data(), sheet.size() - 9}).size(), 1u);

  // Groups nested far deeper than any drawing: no stack exhaustion.
  const Bytes shape = Shape(1, Anchor(0, 0));
  const size_t levels = 100000;
  Bytes deep;
  for (size_t i = 0; i < levels; ++i) {
    const Bytes header = Rec(0xF, 0, 0xF003, {});
    deep.insert(deep.end(), header.begin(), header.end());
    cells::SetU32(&deep[deep.size() - 4],
                  static_cast<uint32_t>((levels - i - 1) * 8 + shape.size()));
  }
  deep.insert(deep.end(), shape.begin(), shape.end());
  EXPECT_TRUE(ReadSheetPictures(group, Container(0xF002, {deep})).empty());

  // A metafile that claims to inflate to 4 GB from a few bytes is not
  // allocated; a bitmap blip too short for its header is dropped.
  Bytes emfHeader(34);
  cells::SetU32(emfHeader.data(), 0xFFFFFFFF);
  cells::SetU32(emfHeader.data() + 28, 4);
  const Bytes emf = Rec(0, 0x3D4, 0xF01A, Cat({Bytes(16), emfHeader, Bytes{0x78, 0x9C, 3, 0}}));
  const Bytes shortPng = Rec(0, 0x6E1, 0xF01E, Bytes(20));
  const auto pictures = ReadSheetPictures(Group({Bse(emf), Bse(shortPng)}),
                                          Sheet({Shape(1, Anchor(0, 0)), Shape(2, Anchor(0, 0))}));
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(pictures[0].Type, TBlipType::Other);
}

}  // namespace
}  // namespace xls
