// TCellRecord: the base of the cell records the cell store keeps whole
// (FORMULA, LABEL, RSTRING): row u16, column u16, then the XF index u16 at 4.
// The plain cells (BLANK, NUMBER, RK, BOOLERR, LABELSST, and MULRK and
// MULBLANK on disk) are held by the cell store itself.
#pragma once

#include <cstdint>

#include "xls/biff/base_record.h"
#include "xls/biff/record_ids.h"
#include "xls/model/cell_value.h"

namespace xls {

class TCellRecord : public TBaseRowColRecord {
 public:
  using TBaseRowColRecord::TBaseRowColRecord;
  uint16_t XF() const { return cells::GetU16(Data.data() + 4); }
  void SetXF(uint16_t xf) { cells::SetU16(Data.data() + 4, xf); }
  // The value as the layers above see it (a formula's cached result).
  virtual TCellVariant GetValue() const = 0;

  // The fewest data bytes a cell record of this id needs, so that its reads
  // stay inside the data; 0 for an id that is not a cell record.
  static constexpr size_t MinDataSize(uint16_t id) {
    switch (id) {
      case rid::Blank:
        return 6;
      case rid::BoolErr:
        return 8;
      case rid::Rk:
      case rid::LabelSst:
        return 10;
      case rid::Number:
        return 14;
      case rid::Label:
      case rid::RString:
        return 9;  // row, column, XF, count and option byte
      case rid::Formula:
        return 22;
      default:
        return 0;
    }
  }
};

}  // namespace xls
