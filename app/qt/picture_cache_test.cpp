/*
 * Checks three things about pictures. TPictureCache::Decode must decode what Qt can read, refuse
 * broken or oversized data, and draw metafiles or frame them. Picture must reuse one decoded image
 * per live object. Each test first calls EnsureQtApplication, because images and painting need an
 * application.
 */
#include "app/qt/picture_cache.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>

#include "app/qt/testing/qt_application.h"

namespace app {
namespace {

std::vector<uint8_t> Encode(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return {bytes.begin(), bytes.end()};
}

// Builds an unshared cell object; a width and height of 0 leave the drawing size unset, so Decode
// keeps the decoded size.
core::TCellObject Picture(std::string format, std::vector<uint8_t> data, int width = 0,
                          int height = 0) {
  core::TCellObject object;
  object.PictureFormat = std::move(format);
  object.PictureData = std::move(data);
  object.PictureWidth = width;
  object.PictureHeight = height;
  return object;
}

// 6 x 3 pixels, a colour per column, so that a misplaced row or palette shows.
QImage Stripes(QImage::Format format) {
  QImage image(6, 3, QImage::Format_RGB32);
  const QColor colors[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::black, Qt::white};
  for (int x = 0; x < 6; ++x)
    for (int y = 0; y < 3; ++y) image.setPixel(x, y, colors[x].rgb());
  return image.convertToFormat(format);
}

TEST(PictureCache, DecodesWhatQtReadsAndRefusesTheRest) {
  testing::EnsureQtApplication();
  const QImage stripes = Stripes(QImage::Format_RGB32);
  std::vector<uint8_t> truncated = Encode(stripes, "PNG");
  // Keeping half the encoded bytes leaves a valid header, so the size can be read, but the pixel
  // data is cut short and the read fails.
  truncated.resize(truncated.size() / 2);
  struct Case {
    const char* what;
    core::TCellObject object;
    bool decodes;
  };
  const Case cases[] = {
      {"png", Picture("png", Encode(stripes, "PNG")), true},
      {"bmp file", Picture("bmp", Encode(stripes, "BMP")), true},
      {"format named wrongly: the data decide", Picture("jpeg", Encode(stripes, "PNG")), true},
      {"garbage", Picture("png", {0x89, 'P', 'N', 'G', 0, 0, 0, 0, 1, 2, 3}), false},
      {"truncated", Picture("png", truncated), false},
      {"empty", Picture("png", {}), false},
      {"wider than the limit", Picture("png", Encode(QImage(16385, 1, QImage::Format_Mono), "PNG")),
       false},
  };
  for (const Case& c : cases) {
    const QImage image = TPictureCache::Decode(c.object);
    ASSERT_EQ(!image.isNull(), c.decodes) << c.what;
    // The mislabelled case is checked only for decoding; every other decoded case must match the
    // stripes pixel for pixel, which catches swapped rows or palette entries.
    if (!c.decodes || c.object.PictureFormat == "jpeg") continue;
    ASSERT_EQ(image.size(), stripes.size()) << c.what;
    for (int x = 0; x < 6; ++x)
      for (int y = 0; y < 3; ++y)
        EXPECT_EQ(image.pixel(x, y), stripes.pixel(x, y)) << c.what << " " << x << "," << y;
  }
}

// A small WMF written from the format's record layouts: a 100 x 100 window
// filled by a rectangle with a solid red brush.
std::vector<uint8_t> RedSquareWmf() {
  // The first ten words are the placeable header; the eleventh receives their checksum below.
  std::vector<uint16_t> words = {0xCDD7, 0x9AC6, 0, 0, 0, 100, 100, 96, 0, 0, 0};
  uint16_t checksum = 0;
  // The checksum is the XOR of the ten words before it.
  for (size_t i = 0; i < 10; ++i) checksum ^= words[i];
  words[10] = checksum;
  const std::vector<uint16_t> records = {
      5, 0, 0x020C, 100, 100,           // SetWindowExt
      7, 0, 0x02FC, 0,   0x00FF, 0, 0,  // CreateBrushIndirect: solid, red
      4, 0, 0x012D, 0,                  // SelectObject
      7, 0, 0x041B, 100, 100,    0, 0,  // Rectangle
      3, 0, 0x0000};                    // end
  // The size counts 16-bit words: the nine header words plus all the records. It is stored low
  // word first.
  const uint32_t size = 9 + static_cast<uint32_t>(records.size());
  const std::vector<uint16_t> header = {1, 9, 0x0300, uint16_t(size), uint16_t(size >> 16), 1,
                                        7, 0, 0};
  words.insert(words.end(), header.begin(), header.end());
  words.insert(words.end(), records.begin(), records.end());
  std::vector<uint8_t> bytes;
  // Each word is written low byte first, giving the little-endian layout the file format uses.
  for (uint16_t w : words) bytes.insert(bytes.end(), {uint8_t(w), uint8_t(w >> 8)});
  return bytes;
}

// A WMF is played at its drawing size; an EMF, a Macintosh PICT, and a WMF
// that does not play, is a grey frame of its size around white, never nothing; without a size it
// is a small box.
TEST(PictureCache, MetafilesAreDrawnOrFramed) {
  testing::EnsureQtApplication();
  // The 100 x 100 window is stretched to the 60 x 30 drawing size, so its centre pixel (30, 15)
  // must be the rectangle's red.
  const QImage square = TPictureCache::Decode(Picture("wmf", RedSquareWmf(), 60, 30));
  ASSERT_EQ(square.size(), QSize(60, 30));
  EXPECT_EQ(QColor(square.pixel(30, 15)), QColor(Qt::red));

  // Each entry pairs an object with the size its frame must have. Without a drawing size the frame
  // is 32 x 32. Grey is checked at the corner and at the middle of the right edge, and white at
  // (2, 2) inside the frame.
  const std::pair<core::TCellObject, QSize> boxes[] = {
      {Picture("emf", {1, 0, 0, 0, 0x6C, 0, 0, 0}, 60, 30), QSize(60, 30)},
      {Picture("wmf", {0xD7, 0xCD, 0xC6, 0x9A}, 20, 50), QSize(20, 50)},
      {Picture("emf", {1, 2, 3}), QSize(32, 32)},
      {Picture("pict", {0x61, 0xD8, 0, 0, 0, 0, 0x07, 0xE6, 0x07, 0x5E}, 45, 48), QSize(45, 48)},
  };
  for (const auto& [object, size] : boxes) {
    const QImage image = TPictureCache::Decode(object);
    ASSERT_EQ(image.size(), size) << object.PictureFormat;
    EXPECT_EQ(image.pixel(0, 0), QColor(128, 128, 128).rgb());
    EXPECT_EQ(image.pixel(size.width() - 1, size.height() / 2), QColor(128, 128, 128).rgb());
    EXPECT_EQ(image.pixel(2, 2), QColor(Qt::white).rgb());
  }
}

TEST(PictureCache, DecodesAtThePictureSizeAndOncePerObject) {
  testing::EnsureQtApplication();
  auto object = std::make_shared<core::TCellObject>(
      Picture("png", Encode(QImage(400, 200, QImage::Format_RGB32), "PNG"), 40, 20));
  TPictureCache cache;
  const QImage first = cache.Picture(object);
  EXPECT_EQ(first.size(), QSize(40, 20));
  // An equal cacheKey shows that the second call returned the stored image rather than decoding
  // again.
  EXPECT_EQ(cache.Picture(object).cacheKey(), first.cacheKey());
  auto copy = std::make_shared<core::TCellObject>(*object);  // a span change sets a copy
  // The copy has equal data but another address, so it gets its own entry and its own decode.
  EXPECT_NE(cache.Picture(copy).cacheKey(), first.cacheKey());
  EXPECT_TRUE(cache.Picture(nullptr).isNull());
}

}  // namespace
}  // namespace app
