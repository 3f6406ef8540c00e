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
  auto withoutFileHeader = [](std::vector<uint8_t> bmp) {
    bmp.erase(bmp.begin(), bmp.begin() + 14);  // as a workbook stores a bitmap
    return bmp;
  };
  std::vector<uint8_t> truncated = Encode(stripes, "PNG");
  truncated.resize(truncated.size() / 2);
  struct Case {
    const char* what;
    core::TCellObject object;
    bool decodes;
  };
  const Case cases[] = {
      {"png", Picture("png", Encode(stripes, "PNG")), true},
      {"bmp file", Picture("bmp", Encode(stripes, "BMP")), true},
      {"bitmap without its file header", Picture("bmp", withoutFileHeader(Encode(stripes, "BMP"))),
       true},
      {"paletted bitmap without its file header",
       Picture("bmp", withoutFileHeader(Encode(Stripes(QImage::Format_Indexed8), "BMP"))), true},
      {"format named wrongly: the data decide", Picture("jpeg", Encode(stripes, "PNG")), true},
      {"garbage", Picture("png", {0x89, 'P', 'N', 'G', 0, 0, 0, 0, 1, 2, 3}), false},
      {"truncated", Picture("png", truncated), false},
      {"empty", Picture("png", {}), false},
      {"metafile", Picture("emf", Encode(stripes, "PNG")), false},
      {"wider than the limit", Picture("png", Encode(QImage(16385, 1, QImage::Format_Mono), "PNG")),
       false},
  };
  for (const Case& c : cases) {
    const QImage image = TPictureCache::Decode(c.object);
    ASSERT_EQ(!image.isNull(), c.decodes) << c.what;
    if (!c.decodes || c.object.PictureFormat == "jpeg") continue;
    ASSERT_EQ(image.size(), stripes.size()) << c.what;
    for (int x = 0; x < 6; ++x)
      for (int y = 0; y < 3; ++y)
        EXPECT_EQ(image.pixel(x, y), stripes.pixel(x, y)) << c.what << " " << x << "," << y;
  }
}

TEST(PictureCache, DecodesAtThePictureSizeAndOncePerObject) {
  testing::EnsureQtApplication();
  auto object = std::make_shared<core::TCellObject>(
      Picture("png", Encode(QImage(400, 200, QImage::Format_RGB32), "PNG"), 40, 20));
  TPictureCache cache;
  const QImage first = cache.Picture(object);
  EXPECT_EQ(first.size(), QSize(40, 20));
  EXPECT_EQ(cache.Picture(object).cacheKey(), first.cacheKey());
  auto copy = std::make_shared<core::TCellObject>(*object);  // a span change sets a copy
  EXPECT_NE(cache.Picture(copy).cacheKey(), first.cacheKey());
  EXPECT_TRUE(cache.Picture(nullptr).isNull());
}

}  // namespace
}  // namespace app
