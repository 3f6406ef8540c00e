/*
 * Checks that each picture in the list is ImageSize logical pixels square at ratios 1 and 2 and
 * differs from every earlier picture at the same ratio. Indexes just outside the list must give
 * null pixmaps, and the program icon must render at 48 pixels and be non-null.
 */
#include "app/qt/image_list.h"

#include <gtest/gtest.h>

#include <QImage>

#include "app/qt/testing/qt_application.h"

namespace app {
namespace {

TEST(ImageList, EveryPictureIsDrawnDistinctAtEachScale) {
  testing::EnsureQtApplication();
  for (qreal ratio : {1.0, 2.0}) {
    std::vector<QImage> images;
    for (int i = 0; i < ImageCount; ++i) {
      const QPixmap pixmap = TImageList::Image(i, ratio);
      ASSERT_EQ(pixmap.size(), QSize(16, 16) * ratio) << i;
      EXPECT_EQ(pixmap.deviceIndependentSize(), QSizeF(16, 16));
      const QImage image = pixmap.toImage();
      for (const QImage& earlier : images) EXPECT_NE(image, earlier) << "picture " << i;
      images.push_back(image);
    }
  }
  EXPECT_TRUE(TImageList::Image(-1).isNull());
  EXPECT_TRUE(TImageList::Image(ImageCount).isNull());
  EXPECT_EQ(TImageList::ProgramPixmap(48).size(), QSize(48, 48));
  EXPECT_FALSE(TImageList::ProgramIcon().isNull());
}

}  // namespace
}  // namespace app
