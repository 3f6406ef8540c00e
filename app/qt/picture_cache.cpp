#include "app/qt/picture_cache.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <cstdint>

#include "core/picture_format.h"
#include "core/picture_limits.h"
#include "app/qt/metafile_picture.h"

namespace app {

namespace {

uint32_t Read32(const std::vector<uint8_t>& data, size_t at) {
  return data[at] | data[at + 1] << 8 | data[at + 2] << 16 | uint32_t(data[at + 3]) << 24;
}

// A device-independent bitmap as a workbook stores it lacks the 14-byte file
// header that a .bmp file starts with: the header is put in front, pointing
// past the info header, the colour masks and the palette to the pixels.
QByteArray BmpBytes(const std::vector<uint8_t>& data) {
  const QByteArray bytes(reinterpret_cast<const char*>(data.data()),
                         static_cast<qsizetype>(data.size()));
  if (data.size() < 16 || (data[0] == 'B' && data[1] == 'M')) return bytes;
  const uint32_t infoSize = Read32(data, 0);
  uint64_t offset = 14 + uint64_t(infoSize);
  if (infoSize == 12) {  // the old core header: 3-byte palette entries
    const int bits = data[10] | data[11] << 8;
    if (bits <= 8) offset += 3 * (uint64_t(1) << bits);
  } else if (infoSize >= 40 && data.size() >= 40) {
    const int bits = data[14] | data[15] << 8;
    const uint32_t compression = Read32(data, 16), used = Read32(data, 32);
    if (infoSize == 40 && (compression == 3 || compression == 6))  // masks after the header
      offset += compression == 3 ? 12 : 16;
    offset += 4 * uint64_t(used ? used : bits <= 8 ? uint32_t(1) << bits : 0);
  } else {
    return bytes;
  }
  if (offset > 14 + data.size()) return bytes;
  const uint32_t fileSize = static_cast<uint32_t>(14 + data.size());
  const uint8_t header[14] = {'B',
                              'M',
                              uint8_t(fileSize),
                              uint8_t(fileSize >> 8),
                              uint8_t(fileSize >> 16),
                              uint8_t(fileSize >> 24),
                              0,
                              0,
                              0,
                              0,
                              uint8_t(offset),
                              uint8_t(offset >> 8),
                              uint8_t(offset >> 16),
                              uint8_t(offset >> 24)};
  return QByteArray(reinterpret_cast<const char*>(header), 14) + bytes;
}

}  // namespace

QImage TPictureCache::Decode(const core::TCellObject& object) {
  const std::string& format = object.PictureFormat;
  if (object.PictureData.empty()) return {};
  if (core::IsMetafile(format)) return DrawMetafile(object, core::MaxPictureSide);
  QByteArray bytes = format == "bmp"
                         ? BmpBytes(object.PictureData)
                         : QByteArray(reinterpret_cast<const char*>(object.PictureData.data()),
                                      static_cast<qsizetype>(object.PictureData.size()));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  // The format is a hint only: the reader looks at the data itself.
  QImageReader reader(&buffer);
  reader.setAllocationLimit(static_cast<int>(core::MaxPictureBytes >> 20));  // in MiB
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty() || size.width() > core::MaxPictureSide ||
      size.height() > core::MaxPictureSide)
    return {};
  QImage image;
  if (!reader.read(&image)) return {};
  // Stretched once, smoothly, to the size the picture is drawn at (line
  // drawings in one bit a pixel would lose their lines to plain sampling).
  const QSize drawn(object.PictureWidth, object.PictureHeight);
  if (!drawn.isEmpty() && drawn.width() <= core::MaxPictureSide &&
      drawn.height() <= core::MaxPictureSide && drawn != image.size())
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
