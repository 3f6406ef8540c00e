// TCellRecord: the base of the cell records the cell store keeps whole
// (FORMULA, LABEL, RSTRING): row u16, column u16, then the XF index u16 at 4.
// The plain cells (BLANK, NUMBER, RK, BOOLERR, LABELSST, and MULRK and
// MULBLANK on disk) are held by the cell store itself.
#pragma once

#include <cstdint>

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
};

}  // namespace xls
