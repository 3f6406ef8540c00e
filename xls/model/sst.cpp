#include "xls/model/sst.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <string_view>

#include "cells/coding.h"
#include "core/keyed_hash.h"
#include "core/run_both.h"
#include "xls/biff/biff_errors.h"
#include "xls/biff/excel_string.h"
#include "xls/biff/record_cursor.h"
#include "xls/biff/record_ids.h"

namespace xls {

namespace {

// Entry prefix: reference count u32, stream position in the last written SST
// u32 (for EXTSST), offset from the start of its SST or CONTINUE record,
// header included u16 (for EXTSST), index in the last written SST u32.
constexpr size_t OfsRefs = 0;
constexpr size_t OfsStreamPos = 4;
constexpr size_t OfsRecordOffset = 8;
constexpr size_t OfsIndex = 10;

constexpr size_t RecordBufferSize = 8228;  // header and at most 8224 data bytes
constexpr size_t MinFreeForString = 32;

size_t FormSize(const uint8_t* form) {
  return TStringLayout::Of(form, 2).TotalSize();
}

uint16_t ExtSstBucketSize(size_t strings) {
  return static_cast<uint16_t>(std::max<size_t>(8, strings / 128 + 1));
}
size_t ExtSstBuckets(size_t strings) {
  return strings == 0 ? 0 : (strings - 1) / ExtSstBucketSize(strings) + 1;
}

// A hash of a string's record form, keyed per process so that no file can
// aim its strings at one slot of the index.
uint64_t HashBytes(std::span<const uint8_t> bytes) {
  return core::HashBytesKeyed(bytes.data(), bytes.size());
}

// Up to 8 bytes of a record form from `from` on as one big-endian number
// (zeros after its end), so that comparing two numbers compares those bytes
// as unsigned bytes.
uint64_t BigEndianBytes(const uint8_t* form, size_t size, size_t from, size_t count) {
  if (count == 8 && from + 8 <= size) {
    uint64_t word;
    std::memcpy(&word, form + from, 8);
    return __builtin_bswap64(word);
  }
  uint64_t key = 0;
  for (size_t i = from; i < from + count; ++i) key = key << 8 | (i < size ? form[i] : 0);
  return key;
}

}  // namespace

void TSST::Clear() {
  loadRefs_.clear();
  index_.reset();
  list_.clear();
  pool_.clear();
  sorted_ = true;
}

std::span<const uint8_t> TSST::EntryBytes(int64_t entry) const {
  const uint8_t* form = Prefix(entry) + PrefixSize;
  return {form, FormSize(form)};
}

void TSST::Load(TRecordCursor cursor) {
  Clear();
  const size_t dataBytes = cursor.LeftInChain();
  cursor.Skip(4);  // the total of references is recomputed on save
  const uint32_t count = cursor.ReadU32();
  // Every string takes at least 3 bytes, so a count the data cannot hold
  // ends in "Error reading record" before it costs memory or time; the
  // reservation trusts the count only as far as the data can hold it.
  const size_t likely = std::min<size_t>(count, dataBytes / 3);
  pool_.reserve(likely * PrefixSize + dataBytes);
  list_.reserve(likely);
  // A table this engine saved is in saved order already; checking each
  // string against the one before, while both are in the cache, spares
  // the save a sort.
  bool inOrder = true;
  size_t previousSize = 0;
  auto checkOrder = [&](int64_t entry) {
    if (!inOrder) return;
    const uint8_t* form = Prefix(entry) + PrefixSize;
    const size_t size = FormSize(form);
    if (!list_.empty())
      inOrder =
          previousSize < size ||
          (previousSize == size && std::memcmp(Prefix(list_.back()) + PrefixSize, form, size) <= 0);
    previousSize = size;
  };
  for (uint32_t i = 0; i < count; ++i) {
    const int64_t entry = static_cast<int64_t>(pool_.size());
    // A string that lies whole in the current record is its own record form.
    const size_t left = cursor.LeftInRecord();
    if (left >= 3) {
      const uint8_t* p = cursor.Current();
      const uint8_t flags = p[2];
      const size_t headSize =
          3 + (flags & string_flags::Rich ? 2 : 0) + (flags & string_flags::FarEast ? 4 : 0);
      if (headSize <= left) {
        const size_t size = TStringLayout::Of(p, 2).TotalSize();
        if (size <= left) {
          pool_.resize(pool_.size() + PrefixSize + size);  // a prefix of zeros
          std::memcpy(Prefix(entry) + PrefixSize, p, size);
          cursor.Skip(size);
          checkOrder(entry);
          list_.push_back(entry);
          continue;
        }
      }
    }
    pool_.resize(pool_.size() + PrefixSize);
    ReadRecordString(cursor, 2, pool_);
    checkOrder(entry);
    list_.push_back(entry);
  }
  sorted_ = inOrder;
  loadRefs_.assign(list_.size(), 0);
}

int64_t TSST::AddRefAt(uint32_t index) {
  const int64_t entry = EntryAt(index);
  AddRef(entry);
  return entry;
}

void TSST::EndLoad() {
  if (loadRefs_.empty()) return;
  assert(
      std::is_sorted(list_.begin(), list_.begin() + static_cast<std::ptrdiff_t>(loadRefs_.size())));
  // The list is still in file order here, and so is the pool: one pass.
  for (size_t i = 0; i < loadRefs_.size(); ++i)
    if (loadRefs_[i] > 0)
      cells::SetU32(Prefix(list_[i]) + OfsRefs,
                    cells::GetU32(Prefix(list_[i]) + OfsRefs) + loadRefs_[i]);
  decltype(loadRefs_)().swap(loadRefs_);
}

int64_t TSST::EntryAt(uint32_t index) const {
  if (index >= list_.size()) RaiseRecordsInvalid();
  return list_[index];
}

void TSST::Sort() {
  assert(loadRefs_.empty());  // the load's references are counted by file index
  if (sorted_) return;
  // The size and the first 20 bytes, as three numbers, decide nearly every
  // comparison without touching the pool: a form starts with 3 bytes of
  // header, and a column's strings often share their first words. Equal
  // strings (a file may hold one twice) keep their list order, which is
  // their pool order.
  constexpr size_t KeyBytes = 20;
  struct TKey {
    // The size (at most 2^32 - 1) and bytes 0-3; bytes 4-11; bytes 12-19.
    uint64_t Key[3];
    int64_t Entry;
  };
  std::vector<TKey, core::TLargeAllocator<TKey>> keys(list_.size());
  for (size_t i = 0; i < list_.size(); ++i) {
    const uint8_t* form = Prefix(list_[i]) + PrefixSize;
    const size_t size = FormSize(form);
    const uint64_t sizeKey = std::min<size_t>(size, UINT32_MAX);
    keys[i] = {{sizeKey << 32 | BigEndianBytes(form, size, 0, 4), BigEndianBytes(form, size, 4, 8),
                BigEndianBytes(form, size, 12, 8)},
               list_[i]};
  }
  auto less = [this](const TKey& a, const TKey& b) {
    for (int w = 0; w < 3; ++w)
      if (a.Key[w] != b.Key[w]) return a.Key[w] < b.Key[w];
    const uint8_t* formA = Prefix(a.Entry) + PrefixSize;
    const uint8_t* formB = Prefix(b.Entry) + PrefixSize;
    const size_t size = FormSize(formA), sizeB = FormSize(formB);
    if (size != sizeB) return size < sizeB;  // sizes of 2^32 bytes or more
    if (size > KeyBytes) {
      const int order = std::memcmp(formA + KeyBytes, formB + KeyBytes, size - KeyBytes);
      if (order != 0) return order < 0;
    }
    return a.Entry < b.Entry;
  };
  // Each half sorted on a core of its own, then merged straight into the list.
  const auto middle = keys.begin() + static_cast<std::ptrdiff_t>(keys.size() / 2);
  core::RunBoth(
      keys.size() >= core::ParallelItems, [&] { std::sort(keys.begin(), middle, less); },
      [&] { std::sort(middle, keys.end(), less); });
  auto a = keys.begin(), b = middle;
  for (int64_t& entry : list_)
    entry = b == keys.end() || (a != middle && !less(*b, *a)) ? (a++)->Entry : (b++)->Entry;
  sorted_ = true;
}

bool TSST::TEntryOrder::Less(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  if (a.size() != b.size()) return a.size() < b.size();
  return std::memcmp(a.data(), b.data(), a.size()) < 0;
}

bool TSST::TEntryOrder::Equal(std::span<const uint8_t> key, int64_t entry) const {
  const std::span<const uint8_t> bytes = Sst->EntryBytes(entry);
  return key.size() == bytes.size() && std::memcmp(key.data(), bytes.data(), key.size()) == 0;
}

void TSST::BuildIndex() {
  if (index_) return;
  index_ = std::make_unique<TIndex>(TEntryOrder{this});
  index_->Reserve(list_.size());
  for (int64_t entry : list_) {
    // A string the file holds twice is found as its first entry.
    const std::span<const uint8_t> bytes = EntryBytes(entry);
    const uint64_t hash = HashBytes(bytes);
    if (!index_->Find(hash, bytes)) index_->Insert(hash, entry);
  }
}

int64_t TSST::AddString(std::u16string_view text, std::span<const TRTFRun> runs) {
  BuildIndex();
  // The candidate is built at the end of the pool and given back when the
  // table already holds the string.
  const size_t mark = pool_.size();
  pool_.resize(mark + PrefixSize);
  EncodeRecordString(2, false, text, runs, pool_);
  const std::span<const uint8_t> bytes(pool_.data() + mark + PrefixSize,
                                       pool_.size() - mark - PrefixSize);
  const uint64_t hash = HashBytes(bytes);
  if (const int64_t* existing = index_->Find(hash, bytes)) {
    const int64_t entry = *existing;
    pool_.resize(mark);
    AddRef(entry);
    return entry;
  }
  const int64_t candidate = static_cast<int64_t>(mark);
  index_->Insert(hash, candidate);
  list_.push_back(candidate);
  sorted_ = false;
  AddRef(candidate);
  return candidate;
}

void TSST::AddRef(int64_t entry) {
  cells::SetU32(Prefix(entry) + OfsRefs, cells::GetU32(Prefix(entry) + OfsRefs) + 1);
}

void TSST::Release(int64_t entry) {
  EndLoad();
  const uint32_t refs = RefCount(entry);
  if (refs > 0) cells::SetU32(Prefix(entry) + OfsRefs, refs - 1);
}

uint32_t TSST::RefCount(int64_t entry) const {
  uint32_t refs = cells::GetU32(Prefix(entry) + OfsRefs);
  if (!loadRefs_.empty()) {
    // Loaded entries lie in the list in pool order until EndLoad.
    assert(loadRefs_.size() <= list_.size());
    const auto loaded = list_.begin() + static_cast<std::ptrdiff_t>(loadRefs_.size());
    const auto at = std::lower_bound(list_.begin(), loaded, entry);
    if (at != loaded && *at == entry) refs += loadRefs_[at - list_.begin()];
  }
  return refs;
}

void TSST::AppendText(int64_t entry, std::u16string& out) const {
  const uint8_t* form = Prefix(entry) + PrefixSize;
  const TStringLayout layout = TStringLayout::Of(form, 2);
  const size_t at = out.size();
  out.resize(at + layout.StrLen);
  char16_t* dest = out.data() + at;
  const uint8_t* p = form + layout.CharsOffset;
  if (!layout.Wide())
    std::copy(p, p + layout.StrLen, dest);
  else if constexpr (std::endian::native == std::endian::little)
    std::memcpy(dest, p, 2 * static_cast<size_t>(layout.StrLen));
  else
    for (uint32_t i = 0; i < layout.StrLen; ++i)
      dest[i] = static_cast<char16_t>(cells::GetU16(p + 2 * i));
}

std::u16string TSST::GetText(int64_t entry) const {
  std::u16string text;
  AppendText(entry, text);
  return text;
}

TRichString TSST::GetRichString(int64_t entry) const {
  const uint8_t* form = Prefix(entry) + PrefixSize;
  return {GetText(entry), DecodeRuns(form, TStringLayout::Of(form, 2))};
}

std::u16string TSST::Reading(int64_t entry) const {
  const uint8_t* form = Prefix(entry) + PrefixSize;
  const TStringLayout layout = TStringLayout::Of(form, 2);
  if (!(layout.OptionFlags & string_flags::FarEast)) return {};
  return DecodePhoneticReading(form, layout, GetText(entry));
}

uint32_t TSST::SavedIndex(int64_t entry) const {
  return cells::GetU32(Prefix(entry) + OfsIndex);
}

void TSST::FixRefs() {
  EndLoad();
  std::erase_if(list_, [this](int64_t entry) { return RefCount(entry) == 0; });
  // Dropped entries stay in the pool but must no longer be found for new
  // strings. The index goes with them and is rebuilt by the next AddString
  // (a save seldom has one after it), so a save holds no index in memory.
  index_.reset();
  Sort();
  for (size_t i = 0; i < list_.size(); ++i)
    cells::SetU32(Prefix(list_[i]) + OfsIndex, static_cast<uint32_t>(i));
}

int64_t TSST::TotalSize() const {
  // The dry run writes nothing and changes no entry.
  return const_cast<TSST*>(this)->WriteSST(nullptr) + 6 + 8 * ExtSstBuckets(list_.size());
}

void TSST::SaveToStream(TRecordWriter& writer) {
  WriteSST(&writer);
  WriteExtSST(writer);
}

int64_t TSST::WriteSST(TRecordWriter* writer) {
  uint8_t buffer[RecordBufferSize];
  size_t used = 0;
  int64_t written = 0;
  const int64_t base = writer ? writer->Position() : 0;
  uint16_t id = rid::Sst;
  auto finishRecord = [&] {
    cells::SetU16(buffer, id);
    cells::SetU16(buffer + 2, static_cast<uint16_t>(used - 4));
    if (writer) writer->Write(buffer, used);
    written += static_cast<int64_t>(used);
    used = 4;
    id = rid::Continue;
  };
  auto free = [&] { return RecordBufferSize - used; };

  uint32_t totalRefs = 0;
  for (int64_t entry : list_) {
    if (writer && RefCount(entry) == 0) RaiseInternal("Refs should be >0");
    totalRefs += RefCount(entry);
  }
  used = 4;
  cells::SetU32(buffer + 4, totalRefs);
  cells::SetU32(buffer + 8, static_cast<uint32_t>(list_.size()));
  used = 12;

  for (int64_t entry : list_) {
    const uint8_t* form = Prefix(entry) + PrefixSize;
    const TStringLayout layout = TStringLayout::Of(form, 2);
    if (free() < MinFreeForString) finishRecord();
    if (writer) {
      cells::SetU32(Prefix(entry) + OfsStreamPos, static_cast<uint32_t>(base + written + used));
      cells::SetU16(Prefix(entry) + OfsRecordOffset, static_cast<uint16_t>(used));
    }
    // A string that fits whole goes as it stands, unless it is a 16-bit one
    // that may be written compressed (its first character fits 8 bits):
    // the general path below decides that.
    const uint8_t* chars = form + layout.CharsOffset;
    const size_t total = layout.TotalSize();
    if (total <= free() && (!layout.Wide() || (layout.StrLen > 0 && chars[1] != 0))) {
      if (writer) std::memcpy(buffer + used, form, total);
      used += total;
      continue;
    }
    // Count, flags, run count and far-east size never straddle a record.
    const size_t flagsAt = used + 2;
    std::memcpy(buffer + used, form, layout.CharsOffset);
    used += layout.CharsOffset;

    // Characters, one chunk per record; a chunk after the first starts its
    // CONTINUE record with its own option byte.
    size_t optionAt = flagsAt;
    uint32_t done = 0;
    while (done < layout.StrLen) {
      if (done > 0) {
        finishRecord();
        optionAt = used;
        buffer[used++] = 0;
      }
      const size_t f = free();
      const uint32_t remaining = layout.StrLen - done;
      if (!layout.Wide()) {
        const uint32_t n = static_cast<uint32_t>(std::min<size_t>(remaining, f));
        std::memcpy(buffer + used, chars + done, n);
        used += n;
        buffer[optionAt] &= ~string_flags::Wide;
        done += n;
        continue;
      }
      uint32_t fitWide = static_cast<uint32_t>(std::min<size_t>(remaining, f / 2));
      // A surrogate pair is never split over two records: readers such as
      // xlrd decode each record's characters on their own.
      if (fitWide < remaining && fitWide > 1) {
        const uint16_t last = cells::GetU16(chars + 2 * (done + fitWide - 1));
        if (last >= 0xD800 && last <= 0xDBFF) --fitWide;
      }
      const uint32_t limit = static_cast<uint32_t>(std::min<size_t>(remaining, f));
      uint32_t narrowRun = 0;
      while (narrowRun < limit && chars[2 * (done + narrowRun) + 1] == 0) ++narrowRun;
      if (narrowRun >= fitWide) {
        for (uint32_t i = 0; i < narrowRun; ++i) buffer[used++] = chars[2 * (done + i)];
        buffer[optionAt] &= ~string_flags::Wide;
        done += narrowRun;
      } else {
        std::memcpy(buffer + used, chars + 2 * done, 2 * fitWide);
        used += 2 * fitWide;
        buffer[optionAt] |= string_flags::Wide;
        done += fitWide;
      }
    }

    // Runs, then far-east data, in pieces of whole 4-byte units.
    const uint8_t* tail = form + layout.RunsOffset();
    size_t left = 4 * static_cast<size_t>(layout.RunCount) + layout.FarEastSize;
    while (left > 0) {
      size_t piece = left <= free() ? left : free() & ~size_t{3};
      if (piece == 0) {
        finishRecord();
        continue;
      }
      std::memcpy(buffer + used, tail, piece);
      used += piece;
      tail += piece;
      left -= piece;
    }
  }
  finishRecord();
  return written;
}

void TSST::WriteExtSST(TRecordWriter& writer) const {
  const size_t strings = list_.size();
  const uint16_t bucketSize = ExtSstBucketSize(strings);
  std::vector<uint8_t> data(2 + 8 * ExtSstBuckets(strings));
  cells::SetU16(data.data(), bucketSize);
  uint8_t* p = data.data() + 2;
  for (size_t i = 0; i < strings; i += bucketSize, p += 8) {
    cells::SetU32(p, cells::GetU32(Prefix(list_[i]) + OfsStreamPos));
    cells::SetU16(p + 4, cells::GetU16(Prefix(list_[i]) + OfsRecordOffset));
    cells::SetU16(p + 6, 0);
  }
  writer.WriteRecord(rid::ExtSst, data);
}

}  // namespace xls
