// The cell records: every one starts with row u16, column u16 and the XF index
// u16 at 4. TCellRecord is their base; BLANK, NUMBER, RK and BOOLERR are here,
// the text cells and FORMULA beside them. MULRK and MULBLANK exist only on
// disk: they are expanded into RK and BLANK cells on load and rebuilt on save.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "xls/biff/base_record.h"
#include "xls/model/cell_value.h"

namespace xls {

class TCellRecord : public TBaseRowColRecord {
 public:
  using TBaseRowColRecord::TBaseRowColRecord;
  uint16_t XF() const { return GetU16(Data.data() + 4); }
  void SetXF(uint16_t xf) { SetU16(Data.data() + 4, xf); }
  // The value as the layers above see it (a formula's cached result).
  virtual TCellVariant GetValue() const = 0;

  // The fewest data bytes a cell record of this id needs, so that its reads
  // stay inside the data; 0 for an id that is not a cell record.
  static size_t MinDataSize(uint16_t id);

 protected:
  template <class T>
  std::unique_ptr<TBaseRecord> CopyAs() const {
    auto copy = std::make_unique<T>(Id, Data);
    CopyContinueTo(*copy);
    return copy;
  }
  // A record of the given size filled with zeros but for row, column and XF.
  static std::vector<uint8_t> CellData(size_t size, uint16_t row, uint16_t column, uint16_t xf);
};

class TBlankRecord : public TCellRecord {
 public:
  static constexpr uint16_t DataBytes = 6;
  using TCellRecord::TCellRecord;
  static std::unique_ptr<TBlankRecord> CreateFromData(uint16_t row, uint16_t column, uint16_t xf);
  TCellVariant GetValue() const override { return {}; }

 protected:
  std::unique_ptr<TBaseRecord> DoCopyTo() const override { return CopyAs<TBlankRecord>(); }
};

class TNumberRecord : public TCellRecord {
 public:
  static constexpr uint16_t DataBytes = 14;
  using TCellRecord::TCellRecord;
  static std::unique_ptr<TNumberRecord> CreateFromData(uint16_t row, uint16_t column, uint16_t xf);
  double Number() const { return GetDouble(Data.data() + 6); }
  void SetNumber(double value) { SetDouble(Data.data() + 6, value); }
  TCellVariant GetValue() const override { return Number(); }

 protected:
  std::unique_ptr<TBaseRecord> DoCopyTo() const override { return CopyAs<TNumberRecord>(); }
};

class TRKRecord : public TCellRecord {
 public:
  static constexpr uint16_t DataBytes = 10;
  using TCellRecord::TCellRecord;
  static std::unique_ptr<TRKRecord> CreateFromData(uint16_t row, uint16_t column, uint16_t xf);
  uint32_t RK() const { return GetU32(Data.data() + 6); }
  void SetRK(uint32_t rk) { SetU32(Data.data() + 6, rk); }
  TCellVariant GetValue() const override;

 protected:
  std::unique_ptr<TBaseRecord> DoCopyTo() const override { return CopyAs<TRKRecord>(); }
};

// BOOLERR: value u8 at 6, is-error u8 at 7. An error code outside the seven
// reads as "#NULL!".
class TBoolErrRecord : public TCellRecord {
 public:
  static constexpr uint16_t DataBytes = 8;
  using TCellRecord::TCellRecord;
  static std::unique_ptr<TBoolErrRecord> CreateFromData(uint16_t row, uint16_t column, uint16_t xf);
  bool IsError() const { return Data[7] != 0; }
  TCellVariant GetValue() const override;
  void SetBoolean(bool value);
  // Raises "Invalid cell error code: "%s"" for a text that is no error text.
  void SetError(std::u16string_view text);

 protected:
  std::unique_ptr<TBaseRecord> DoCopyTo() const override { return CopyAs<TBoolErrRecord>(); }
};

// The single RK (MULRK) or BLANK (MULBLANK) cells a multi-cell record holds:
// row, first column, then per column its XF (and RK value), then the last
// column. A count that does not match the size, or a last column beyond 255,
// refuses the file.
std::vector<std::unique_ptr<TCellRecord>> ExpandMultipleCells(const TBaseRecord& record);

}  // namespace xls
