// The text cells that carry their own string: LABEL (row, column, XF, then a
// string with a 2-byte count) and RSTRING (the same, then a run count u16 and
// 4-byte runs: first character, font index). Both are kept as read and
// written back unchanged; a cell given a new value becomes a LABELSST.
#pragma once

#include <string>

#include "xls/biff/rich_string.h"
#include "xls/model/cell_records.h"

namespace xls {

class TLabelRecord : public TCellRecord {
 public:
  using TCellRecord::TCellRecord;
  // The cell's text; a string beyond the record's data raises "Error reading record".
  std::u16string AsString() const;
  TCellVariant GetValue() const override { return AsString(); }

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
