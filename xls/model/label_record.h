// The text cells that carry their own string: LABEL (row, column, XF, then a
// string with a 2-byte count) and RSTRING (the same, then a run count u16 and
// 4-byte runs: first character, font index). Both are kept as read and
// written back unchanged; a cell given a new value becomes a LABELSST.
#pragma once

#include <string>

#include "xls/biff/base_record.h"
#include "xls/biff/rich_string.h"

namespace xls {

class TLabelRecord : public TBaseRowColRecord {
 public:
  using TBaseRowColRecord::TBaseRowColRecord;
  uint16_t XF() const;
  // The cell's text; a string beyond the record's data raises "Error reading record".
  std::u16string GetValue() const;

 protected:
  std::unique_ptr<TBaseRecord> DoCopyTo() const override;
};

class TRStringRecord : public TLabelRecord {
 public:
  using TLabelRecord::TLabelRecord;
  // The text and the runs that follow it.
  TRichString AsRichString() const;

 protected:
  std::unique_ptr<TBaseRecord> DoCopyTo() const override;
};

}  // namespace xls
