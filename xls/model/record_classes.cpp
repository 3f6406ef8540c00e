#include "xls/model/record_classes.h"

#include "xls/biff/biff_errors.h"
#include "xls/biff/record_ids.h"
#include "xls/biff/record_reader.h"
#include "xls/model/bound_sheets.h"
#include "xls/model/formula_record.h"
#include "xls/model/label_record.h"
#include "xls/model/label_sst_record.h"
#include "xls/model/references.h"

namespace xls {

std::unique_ptr<TBaseRecord> CreateRecord(uint16_t id, std::vector<uint8_t> data) {
  switch (id) {
    case rid::LabelSst:
      return std::make_unique<TLabelSSTRecord>(id, std::move(data));
    case rid::Label:
      return std::make_unique<TLabelRecord>(id, std::move(data));
    case rid::RString:
      return std::make_unique<TRStringRecord>(id, std::move(data));
    case rid::Formula:
      // Its size depends on its cached result, read from the data: a short
      // one is refused wherever it stands, in a worksheet or not.
      if (data.size() < TCellRecord::MinDataSize(id)) RaiseRecordInvalid(id);
      return std::make_unique<TFormulaRecord>(id, std::move(data));
    case rid::HLink:
      return std::make_unique<THLinkRecord>(id, std::move(data));
    case rid::BoundSheet:
      return std::make_unique<TBoundSheetRecord>(id, std::move(data));
    case rid::SupBook:
      return std::make_unique<TSupBookRecord>(id, std::move(data));
    default:
      return CreateBaseRecord(id, std::move(data));
  }
}

}  // namespace xls
