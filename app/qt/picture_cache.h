// Cell pictures decoded for drawing. Each cell object's picture is decoded
// once and kept while the object lives (objects are shared and never change
// once set, so the object is the key). Decoding is bounded: a picture larger
// than cells::MaxPictureSide pixels on a side, or one whose decoding would
// allocate more than cells::MaxPictureBytes, is refused; so are data that do
// not decode. A refused picture is an empty image, and is not tried again.
// Metafiles (EMF, WMF), which Qt has no reader for, are drawn by
// app/qt/metafile_picture.h.
#pragma once

#include <QImage>
#include <cstddef>
#include <list>
#include <memory>
#include <unordered_map>

#include "core/grid.h"

namespace app {

class TPictureCache {
 public:
  explicit TPictureCache(size_t byteBudget = size_t(256) << 20) : budget_(byteBudget) {}

  // The object's picture, or an empty image when it has none or it is refused.
  QImage Picture(const std::shared_ptr<const core::TCellObject>& object);

  // Decodes a cell object's picture, at PictureWidth x PictureHeight when
  // those are given.
  static QImage Decode(const core::TCellObject& object);

 private:
  struct TEntry {
    std::weak_ptr<const core::TCellObject> Object;  // an address may be reused once it dies
    QImage Image;
    std::list<const core::TCellObject*>::iterator Use;
  };
  void Evict();

  size_t budget_, bytes_ = 0;
  size_t liveAtSweep_ = 0;  // entries left by the last sweep for dead objects
  std::unordered_map<const core::TCellObject*, TEntry> entries_;
  std::list<const core::TCellObject*> uses_;  // most recently drawn first
};

}  // namespace app
