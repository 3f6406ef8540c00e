#include "sheet/picture_dimensions.h"

#include <algorithm>
#include <cstdlib>

#include "cells/coding.h"

namespace sheet {

namespace {

uint32_t BigEndian32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint16_t BigEndian16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

std::optional<TPictureDimensions> Png(std::span<const uint8_t> d) {
  static constexpr uint8_t Signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (d.size() < 24 || !std::equal(Signature, Signature + 8, d.begin())) return std::nullopt;
  if (d[12] != 'I' || d[13] != 'H' || d[14] != 'D' || d[15] != 'R') return std::nullopt;
  return TPictureDimensions{BigEndian32(&d[16]), BigEndian32(&d[20])};
}

// Walks the segments from SOI to the first start-of-frame marker (C0-CF but
// C4, C8 and CC), whose data holds precision, height and width.
std::optional<TPictureDimensions> Jpeg(std::span<const uint8_t> d) {
  if (d.size() < 4 || d[0] != 0xFF || d[1] != 0xD8) return std::nullopt;
  size_t at = 2;
  while (at + 4 <= d.size()) {
    if (d[at] != 0xFF) return std::nullopt;
    const uint8_t marker = d[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
      at += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // end, or scan data before a frame
    const size_t length = BigEndian16(&d[at + 2]);
    if (length < 2) return std::nullopt;
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      if (length < 7 || at + 9 > d.size()) return std::nullopt;
      return TPictureDimensions{BigEndian16(&d[at + 7]), BigEndian16(&d[at + 5])};
    }
    at += 2 + length;
  }
  return std::nullopt;
}

// BITMAPFILEHEADER (14 bytes), then BITMAPCOREHEADER (12 bytes: u16 width and
// height) or a later info header (i32 width and height; a negative height is
// a top-down bitmap).
std::optional<TPictureDimensions> Bmp(std::span<const uint8_t> d) {
  if (d.size() < 26 || d[0] != 'B' || d[1] != 'M') return std::nullopt;
  const uint32_t headerSize = cells::GetU32(&d[14]);
  if (headerSize == 12) return TPictureDimensions{cells::GetU16(&d[18]), cells::GetU16(&d[20])};
  if (headerSize < 40 || d.size() < 26) return std::nullopt;
  const int32_t width = static_cast<int32_t>(cells::GetU32(&d[18]));
  const int32_t height = static_cast<int32_t>(cells::GetU32(&d[22]));
  return TPictureDimensions{width, std::llabs(int64_t{height})};
}

}  // namespace

std::optional<TPictureDimensions> ReadPictureDimensions(std::string_view format,
                                                        std::span<const uint8_t> data) {
  if (format == "png") return Png(data);
  if (format == "jpeg") return Jpeg(data);
  if (format == "bmp") return Bmp(data);
  return std::nullopt;
}

}  // namespace sheet
