#include "app/qt/picture_cache.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include "app/qt/metafile_picture.h"
#include "cells/workbook_facts.h"
#include "core/picture_format.h"

namespace app {

QImage TPictureCache::Decode(const core::TCellObject& object) {
  const std::string& format = object.PictureFormat;
  if (object.PictureData.empty()) return {};
  if (core::IsMetafile(format)) return DrawMetafile(object, cells::MaxPictureSide);
  QByteArray bytes(reinterpret_cast<const char*>(object.PictureData.data()),
                   static_cast<qsizetype>(object.PictureData.size()));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  // The format is a hint only: the reader looks at the data itself.
  QImageReader reader(&buffer);
  reader.setAllocationLimit(static_cast<int>(cells::MaxPictureBytes >> 20));  // in MiB
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty() || size.width() > cells::MaxPictureSide ||
      size.height() > cells::MaxPictureSide)
    return {};
  QImage image;
  if (!reader.read(&image)) return {};
  // Stretched once, smoothly, to the size the picture is drawn at (line
  // drawings in one bit a pixel would lose their lines to plain sampling).
  const QSize drawn(object.PictureWidth, object.PictureHeight);
  if (!drawn.isEmpty() && drawn.width() <= cells::MaxPictureSide &&
      drawn.height() <= cells::MaxPictureSide && drawn != image.size())
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                .scaled(drawn, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return image;
}

QImage TPictureCache::Picture(const std::shared_ptr<const core::TCellObject>& object) {
  if (!object || object->PictureFormat.empty()) return {};
  const core::TCellObject* key = object.get();
  if (auto it = entries_.find(key); it != entries_.end()) {
    if (it->second.Object.lock() == object) {
      uses_.splice(uses_.begin(), uses_, it->second.Use);
      return it->second.Image;
    }
    bytes_ -= static_cast<size_t>(it->second.Image.sizeInBytes());  // a dead object's address
    uses_.erase(it->second.Use);
    entries_.erase(it);
  }
  QImage image = Decode(*object);
  uses_.push_front(key);
  entries_[key] = TEntry{object, image, uses_.begin()};
  bytes_ += static_cast<size_t>(image.sizeInBytes());
  Evict();
  return image;
}

// Drops the pictures of objects that died, then the least recently drawn ones
// while the decoded pictures take more than the budget (the one just drawn stays).
void TPictureCache::Evict() {
  if (bytes_ <= budget_ && entries_.size() < 2 * liveAtSweep_ + 64) return;
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second.Object.expired()) {
      bytes_ -= static_cast<size_t>(it->second.Image.sizeInBytes());
      uses_.erase(it->second.Use);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
  while (bytes_ > budget_ && uses_.size() > 1) {
    auto it = entries_.find(uses_.back());
    bytes_ -= static_cast<size_t>(it->second.Image.sizeInBytes());
    entries_.erase(it);
    uses_.pop_back();
  }
  liveAtSweep_ = entries_.size();
}

}  // namespace app
