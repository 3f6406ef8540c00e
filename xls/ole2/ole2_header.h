// The fixed values of the compound document format and the part of its
// 512-byte header the container keeps: the first 76 bytes (the DIFAT array that
// fills the rest is read and written on its own).
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "cells/coding.h"

namespace xls {

inline constexpr uint32_t FREESECT = 0xFFFFFFFF;    // unused sector
inline constexpr uint32_t ENDOFCHAIN = 0xFFFFFFFE;  // last sector of a chain
inline constexpr uint32_t FATSECT = 0xFFFFFFFD;     // sector holds FAT entries
inline constexpr uint32_t DIFSECT = 0xFFFFFFFC;     // sector holds DIFAT entries
inline constexpr int HeaderDifatSlots = 109;
inline constexpr size_t HeaderDifatOffset = 76;
inline constexpr size_t HeaderFullSize = 512;
inline constexpr uint8_t Ole2Signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

struct TOle2Header {
  // Offsets of the fields the container reads or rewrites.
  static constexpr size_t OfsSectorShift = 30;
  static constexpr size_t OfsMiniSectorShift = 32;
  static constexpr size_t OfsCsectFat = 44;
  static constexpr size_t OfsSectDirStart = 48;
  static constexpr size_t OfsMiniSectorCutoff = 56;
  static constexpr size_t OfsSectMiniFatStart = 60;
  static constexpr size_t OfsCsectMiniFat = 64;
  static constexpr size_t OfsSectDifStart = 68;
  static constexpr size_t OfsCsectDif = 72;

  std::array<uint8_t, HeaderDifatOffset> Bytes{};
  int64_t StartOfs = 0;  // where the document starts in its byte stream
  uint16_t uSectorShift = 9;
  uint32_t SectorSize = 512;
  uint16_t uMiniSectorShift = 6;
  uint32_t MiniSectorSize = 64;
  uint32_t ulMiniSectorCutoff = 4096;

  uint32_t Get32(size_t offset) const { return cells::GetU32(Bytes.data() + offset); }
  void Set32(size_t offset, uint32_t value) { cells::SetU32(Bytes.data() + offset, value); }

  // Fills the cached geometry from the header bytes.
  void LoadGeometry() {
    uSectorShift = cells::GetU16(Bytes.data() + OfsSectorShift);
    uMiniSectorShift = cells::GetU16(Bytes.data() + OfsMiniSectorShift);
    ulMiniSectorCutoff = Get32(OfsMiniSectorCutoff);
    SectorSize = uSectorShift < 32 ? 1u << uSectorShift : 0;
    MiniSectorSize = uMiniSectorShift < 32 ? 1u << uMiniSectorShift : 0;
  }
  // The header fills the first sector of a document with 4096-byte sectors
  // and the first 512 bytes of one with smaller sectors.
  uint32_t HeaderBytes() const { return SectorSize > HeaderFullSize ? SectorSize : HeaderFullSize; }
  int64_t SectorPos(uint32_t sector) const {
    return StartOfs + HeaderBytes() + static_cast<int64_t>(sector) * SectorSize;
  }
  uint32_t EntriesPerSector() const { return SectorSize / 4; }
};

}  // namespace xls
