// Blip records: the picture data of the drawing group's picture store. A
// bitmap blip (JPEG, PNG, DIB, TIFF) is one or two 16-byte UIDs and a tag
// byte before the file's bytes; a metafile blip (EMF, WMF, PICT) is one or two
// UIDs and a 34-byte metafile header before the metafile, usually deflated.
// The second UID is there when the instance's low bit is set.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "xls/drawing/escher_record.h"

namespace xls {

enum class TBlipType { Emf, Wmf, Pict, Jpeg, Png, Dib, Other };

struct TBlip {
  TBlipType Type = TBlipType::Other;
  std::vector<uint8_t> Data;
};

// The picture a blip record holds, as a file a decoder reads: metafiles
// inflated, a DIB behind a BITMAPFILEHEADER (a .bmp file). A metafile that
// does not inflate is given as Other with its stored bytes. Nothing when the
// record is no blip, is cut short, or its picture would exceed maxBytes.
std::optional<TBlip> DecodeBlip(const TEscherRecord& record, size_t maxBytes);

// The store type an FBSE gives its blip (btWin32 / btMacOS).
uint8_t BlipStoreType(TBlipType type);

// A stable 16-byte UID of picture bytes: their FNV-1a 128-bit hash.
std::array<uint8_t, 16> BlipUid(std::span<const uint8_t> data);

// The whole blip record (header included) for picture bytes of a type:
// JPEG, PNG and DIB (a .bmp file's 14-byte file header is dropped) as bitmap
// blips, EMF, WMF and PICT deflated. Other is refused (empty).
std::vector<uint8_t> EncodeBlip(TBlipType type, std::span<const uint8_t> data,
                                const std::array<uint8_t, 16>& uid);

}  // namespace xls
