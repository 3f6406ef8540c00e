// TFormatRecordList: the workbook's FORMAT records (format id u16 at 0, the
// code at 2 as a string with a 2-byte count) in file order, with the lookup
// of a format id's code: its FORMAT record, else the built-in code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "xls/biff/record_list.h"

namespace xls {

class TFormatRecordList : public TBaseRecordList {
 public:
  // The code of a format id: its FORMAT record, else the built-in code of
  // ids 0-49, else the empty text.
  std::u16string GetFormat(uint16_t formatId) const;
  // The id of a code: a FORMAT record with exactly that code, else the first
  // built-in id with it ("" gives 0), else a new FORMAT record with id
  // max(164, highest id + 1).
  uint16_t AddFormat(std::u16string_view code);

 private:
  struct TEntry {
    uint16_t Id;
    std::u16string Code;
  };
  // The records decoded and sorted by id; rebuilt when records were added.
  const std::vector<TEntry>& Entries() const;

  mutable std::vector<TEntry> entries_;
  mutable size_t decoded_ = 0;  // the record count entries_ was built from
};

}  // namespace xls
