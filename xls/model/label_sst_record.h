// TLabelSSTRecord (LABELSST): a text cell whose text is an entry of the shared
// string table. On disk: row, column, XF index u16 at 4, SST index u32 at 6;
// in memory the record holds its entry's pool position instead of the index,
// and one reference to the entry for as long as it lives.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "xls/biff/rich_string.h"
#include "xls/model/cell_records.h"
#include "xls/model/sst.h"

namespace xls {

class TLabelSSTRecord : public TCellRecord {
 public:
  static constexpr uint16_t DataBytes = 10;
  using TCellRecord::TCellRecord;
  ~TLabelSSTRecord() override;

  // Takes the entry the record's SST index names (on load).
  void AttachToSST(TSST& table);

  std::u16string AsString() const;
  TCellVariant GetValue() const override { return AsString(); }
  TRichString AsRichString() const;

  // Writes the entry's index in the table as last saved.
  void SaveToStream(TRecordWriter& writer) const override;

 protected:
  std::unique_ptr<TBaseRecord> DoCopyTo() const override;

 private:
  TSST* table_ = nullptr;
  int64_t pSSTEntry = -1;
};

}  // namespace xls
