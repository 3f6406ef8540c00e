#include "app/qt/metafile_picture.h"

#include <libwmf/api.h>
#include <libwmf/gd.h>

#include <QByteArray>
#include <QPainter>
#include <algorithm>
#include <vector>

namespace app {

namespace {

// Bitmaps libwmf draws are at most this many pixels: a metafile stretched
// over a huge merged area is drawn smaller and stretched by the view.
constexpr int64_t MaxDrawnPixels = int64_t{2048} * 2048;

QImage Box(QSize size, const std::string& kind) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setPen(MetafileFrame);
  painter.drawRect(image.rect().adjusted(0, 0, -1, -1));
  painter.drawText(image.rect(), Qt::AlignCenter, QString::fromStdString(kind).toUpper());
  return image;
}

int PngSink(void* context, char* buffer, int length) {
  static_cast<QByteArray*>(context)->append(buffer, length);
  return length;
}

// The WMF played by libwmf into a PNG of the given size, decoded; a null
// image when libwmf refuses the data.
QImage PlayWmf(const std::vector<uint8_t>& data, QSize size) {
  wmfAPI* api = nullptr;
  wmfAPI_Options options{};
  options.function = wmf_gd_function;
  const unsigned long flags =
      WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
  if (wmf_api_create(&api, flags, &options) != wmf_E_None) {
    if (api) wmf_api_destroy(api);
    return {};
  }
  // libwmf reads the data without changing it.
  std::vector<uint8_t> copy(data);
  QByteArray png;
  wmfD_Rect bounds;
  bool played = wmf_mem_open(api, copy.data(), static_cast<long>(copy.size())) == wmf_E_None;
  if (played) {
    played = wmf_scan(api, 0, &bounds) == wmf_E_None;
    if (played) {
      wmf_gd_t* device = WMF_GD_GetData(api);
      device->type = wmf_gd_png;
      device->flags |= WMF_GD_OUTPUT_MEMORY | WMF_GD_OWN_BUFFER;
      device->sink.context = &png;
      device->sink.function = PngSink;
      device->width = static_cast<unsigned>(size.width());
      device->height = static_cast<unsigned>(size.height());
      device->bbox = bounds;
      played = wmf_play(api, 0, &bounds) == wmf_E_None;
    }
    wmf_mem_close(api);
  }
  wmf_api_destroy(api);
  if (!played || png.isEmpty()) return {};
  return QImage::fromData(png, "PNG");
}

}  // namespace

QImage DrawMetafile(const core::TCellObject& object, int maxSide) {
  QSize size(object.PictureWidth, object.PictureHeight);
  if (size.isEmpty() || size.width() > maxSide || size.height() > maxSide)
    size = QSize(MetafileBoxSide, MetafileBoxSide);
  if (object.PictureFormat == "wmf" && !object.PictureData.empty()) {
    QSize drawn = size;
    if (int64_t(drawn.width()) * drawn.height() > MaxDrawnPixels)
      drawn.scale(2048, 2048, Qt::KeepAspectRatio);
    QImage image = PlayWmf(object.PictureData, drawn.expandedTo(QSize(1, 1)));
    if (!image.isNull()) return image;
  }
  return Box(size, object.PictureFormat);
}

}  // namespace app
