#include "xls/model/sst.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "xls/biff/biff_errors.h"
#include "xls/biff/excel_string.h"
#include "xls/biff/record_cursor.h"
#include "xls/biff/record_ids.h"
#include "xls/coding.h"

namespace xls {

namespace {

// Entry prefix: reference count u32, stream position in the last written SST
// u32 (for EXTSST), offset from the start of its SST or CONTINUE record,
// header included u16 (for EXTSST), index in the last written SST u32.
constexpr size_t OfsRefs = 0;
constexpr size_t OfsStreamPos = 4;
constexpr size_t OfsRecordOffset = 8;
constexpr size_t OfsIndex = 10;
constexpr size_t PrefixSize = 14;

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

}  // namespace

TSST::TSST() : unique_(0, THash{this}, TEqual{this}) {}

size_t TSST::THash::operator()(int64_t entry) const {
  std::span<const uint8_t> bytes = Table->EntryBytes(entry);
  return std::hash<std::string_view>()(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool TSST::TEqual::operator()(int64_t a, int64_t b) const {
  std::span<const uint8_t> x = Table->EntryBytes(a), y = Table->EntryBytes(b);
  return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size()) == 0;
}

void TSST::Clear() {
  unique_.clear();
  indexed_ = false;
  list_.clear();
  pool_.clear();
  sorted_ = true;
}

std::span<const uint8_t> TSST::EntryBytes(int64_t entry) const {
  const uint8_t* form = Prefix(entry) + PrefixSize;
  return {form, FormSize(form)};
}

int64_t TSST::AppendEntry(std::span<const uint8_t> form) {
  const int64_t entry = static_cast<int64_t>(pool_.size());
  pool_.resize(pool_.size() + PrefixSize);
  pool_.insert(pool_.end(), form.begin(), form.end());
  return entry;
}

void TSST::Load(const TBaseRecord& sstRecord) {
  Clear();
  TRecordCursor cursor(sstRecord);
  cursor.Skip(4);  // the total of references is recomputed on save
  const uint32_t count = cursor.ReadU32();
  // Every string takes at least 3 bytes, so a count the data cannot hold
  // ends in "Error reading record" before it costs memory or time.
  for (uint32_t i = 0; i < count; ++i) {
    const int64_t entry = static_cast<int64_t>(pool_.size());
    pool_.resize(pool_.size() + PrefixSize);
    ReadRecordString(cursor, 2, pool_);
    list_.push_back(entry);
  }
  sorted_ = false;
}

int64_t TSST::EntryAt(uint32_t index) const {
  if (index >= list_.size()) RaiseRecordsInvalid();
  return list_[index];
}

bool TSST::Before(int64_t a, int64_t b) const {
  std::span<const uint8_t> x = EntryBytes(a), y = EntryBytes(b);
  if (x.size() != y.size()) return x.size() < y.size();
  return std::memcmp(x.data(), y.data(), x.size()) < 0;
}

void TSST::Sort() {
  if (sorted_) return;
  std::stable_sort(list_.begin(), list_.end(),
                   [this](int64_t a, int64_t b) { return Before(a, b); });
  sorted_ = true;
}

void TSST::BuildIndex() {
  if (indexed_) return;
  unique_.reserve(list_.size());
  for (int64_t entry : list_) unique_.insert(entry);
  indexed_ = true;
}

int64_t TSST::AddString(std::u16string_view text, std::span<const TRTFRun> runs) {
  BuildIndex();
  // The candidate is built at the end of the pool and given back when the
  // table already holds the string.
  const size_t mark = pool_.size();
  pool_.resize(mark + PrefixSize);
  EncodeRecordString(2, false, text, runs, pool_);
  const int64_t candidate = static_cast<int64_t>(mark);
  auto [it, inserted] = unique_.insert(candidate);
  if (!inserted) {
    pool_.resize(mark);
    AddRef(*it);
    return *it;
  }
  list_.push_back(candidate);
  sorted_ = false;
  AddRef(candidate);
  return candidate;
}

void TSST::AddRef(int64_t entry) {
  SetU32(Prefix(entry) + OfsRefs, RefCount(entry) + 1);
}

void TSST::Release(int64_t entry) {
  const uint32_t refs = RefCount(entry);
  if (refs > 0) SetU32(Prefix(entry) + OfsRefs, refs - 1);
}

uint32_t TSST::RefCount(int64_t entry) const {
  return GetU32(Prefix(entry) + OfsRefs);
}

std::u16string TSST::GetText(int64_t entry) const {
  const uint8_t* form = Prefix(entry) + PrefixSize;
  return DecodeText(form, TStringLayout::Of(form, 2));
}

TRichString TSST::GetRichString(int64_t entry) const {
  const uint8_t* form = Prefix(entry) + PrefixSize;
  const TStringLayout layout = TStringLayout::Of(form, 2);
  return {DecodeText(form, layout), DecodeRuns(form, layout)};
}

uint32_t TSST::SavedIndex(int64_t entry) const {
  return GetU32(Prefix(entry) + OfsIndex);
}

void TSST::FixRefs() {
  std::erase_if(list_, [this](int64_t entry) {
    if (RefCount(entry) > 0) return false;
    // The entry stays in the pool; it is no longer found for new strings.
    if (!indexed_) return true;
    auto it = unique_.find(entry);
    if (it != unique_.end() && *it == entry) unique_.erase(it);
    return true;
  });
  Sort();
  for (size_t i = 0; i < list_.size(); ++i)
    SetU32(Prefix(list_[i]) + OfsIndex, static_cast<uint32_t>(i));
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
    SetU16(buffer, id);
    SetU16(buffer + 2, static_cast<uint16_t>(used - 4));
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
  SetU32(buffer + 4, totalRefs);
  SetU32(buffer + 8, static_cast<uint32_t>(list_.size()));
  used = 12;

  for (int64_t entry : list_) {
    const uint8_t* form = Prefix(entry) + PrefixSize;
    const TStringLayout layout = TStringLayout::Of(form, 2);
    if (free() < MinFreeForString) finishRecord();
    if (writer) {
      SetU32(Prefix(entry) + OfsStreamPos, static_cast<uint32_t>(base + written + used));
      SetU16(Prefix(entry) + OfsRecordOffset, static_cast<uint16_t>(used));
    }
    // Count, flags, run count and far-east size never straddle a record.
    const size_t flagsAt = used + 2;
    std::memcpy(buffer + used, form, layout.CharsOffset);
    used += layout.CharsOffset;

    // Characters, one chunk per record; a chunk after the first starts its
    // CONTINUE record with its own option byte.
    const uint8_t* chars = form + layout.CharsOffset;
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
        const uint16_t last = GetU16(chars + 2 * (done + fitWide - 1));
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
  SetU16(data.data(), bucketSize);
  uint8_t* p = data.data() + 2;
  for (size_t i = 0; i < strings; i += bucketSize, p += 8) {
    SetU32(p, GetU32(Prefix(list_[i]) + OfsStreamPos));
    SetU16(p + 4, GetU16(Prefix(list_[i]) + OfsRecordOffset));
    SetU16(p + 6, 0);
  }
  writer.WriteRecord(rid::ExtSst, data);
}

}  // namespace xls
