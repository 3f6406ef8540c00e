// One 128-byte directory entry of a compound document: a stream, a storage or
// the root (whose stream is the mini stream).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace xls {

enum : uint8_t {
  STGTY_INVALID = 0,
  STGTY_STORAGE = 1,
  STGTY_STREAM = 2,
  STGTY_LOCKBYTES = 3,
  STGTY_PROPERTY = 4,
  STGTY_ROOT = 5,
};
enum : uint8_t { DECOLOR_RED = 0, DECOLOR_BLACK = 1 };

class TOle2Directory {
 public:
  static constexpr size_t EntrySize = 128;
  static constexpr size_t OfsNameLength = 64;
  static constexpr size_t OfsType = 66;
  static constexpr size_t OfsColour = 67;
  static constexpr size_t OfsLeft = 68;
  static constexpr size_t OfsRight = 72;
  static constexpr size_t OfsChild = 76;
  static constexpr size_t OfsStart = 116;
  static constexpr size_t OfsSize = 120;

  // Copies the entry at `entry` (128 bytes).
  explicit TOle2Directory(const uint8_t* entry);

  // The entry's name as stored at `entry`: the low byte of the length field
  // counts the bytes with the terminator; outside 2..64 the name is empty.
  static std::u16string Name(const uint8_t* entry);
  // Names compare without regard to case, code unit by code unit.
  static bool NamesEqual(std::u16string_view a, std::u16string_view b);

  std::u16string Name() const { return Name(Data.data()); }
  uint8_t Type() const { return Data[OfsType]; }
  uint32_t StartSector() const;
  void SetStartSector(uint32_t sector);
  // The entry's bytes with Size stored back into its 32-bit size field.
  const std::array<uint8_t, EntrySize>& Save();

  std::array<uint8_t, EntrySize> Data;
  int64_t Size = 0;
};

}  // namespace xls
