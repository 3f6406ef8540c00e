/*
 * Converts picture-store blip records to picture file bytes and back. DecodeBlip finds the
 * record's kind by type, skips one or two UIDs, then either reads the metafile header and inflates
 * the stored metafile, or takes the bytes after the tag byte, putting a BMP file header in front
 * of a DIB. EncodeBlip reverses this: it derives the metafile header from the picture's own header
 * and deflates, or strips a .bmp file header, then writes the Escher header, the given UID and the
 * body. BlipUid hashes the picture bytes into a 16-byte UID.
 */
#include "xls/drawing/blip.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

#include "cells/coding.h"

namespace xls {

namespace {

constexpr size_t UidSize = 16;
constexpr size_t MetafileHeaderSize = 34;
constexpr uint8_t CompressionDeflate = 0x00;
constexpr uint8_t CompressionNone = 0xFE;
constexpr uint8_t BitmapTag = 0xFF;
constexpr size_t BmpFileHeaderSize = 14;
// Deflate cannot expand data by more than this factor.
constexpr size_t MaxInflateRatio = 1032;
constexpr uint32_t WmfPlaceableKey = 0x9AC6CDD7;
constexpr size_t WmfPlaceableSize = 22;
// 914400 EMUs per inch over 2540 hundredths of a millimetre per inch gives 360.
constexpr int32_t EmuPerInch = 914400;
constexpr int32_t EmuPer100thMm = 360;
// A PICT as Office stores it: without the 512-byte file header, starting with
// its size (2 bytes) and frame (top, left, bottom, right: big-endian int16 in
// 1/72 inch); a version 2 picture with an extended header gives its own
// resolution (16.16 fixed dots per inch) and source rectangle after that.
constexpr size_t PictFrameEnd = 10;
constexpr uint8_t PictExtendedHeader[] = {0x00, 0x11, 0x02, 0xFF, 0x0C, 0x00, 0xFF, 0xFE};
constexpr size_t PictExtendedEnd = 40;
// 914400 EMUs per inch over 72 points gives 12700.
constexpr int32_t EmuPerPoint = 12700;

struct TBlipKind {
  uint16_t Type;
  uint16_t Inst;  // with one UID; the instance with two UIDs is Inst | 1
  TBlipType BlipType;
  bool Metafile;
};

// Two rows have the type Jpeg: decoding accepts both record types, but KindOfType returns the
// first, so encoding always writes that one.
constexpr TBlipKind Kinds[] = {
    {0xF01A, 0x3D4, TBlipType::Emf, true},   {0xF01B, 0x216, TBlipType::Wmf, true},
    {0xF01C, 0x542, TBlipType::Pict, true},  {0xF01D, 0x46A, TBlipType::Jpeg, false},
    {0xF02A, 0x6E2, TBlipType::Jpeg, false}, {0xF01E, 0x6E0, TBlipType::Png, false},
    {0xF01F, 0x7A8, TBlipType::Dib, false},  {0xF029, 0x6E4, TBlipType::Other, false},
};

const TBlipKind* KindOfRecord(uint16_t type) {
  for (const TBlipKind& kind : Kinds)
    if (kind.Type == type) return &kind;
  return nullptr;
}

const TBlipKind* KindOfType(TBlipType type) {
  for (const TBlipKind& kind : Kinds)
    if (kind.BlipType == type) return &kind;
  return nullptr;
}

// Inflates a zlib (or raw deflate) stream into at most size bytes.
std::optional<std::vector<uint8_t>> Inflate(std::span<const uint8_t> in, size_t size) {
  // zlib's input and output counts are uInt, so anything larger is refused.
  if (in.size() > UINT_MAX || size > UINT_MAX) return std::nullopt;
  // Tries a zlib header first, then raw deflate, each with a fresh output buffer.
  for (int windowBits : {15, -15}) {
    std::vector<uint8_t> out(size);
    z_stream z{};
    if (inflateInit2(&z, windowBits) != Z_OK) return std::nullopt;
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&z, Z_FINISH);
    const size_t produced = out.size() - z.avail_out;
    inflateEnd(&z);
    // A full output buffer is also accepted, so a stream longer than the declared size is cut at
    // that size; a declared size of 0 only succeeds if the stream ends.
    if (result == Z_STREAM_END || (result == Z_BUF_ERROR && produced == size && size > 0)) {
      out.resize(produced);
      return out;
    }
  }
  return std::nullopt;
}

// A DIB behind the 14-byte BITMAPFILEHEADER a .bmp file starts with; the
// pixel offset counts the info header, the bit masks and the colour table.
std::optional<std::vector<uint8_t>> DibToBmp(std::span<const uint8_t> dib) {
  if (dib.size() < 12) return std::nullopt;
  const uint32_t headerSize = cells::GetU32(dib.data());
  if (headerSize < 12 || headerSize > dib.size()) return std::nullopt;
  uint64_t tableSize = 0;
  if (headerSize == 12) {  // BITMAPCOREHEADER: 3-byte colour entries
    const uint16_t bits = cells::GetU16(dib.data() + 10);
    // A core header has 3-byte entries, 2^bits of them: 8 bits gives 768 bytes; above 8 bits there
    // is no table.
    if (bits <= 8) tableSize = 3ull << bits;
  } else {
    // Offset 32 (the used-colour count) must lie inside the header.
    if (headerSize < 36) return std::nullopt;
    const uint16_t bits = cells::GetU16(dib.data() + 14);
    const uint32_t compression = cells::GetU32(dib.data() + 16);
    const uint32_t used = cells::GetU32(dib.data() + 32);
    // Example: 8 bits with a used count of 0 gives 1024 bytes; a used count of 16 gives 64.
    if (used != 0)
      tableSize = 4ull * used;
    else if (bits <= 8)
      tableSize = 4ull << bits;
    // Only a 40-byte header is followed by separate masks: three of 4 bytes for compression 3,
    // four for compression 6.
    if (headerSize == 40 && (compression == 3 || compression == 6))  // BI_BITFIELDS
      tableSize += compression == 3 ? 12 : 16;
  }
  // Example: a 40-byte header with a 1024-byte table puts the pixels at 14 + 40 + 1024 = 1078.
  const uint64_t pixelOffset = BmpFileHeaderSize + headerSize + tableSize;
  const uint64_t fileSize = BmpFileHeaderSize + dib.size();
  if (pixelOffset > fileSize) return std::nullopt;
  std::vector<uint8_t> bmp(BmpFileHeaderSize);
  bmp[0] = 'B';
  bmp[1] = 'M';
  // File size at offset 2 and pixel offset at 10; the reserved bytes between them stay zero.
  cells::SetU32(&bmp[2], static_cast<uint32_t>(fileSize));
  cells::SetU32(&bmp[10], static_cast<uint32_t>(pixelOffset));
  bmp.insert(bmp.end(), dib.begin(), dib.end());
  return bmp;
}

// A zlib stream of data, as Office stores metafiles.
std::vector<uint8_t> Deflate(std::span<const uint8_t> data) {
  // compressBound is the worst case, so one call fits; on failure the empty result tells
  // EncodeBlip to give up.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::vector<uint8_t> out(size);
  if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()),
                Z_BEST_COMPRESSION) != Z_OK)
    return {};
  out.resize(size);
  return out;
}

int16_t GetBigI16(const uint8_t* p) {
  // PICT fields are big-endian, unlike the rest of the record.
  return static_cast<int16_t>(p[0] << 8 | p[1]);
}

// The metafile header (deflated size and data filled in by the caller): the
// bounds (a RECT) and the size in EMUs of an EMF (from its EMR_HEADER), a
// WMF (from its placeable header, which Office does not store: it is dropped
// from data) or a PICT (from its frame, at its own resolution where it gives
// one).
std::array<uint8_t, MetafileHeaderSize> MetafileHeader(TBlipType type,
                                                       std::span<const uint8_t>& data) {
  // Zero-initialised, so fields that no case sets stay 0, such as the saved size at 28 that the
  // caller fills in.
  std::array<uint8_t, MetafileHeaderSize> header{};
  int32_t bounds[4] = {};
  int64_t width = 0, height = 0;
  // EMF bounds are at 8 to 23 and its frame, in hundredths of a millimetre, at 24 to 39; a frame
  // 2540 wide gives 2540 × 360 = 914400 EMUs.
  if (type == TBlipType::Emf && data.size() >= 40 && cells::GetU32(data.data()) == 1) {
    for (int i = 0; i < 4; ++i)
      bounds[i] = static_cast<int32_t>(cells::GetU32(data.data() + 8 + 4 * i));
    const auto frame = [&](int i) {
      return static_cast<int32_t>(cells::GetU32(data.data() + 24 + 4 * i));
    };
    width = (static_cast<int64_t>(frame(2)) - frame(0)) * EmuPer100thMm;
    height = (static_cast<int64_t>(frame(3)) - frame(1)) * EmuPer100thMm;
  } else if (type == TBlipType::Wmf && data.size() >= WmfPlaceableSize &&
             cells::GetU32(data.data()) == WmfPlaceableKey) {
    for (int i = 0; i < 4; ++i)
      bounds[i] = static_cast<int16_t>(cells::GetU16(data.data() + 6 + 2 * i));
    // Units per inch is at least 1, so a zero never divides; 1440 units over 1440 per inch gives
    // 914400 EMUs.
    const uint16_t inch = std::max<uint16_t>(cells::GetU16(data.data() + 14), 1);
    width = (static_cast<int64_t>(bounds[2]) - bounds[0]) * EmuPerInch / inch;
    height = (static_cast<int64_t>(bounds[3]) - bounds[1]) * EmuPerInch / inch;
    // Narrowing the caller's span means the stored size and the deflated data both leave out the
    // placeable header.
    data = data.subspan(WmfPlaceableSize);
  } else if (type == TBlipType::Pict && data.size() >= PictFrameEnd) {
    // The frame comes after the 2-byte size as top, left, bottom, right; bounds are stored left,
    // top, right, bottom.
    const uint8_t* frame = data.data() + 2;
    bounds[0] = GetBigI16(frame + 2);
    bounds[1] = GetBigI16(frame);
    bounds[2] = GetBigI16(frame + 6);
    bounds[3] = GetBigI16(frame + 4);
    width = (static_cast<int64_t>(bounds[2]) - bounds[0]) * EmuPerPoint;
    height = (static_cast<int64_t>(bounds[3]) - bounds[1]) * EmuPerPoint;
    if (data.size() >= PictExtendedEnd &&
        std::equal(std::begin(PictExtendedHeader), std::end(PictExtendedHeader),
                   data.data() + PictFrameEnd)) {
      const uint8_t* extended = data.data() + PictFrameEnd + sizeof PictExtendedHeader;
      const int64_t hDpi = GetBigI16(extended + 2), vDpi = GetBigI16(extended + 6);
      const uint8_t* source = extended + 10;
      // When both resolutions are positive, the source rectangle at that resolution replaces the
      // frame's size.
      if (hDpi > 0 && vDpi > 0) {
        width = (GetBigI16(source + 6) - GetBigI16(source + 2)) * int64_t{EmuPerInch} / hDpi;
        height = (GetBigI16(source + 4) - GetBigI16(source)) * int64_t{EmuPerInch} / vDpi;
      }
    }
  }
  // The first field is the size of the data still to be deflated.
  cells::SetU32(header.data(), static_cast<uint32_t>(data.size()));
  for (int i = 0; i < 4; ++i)
    cells::SetU32(header.data() + 4 + 4 * i, static_cast<uint32_t>(bounds[i]));
  // Clamping turns an inverted rectangle into 0 and keeps large sizes in a signed 32-bit range.
  cells::SetU32(header.data() + 20,
                static_cast<uint32_t>(std::clamp<int64_t>(width, 0, INT32_MAX)));
  cells::SetU32(header.data() + 24,
                static_cast<uint32_t>(std::clamp<int64_t>(height, 0, INT32_MAX)));
  header[32] = CompressionDeflate;
  header[33] = CompressionNone;  // filter: none
  return header;
}

}  // namespace

std::optional<TBlip> DecodeBlip(const TEscherRecord& record, size_t maxBytes) {
  const TBlipKind* kind = KindOfRecord(record.Type);
  if (!kind) return std::nullopt;
  // The low bit of the instance means a second UID comes before the header.
  const size_t uids = (record.Inst & 1) ? 2 : 1;
  std::span<const uint8_t> body = record.Body;
  TBlip blip{kind->BlipType, {}};
  if (kind->Metafile) {
    const size_t headerSize = uids * UidSize + MetafileHeaderSize;
    if (body.size() < headerSize) return std::nullopt;
    const uint8_t* header = body.data() + uids * UidSize;
    const size_t size = cells::GetU32(header);
    // Offsets 0, 28 and 32 follow MetafileHeader's layout; the saved size is cut to what the body
    // holds, so a cut-short record still gives what is there.
    const size_t saved = std::min<size_t>(cells::GetU32(header + 28), body.size() - headerSize);
    std::span<const uint8_t> stored = body.subspan(headerSize, saved);
    if (header[32] == CompressionDeflate) {
      std::optional<std::vector<uint8_t>> inflated;
      // Inflation is tried only when the declared size is within maxBytes and at most
      // MaxInflateRatio times the stored size; 1032000 bytes, for example, needs at least 1000
      // stored.
      if (size <= maxBytes && size / MaxInflateRatio <= stored.size())
        inflated = Inflate(stored, size);
      if (inflated) {
        blip.Data = std::move(*inflated);
        return blip;
      }
      // Stored bytes that fail to inflate are kept, typed Other; a metafile that is not deflated
      // keeps its type.
      blip.Type = TBlipType::Other;
    }
    if (stored.size() > maxBytes) return std::nullopt;
    blip.Data.assign(stored.begin(), stored.end());
    return blip;
  }
  // One or two UIDs and the tag byte; the tag's value is not checked.
  const size_t headerSize = uids * UidSize + 1;
  if (body.size() < headerSize) return std::nullopt;
  std::span<const uint8_t> picture = body.subspan(headerSize);
  // The 14 bytes a DIB gains are counted for every bitmap type.
  if (picture.size() + BmpFileHeaderSize > maxBytes) return std::nullopt;
  if (kind->BlipType == TBlipType::Dib) {
    std::optional<std::vector<uint8_t>> bmp = DibToBmp(picture);
    if (!bmp) return std::nullopt;
    blip.Data = std::move(*bmp);
  } else {
    blip.Data.assign(picture.begin(), picture.end());
  }
  return blip;
}

uint8_t BlipStoreType(TBlipType type) {
  switch (type) {
    case TBlipType::Emf:
      return 2;
    case TBlipType::Wmf:
      return 3;
    case TBlipType::Pict:
      return 4;
    case TBlipType::Jpeg:
      return 5;
    case TBlipType::Png:
      return 6;
    case TBlipType::Dib:
      return 7;
    case TBlipType::Other:
      return 0;
  }
  // A value outside the enum gives 0, like Other.
  return 0;
}

std::array<uint8_t, 16> BlipUid(std::span<const uint8_t> data) {
  using u128 = unsigned __int128;
  // The offset basis and the prime are built from high and low 64-bit halves.
  const u128 prime = (static_cast<u128>(0x0000000001000000ull) << 64) | 0x000000000000013Bull;
  u128 hash = (static_cast<u128>(0x6C62272E07BB0142ull) << 64) | 0x62B821756295C58Dull;
  // Each byte is XORed in and then multiplied, wrapping modulo 2^128.
  for (uint8_t byte : data) {
    hash ^= byte;
    hash *= prime;
  }
  std::array<uint8_t, 16> uid;
  // The low 64 bits are stored first.
  cells::SetU64(uid.data(), static_cast<uint64_t>(hash));
  cells::SetU64(uid.data() + 8, static_cast<uint64_t>(hash >> 64));
  return uid;
}

std::vector<uint8_t> EncodeBlip(TBlipType type, std::span<const uint8_t> data,
                                const std::array<uint8_t, 16>& uid) {
  const TBlipKind* kind = KindOfType(type);
  if (!kind || type == TBlipType::Other) return {};
  std::vector<uint8_t> out;
  if (kind->Metafile) {
    // Runs before deflating, because it may shorten data by the WMF placeable header.
    auto header = MetafileHeader(type, data);
    const std::vector<uint8_t> deflated = Deflate(data);
    if (deflated.empty()) return {};
    // The saved size is known only after deflating.
    cells::SetU32(header.data() + 28, static_cast<uint32_t>(deflated.size()));
    // The length counts one UID, the 34-byte header and the deflated bytes, since encoding always
    // writes a single UID with the one-UID instance.
    AppendEscherHeader(out, 0, kind->Inst, kind->Type,
                       static_cast<uint32_t>(UidSize + MetafileHeaderSize + deflated.size()));
    out.insert(out.end(), uid.begin(), uid.end());
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), deflated.begin(), deflated.end());
    return out;
  }
  // A .bmp file loses its file header; a DIB given without one is stored as it is.
  if (type == TBlipType::Dib && data.size() >= BmpFileHeaderSize && data[0] == 'B' &&
      data[1] == 'M')
    data = data.subspan(BmpFileHeaderSize);
  AppendEscherHeader(out, 0, kind->Inst, kind->Type,
                     static_cast<uint32_t>(UidSize + 1 + data.size()));
  out.insert(out.end(), uid.begin(), uid.end());
  out.push_back(BitmapTag);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

}  // namespace xls
