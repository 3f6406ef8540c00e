// TSST: the workbook's shared string table. Every string lives once in one
// growing byte pool as an entry: a prefix with its reference count and the
// places the last save gave it, then the string in record form with a 2-byte
// count. Cells hold the pool position of their entry, which never changes;
// the list of entries is reordered and compacted for saving without touching
// the cells.
//
// Saved order: by the string's record-form size, then by its record-form
// bytes. Two strings are the same string only when all those bytes are equal
// (runs and far-east data included).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/hash_index.h"
#include "core/large_allocator.h"
#include "xls/biff/base_record.h"
#include "xls/biff/excel_string.h"
#include "xls/biff/record_cursor.h"
#include "xls/biff/record_writer.h"
#include "xls/biff/rich_string.h"

namespace xls {

class TSST {
 public:
  TSST() = default;
  TSST(const TSST&) = delete;
  TSST& operator=(const TSST&) = delete;

  void Clear();
  // Reads the strings of an SST record and its CONTINUE chain in file order,
  // from the record or from a cursor at the start of its data (the record
  // read where it lies in the stream). The list stays in file order until a
  // save needs the saved order.
  void Load(const TBaseRecord& sstRecord) { Load(TRecordCursor(sstRecord)); }
  void Load(TRecordCursor cursor);
  // The entry of the string at file index `index` of the last Load (valid
  // until FixRefs); an index beyond the table refuses the file.
  int64_t EntryAt(uint32_t index) const;
  // EntryAt with one reference more, for the cells of a load. Until EndLoad
  // the references are counted beside the file's list instead of in the
  // entries, so that loading a cell never has to visit its string.
  int64_t RefAt(uint32_t index) {
    if (index >= loadRefs_.size()) return AddRefAt(index);
    ++loadRefs_[index];
    return list_[index];
  }
  // Adds the references RefAt counted to their entries (RefCount sees them
  // before; Release and FixRefs end the load themselves).
  // REQUIRES: the loaded entries still lie in the list in file order, which
  // is their order in the pool (nothing has sorted the list since Load).
  void EndLoad();

  // Adds one reference to the entry of text (with runs), making one if the
  // table has no equal string, and returns its entry position.
  int64_t AddString(std::u16string_view text, std::span<const TRTFRun> runs = {});
  void AddRef(int64_t entry);
  // Releasing never removes an entry; FixRefs drops unreferenced ones.
  void Release(int64_t entry);
  uint32_t RefCount(int64_t entry) const;
  std::u16string GetText(int64_t entry) const;
  // Appends the entry's text (without its runs) to out.
  void AppendText(int64_t entry, std::u16string& out) const;
  // Starts fetching the entry into the cache, for a reader about to use it.
  void Prefetch(int64_t entry) const { __builtin_prefetch(Prefix(entry) + PrefixSize); }
  TRichString GetRichString(int64_t entry) const;
  // The reading the entry's phonetic guide gives its text; empty without one.
  std::u16string Reading(int64_t entry) const;
  // The entry's index in the last written (or sized) table.
  uint32_t SavedIndex(int64_t entry) const;
  // The entry's record-form string (2-byte count).
  std::span<const uint8_t> EntryBytes(int64_t entry) const;
  // Entries in the list (unreferenced ones count until FixRefs).
  size_t Count() const { return list_.size(); }

  // Drops unreferenced entries, puts the list in saved order and numbers the
  // entries; called before sizes are computed for a save.
  void FixRefs();
  // Bytes of the SST, its CONTINUE records and the EXTSST that SaveToStream writes.
  int64_t TotalSize() const;
  // Writes SST (split over CONTINUE records) and the rebuilt EXTSST.
  void SaveToStream(TRecordWriter& writer);

 private:
  // The order of the de-duplication index: entries and candidate strings
  // by their record-form bytes.
  struct TEntryOrder {
    const TSST* Sst;
    std::span<const uint8_t> Bytes(int64_t entry) const { return Sst->EntryBytes(entry); }
    static bool Less(std::span<const uint8_t> a, std::span<const uint8_t> b);
    bool Less(int64_t a, int64_t b) const { return Less(Bytes(a), Bytes(b)); }
    bool Less(std::span<const uint8_t> key, int64_t b) const { return Less(key, Bytes(b)); }
    bool Less(int64_t a, std::span<const uint8_t> key) const { return Less(Bytes(a), key); }
    bool Equal(std::span<const uint8_t> key, int64_t entry) const;
  };
  // Writes the SST records, or with writer null only counts their bytes.
  int64_t WriteSST(TRecordWriter* writer);
  void WriteExtSST(TRecordWriter& writer) const;
  // RefAt after the load has ended.
  int64_t AddRefAt(uint32_t index);
  // Puts the list in saved order.
  void Sort();
  void BuildIndex();
  // The bytes of an entry before its string.
  static constexpr size_t PrefixSize = 14;
  uint8_t* Prefix(int64_t entry) { return pool_.data() + entry; }
  const uint8_t* Prefix(int64_t entry) const { return pool_.data() + entry; }

  TLargeBytes pool_;
  // Entry positions; saved order once sorted.
  std::vector<int64_t, core::TLargeAllocator<int64_t>> list_;
  // References per file index, from Load until EndLoad.
  std::vector<uint32_t, core::TScratchAllocator<uint32_t>> loadRefs_;
  bool sorted_ = true;
  // One entry for each distinct string, for de-duplication (see
  // core/hash_index.h). It is built on the first AddString, as loading and
  // saving need none, and let go by FixRefs. Its probes land anywhere in it,
  // so a large one lies on huge pages: fewer first-touch faults while it
  // fills and fewer TLB misses per lookup.
  using TIndex = core::THashIndex<int64_t, TEntryOrder,
                                  core::TLargeAllocator<std::pair<int64_t, uint64_t>>>;
  std::unique_ptr<TIndex> index_;
};

}  // namespace xls
