// The pixel dimensions a PNG, JPEG or BMP file's header declares, read
// without decoding, so that the import can leave out a picture whose decoder
// would allocate beyond reason before the view ever decodes it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "xls/drawing/blip.h"

namespace xls {

struct TPictureDimensions {
  int64_t Width = 0, Height = 0;
};

// The width and height of a picture of a bitmap type (PNG: IHDR, JPEG: the
// first SOF segment, DIB given as a .bmp file: its info header); nothing for
// another type or a header that is cut short or malformed.
std::optional<TPictureDimensions> ReadPictureDimensions(TBlipType type,
                                                        std::span<const uint8_t> data);

}  // namespace xls
