// The pixel dimensions a PNG, JPEG or BMP file's header declares, read
// without decoding, so that the import can leave out a picture whose decoder
// would allocate beyond reason before the view ever decodes it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace sheet {

struct TPictureDimensions {
  int64_t Width = 0, Height = 0;
};

// The width and height of a picture of a bitmap format ("png": IHDR, "jpeg":
// the first SOF segment, "bmp": its info header); nothing for another format
// or a header that is cut short or malformed.
std::optional<TPictureDimensions> ReadPictureDimensions(std::string_view format,
                                                        std::span<const uint8_t> data);

}  // namespace sheet
