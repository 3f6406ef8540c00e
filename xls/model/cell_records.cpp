/*
 * Defines MinDataSize out of line: the fewest data bytes each cell record id needs, and 0 for an
 * id that is not one of the listed cell records.
 */
#include "xls/model/cell_records.h"

#include "xls/biff/record_ids.h"

namespace xls {

// For example, a NUMBER needs 14 bytes: row, column and XF, then the 8-byte double at offset 6.
size_t TCellRecord::MinDataSize(uint16_t id) {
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

}  // namespace xls
