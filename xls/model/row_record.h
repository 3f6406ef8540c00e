// TRowRecord: the 16 data bytes of a ROW record, held by value in the cell
// store: row u16 at 0, first used column u16 at 2, last used column + 1 u16
// at 4, height u16 at 6 (twips), u16 at 8 (set to 0 on load), u16 at 10,
// options at 12 (byte 12: bits 0-2 outline level, bit 5 hidden, bit 6 height
// set by hand, bit 7 the row has its own format; byte 13 bit 0 always 1), the
// row's XF in the low 12 bits of u16 at 14.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "cells/coding.h"

namespace xls {

class TRowRecord {
 public:
  static constexpr uint16_t DataBytes = 16;
  static constexpr uint16_t DefaultXF = 15;

  // The first 16 bytes of a ROW record's data (the caller checks the size).
  explicit TRowRecord(std::span<const uint8_t> data) {
    std::copy(data.begin(), data.begin() + DataBytes, Data.begin());
  }
  // Height 255, byte 13 = 1, XF 15, everything else 0.
  static TRowRecord Standard(uint16_t row) {
    TRowRecord record;
    cells::SetU16(record.Data.data(), row);
    cells::SetU16(record.Data.data() + 6, 255);
    record.Data[13] = 1;
    cells::SetU16(record.Data.data() + 14, DefaultXF);
    return record;
  }

  uint16_t Row() const { return cells::GetU16(Data.data()); }
  uint16_t FirstColumn() const { return cells::GetU16(Data.data() + 2); }
  uint16_t LastColumnPlusOne() const { return cells::GetU16(Data.data() + 4); }
  void SetColumns(uint16_t first, uint16_t lastPlusOne) {
    cells::SetU16(Data.data() + 2, first);
    cells::SetU16(Data.data() + 4, lastPlusOne);
  }
  uint16_t Height() const { return cells::GetU16(Data.data() + 6); }
  // Sets the height and marks it as set by hand.
  void SetHeight(uint16_t twips) {
    cells::SetU16(Data.data() + 6, twips);
    Data[12] |= 0x40;
  }
  bool Hidden() const { return Data[12] & 0x20; }
  bool HasFormat() const { return Data[12] & 0x80; }
  // The row's XF when it has its own format, else 15.
  uint16_t RowFormat() const {
    return HasFormat() ? cells::GetU16(Data.data() + 14) & 0x0FFF : DefaultXF;
  }
  // A row that says more than "a row with cells": its options are not the standard ones.
  bool IsModified() const { return Data[12] != 0 || Data[13] != 1; }

  std::array<uint8_t, DataBytes> Data{};

 private:
  TRowRecord() = default;
};

}  // namespace xls
