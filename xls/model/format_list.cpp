/*
 * Stores custom number formats as FORMAT records (id u16, then a string with a 2-byte count).
 * Decoded entries are cached and sorted by id, so lookups can use a binary search and fall back to
 * the built-in table. AddFormat reuses a matching custom or portable built-in code before
 * appending a record with a new id.
 */
#include "xls/model/format_list.h"

#include <algorithm>

#include "cells/numfmt/builtin_formats.h"
#include "xls/biff/biff_errors.h"
#include "xls/biff/excel_string.h"
#include "xls/biff/record_cursor.h"
#include "xls/biff/record_ids.h"

namespace xls {

namespace {

constexpr uint16_t FirstCustomId = 164;

}  // namespace

const std::vector<TFormatRecordList::TEntry>& TFormatRecordList::Entries() const {
  // The cache is reused only while its size and the count it was built from both equal the current
  // record count. Any change in count rebuilds it.
  if (decoded_ == Count() && entries_.size() == Count()) return entries_;
  entries_.clear();
  for (size_t i = 0; i < Count(); ++i) {
    const TBaseRecord& record = *(*this)[i];
    // Every record needs at least the 2-byte id before its string.
    if (record.DataSize() < 2) RaiseRecordInvalid(record.Id);
    TRecordCursor cursor(record, 2);
    std::vector<uint8_t> form;
    ReadRecordString(cursor, 2, form);
    entries_.push_back({cells::GetU16(record.Data.data()),
                        DecodeText(form.data(), TStringLayout::Of(form.data(), 2))});
  }
  // The first record of an id wins, as a search from the front would find it.
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const TEntry& a, const TEntry& b) { return a.Id < b.Id; });
  decoded_ = Count();
  return entries_;
}

std::u16string TFormatRecordList::GetFormat(uint16_t formatId) const {
  const std::vector<TEntry>& entries = Entries();
  auto it = std::lower_bound(entries.begin(), entries.end(), formatId,
                             [](const TEntry& e, uint16_t id) { return e.Id < id; });
  if (it != entries.end() && it->Id == formatId) return it->Code;
  return cells::BuiltinFormat(formatId);
}

uint16_t TFormatRecordList::AddFormat(std::u16string_view code) {
  const std::vector<TEntry>& entries = Entries();
  for (const TEntry& e : entries)
    if (e.Code == code) return e.Id;
  // Only built-in formats marked portable are reused. A code matching any other built-in gets a
  // custom id instead.
  for (int id = 0; id < cells::BuiltinFormatCount; ++id)
    if (cells::IsPortableBuiltinFormat(id) && cells::BuiltinFormat(id) == code)
      return static_cast<uint16_t>(id);
  // The new id is at least 164 and one above the highest in use: with ids 5 and 170 present it is
  // 171, and with none it is 164.
  const uint16_t id = static_cast<uint16_t>(
      std::max<int>(FirstCustomId, entries.empty() ? 0 : entries.back().Id + 1));
  std::vector<uint8_t> data(2);
  cells::SetU16(data.data(), id);
  // The code is appended after the id with a 2-byte count; the Add call grows the count, so the
  // next lookup rebuilds the cache.
  EncodeRecordString(2, false, code, {}, data);
  Add(std::make_unique<TBaseRecord>(rid::Format, std::move(data)));
  return id;
}

}  // namespace xls
