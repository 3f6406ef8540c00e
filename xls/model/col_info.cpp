/*
 * Keeps one TColInfo per column in a vector sorted by column. Each COLINFO record is spread over
 * its columns on load, using a binary search to find or insert each entry. On save, neighbouring
 * columns with equal width, XF and options are walked as runs, and both TotalSize and SaveToStream
 * use that one walk, so the predicted size always matches the bytes written.
 */
#include "xls/model/col_info.h"

#include <algorithm>
#include <utility>

#include "cells/workbook_facts.h"
#include "xls/biff/biff_errors.h"
#include "xls/biff/record_ids.h"
#include "xls/model/sheet_errors.h"

namespace xls {

namespace {

constexpr size_t ColInfoBytes = 12;

// Comparator for lower_bound: it orders entries by column against a bare column number.
bool ByColumn(const TColInfo& info, uint16_t column) {
  return info.Column < column;
}

}  // namespace

void TColInfoList::AddRecord(const TBaseRecord& colInfo) {
  const std::vector<uint8_t>& d = colInfo.Data;
  // Five u16 fields need 10 bytes; the reserved u16 after them is not read, so it is not required.
  if (d.size() < 10) RaiseRecordInvalid(colInfo.Id);
  const uint16_t first = cells::GetU16(d.data());
  // The last column is clamped to 255. A first column greater than the last adds nothing.
  const uint16_t last = std::min<uint16_t>(cells::GetU16(d.data() + 2), cells::XlsColumns - 1);
  for (uint32_t c = first; c <= last; ++c) {
    // A new entry is made with width 0, then all three fields are overwritten, so a later record
    // replaces an earlier one column by column.
    TColInfo& info = Ensure(static_cast<uint16_t>(c), 0);
    info.Width = cells::GetU16(d.data() + 4);
    info.XF = cells::GetU16(d.data() + 6);
    info.Options = cells::GetU16(d.data() + 8);
  }
}

const TColInfo* TColInfoList::Find(uint16_t column) const {
  auto it = std::lower_bound(items_.begin(), items_.end(), column, ByColumn);
  return it != items_.end() && it->Column == column ? &*it : nullptr;
}

TColInfo* TColInfoList::Find(uint16_t column) {
  return const_cast<TColInfo*>(std::as_const(*this).Find(column));
}

TColInfo& TColInfoList::Ensure(uint16_t column, uint16_t width) {
  auto it = std::lower_bound(items_.begin(), items_.end(), column, ByColumn);
  if (it == items_.end() || it->Column != column)
    it = items_.insert(it, TColInfo{column, width, 15, 0});
  return *it;
}

template <class F>
void TColInfoList::ForEachRun(F&& f) const {
  for (size_t i = 0; i < items_.size();) {
    const TColInfo& start = items_[i];
    size_t j = i + 1;
    // A run continues only while the columns are consecutive and match the first entry of the run.
    // For example, columns 1, 2 and 3, with 2 hidden, give three runs.
    while (j < items_.size() && items_[j].Column == items_[j - 1].Column + 1 &&
           items_[j].Width == start.Width && items_[j].XF == start.XF &&
           items_[j].Options == start.Options)
      ++j;
    f(start, items_[j - 1].Column);
    i = j;
  }
}

int64_t TColInfoList::TotalSize() const {
  int64_t size = 0;
  // Every run is one record: a 4-byte header plus 12 data bytes.
  ForEachRun([&](const TColInfo&, uint16_t) { size += 4 + ColInfoBytes; });
  return size;
}

void TColInfoList::SaveToStream(TRecordWriter& writer) const {
  ForEachRun([&](const TColInfo& info, uint16_t last) {
    uint8_t d[ColInfoBytes] = {};
    cells::SetU16(d, info.Column);
    cells::SetU16(d + 2, last);
    cells::SetU16(d + 4, info.Width);
    cells::SetU16(d + 6, info.XF);
    cells::SetU16(d + 8, info.Options);
    writer.WriteRecord(rid::ColInfo, d);
  });
}

}  // namespace xls
