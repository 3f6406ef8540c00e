/*
 * Decodes the text of LABEL and RSTRING cells from their data on each call, starting at offset 6,
 * past the row, column and XF. Copies take the data and the CONTINUE records.
 */
#include "xls/model/label_record.h"

#include "xls/biff/excel_string.h"
#include "xls/biff/record_cursor.h"

namespace xls {

std::u16string TLabelRecord::AsString() const {
  TRecordCursor cursor(*this, 6);
  return TExcelString(2, cursor).GetValue();
}

std::unique_ptr<TBaseRecord> TLabelRecord::DoCopyTo() const {
  auto copy = std::make_unique<TLabelRecord>(Id, Data);
  CopyContinueTo(*copy);
  return copy;
}

TRichString TRStringRecord::AsRichString() const {
  TRecordCursor cursor(*this, 6);
  TRichString rich{TExcelString(2, cursor).GetValue(), {}};
  // The run count comes right after the string, where TExcelString leaves the cursor.
  const uint16_t runs = cursor.ReadU16();
  for (uint16_t i = 0; i < runs; ++i) {
    const uint16_t first = cursor.ReadU16();
    rich.RTFRuns.push_back({first, cursor.ReadU16()});
  }
  return rich;
}

std::unique_ptr<TBaseRecord> TRStringRecord::DoCopyTo() const {
  auto copy = std::make_unique<TRStringRecord>(Id, Data);
  CopyContinueTo(*copy);
  return copy;
}

}  // namespace xls
