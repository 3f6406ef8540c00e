// The small pictures of the command bar and the grid's corner cell, and the
// program icon, drawn with QPainter so they stay crisp at any screen scale.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace app {

// Indexes of the image list; panel texts refer to them as <img src="idx:N">.
enum TImageIndex : int {
  ImageOpen = 0,
  ImageSearch = 1,
  ImageEdit = 2,  // edit mode: a pencil
  ImageView = 3,  // view mode: an eye
  ImageSortNeutral = 4,
  ImageSortAscending = 5,   // smaller counts / lower text first
  ImageSortDescending = 6,  // larger counts / higher text first
  ImageSave = 7,
  ImageAbout = 8,
  ImageCount = 9
};

class TImageList {
 public:
  static constexpr int ImageSize = 16;

  // The picture at `index`, ImageSize logical pixels square, rendered for the
  // given device pixel ratio; a null pixmap for an index outside the list.
  static QPixmap Image(int index, qreal devicePixelRatio = 1.0);

  // The program icon at `size` logical pixels (48 for the About box).
  static QPixmap ProgramPixmap(int size = 48, qreal devicePixelRatio = 1.0);

  // The program icon at the usual window icon sizes.
  static QIcon ProgramIcon();
};

}  // namespace app
