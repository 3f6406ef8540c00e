/*
 * Makes the section object for a sheet's BOF type and gives every section its selected flag and
 * code name by looking records up through FindRecord. TRawSheet loads records up to the EOF that
 * closes its own BOF, counting nested BOF/EOF pairs so embedded chart sections stay inside it,
 * skips dropped records and ties LABELSST records to the shared strings. FixTotalSize and
 * SaveToStream need both BOF and EOF present, so they only work after a load.
 */
#include "xls/model/sheet.h"

#include "xls/biff/biff_errors.h"
#include "xls/biff/excel_string.h"
#include "xls/biff/record_cursor.h"
#include "xls/biff/record_ids.h"
#include "xls/model/label_sst_record.h"
#include "xls/model/worksheet.h"

namespace xls {

namespace {

constexpr uint16_t Window2Selected = 0x0200;

}  // namespace

std::unique_ptr<TSheet> CreateSheetSection(uint16_t bofType) {
  switch (bofType) {
    case BofWorksheet:
      return std::make_unique<TWorkSheet>();
    case BofChart:
    // Any type other than a worksheet, the globals type included, is kept as raw records.
    default:
      return std::make_unique<TRawSheet>();
  }
}

void TSheet::CheckLoaded() const {
  // Both are checked because FixTotalSize and SaveToStream dereference Bof and Eof
  // unconditionally.
  if (!Bof || !Eof) RaiseSectionNotLoaded();
}

bool TSheet::Selected() const {
  const TBaseRecord* window2 = FindRecord(rid::Window2);
  // A WINDOW2 shorter than the 2-byte options word reads as unselected rather than being read past
  // its end.
  return window2 && window2->DataSize() >= 2 &&
         (cells::GetU16(window2->Data.data()) & Window2Selected);
}

void TSheet::SetSelected(bool selected) {
  TBaseRecord* window2 = FindRecord(rid::Window2);
  // With no usable WINDOW2 the call does nothing, so the flag cannot be set on such a sheet.
  if (!window2 || window2->DataSize() < 2) return;
  uint16_t flags = cells::GetU16(window2->Data.data());
  flags = selected ? flags | Window2Selected : flags & ~Window2Selected;
  cells::SetU16(window2->Data.data(), flags);
}

std::u16string TSheet::CodeName() const {
  const TBaseRecord* record = FindRecord(rid::CodeName);
  if (!record) return {};
  TRecordCursor cursor(*record);
  // The name is read from the record start as a string with a 2-byte character count.
  return TExcelString(2, cursor).GetValue();
}

void TRawSheet::LoadFromStream(TRecordReader& reader, TRecordHeader& header,
                               std::unique_ptr<TBaseRecord> bof, TSST& sst) {
  // Clearing first lets a second load replace, not extend, the previous contents.
  records_.Clear();
  Eof.reset();
  Bof = std::move(bof);
  // Charts embedded in the sheet are sections of their own inside it: their
  // BOF and EOF are kept as records of this one.
  int depth = 0;
  for (;;) {
    std::unique_ptr<TBaseRecord> record = reader.LoadRecord(header);
    const uint16_t id = record->Id;
    // Only an EOF at depth 0 closes the section: for BOF(chart) … EOF EOF, the first EOF takes
    // depth from 1 to 0 and is kept as a record, and the second ends the load.
    if (id == rid::Eof && depth == 0) {
      Eof = std::move(record);
      return;
    }
    if (id == rid::Bof) ++depth;
    if (id == rid::Eof) --depth;
    // Depth is updated before the drop test, so a dropped BOF or EOF still keeps the nesting count
    // right.
    if (rid::IsDropped(id)) continue;
    // The cast relies on the reader building a TLabelSSTRecord for every LABELSST id.
    if (id == rid::LabelSst) static_cast<TLabelSSTRecord&>(*record).AttachToSST(sst);
    records_.Add(std::move(record));
  }
}

int64_t TRawSheet::FixTotalSize(bool) {
  CheckLoaded();
  // This sum must equal the bytes SaveToStream writes, since the workbook uses it as the exact
  // size.
  return Bof->TotalSize() + records_.TotalSize() + Eof->TotalSize();
}

void TRawSheet::SaveToStream(TRecordWriter& writer) const {
  CheckLoaded();
  Bof->SaveToStream(writer);
  records_.SaveToStream(writer);
  Eof->SaveToStream(writer);
}

TBaseRecord* TRawSheet::FindRecord(uint16_t id) const {
  // Records of embedded charts are not the sheet's own.
  int depth = 0;
  for (size_t i = 0; i < records_.Count(); ++i) {
    TBaseRecord* record = records_[i];
    // The depth is raised before the id test, so an embedded chart's BOF and its records are never
    // matched.
    if (record->Id == rid::Bof) ++depth;
    if (record->Id == rid::Eof) --depth;
    if (depth == 0 && record->Id == id) return record;
  }
  return nullptr;
}

void TRawSheet::SetCodeName(std::u16string_view name) {
  std::vector<uint8_t> data;
  EncodeRecordString(2, false, name, {}, data);
  const TBaseRecord* old = FindRecord(rid::CodeName);
  // The old record is found by pointer, so only the top-level CODENAME returned by FindRecord is
  // removed.
  for (size_t i = 0; old && i < records_.Count(); ++i) {
    if (records_[i] == old) {
      records_.Delete(i);
      break;
    }
  }
  // The new CODENAME goes at the end of the records, not where the old one stood.
  records_.Add(std::make_unique<TBaseRecord>(rid::CodeName, std::move(data)));
}

}  // namespace xls
