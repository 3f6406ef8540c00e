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
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "xls/biff/base_record.h"
#include "xls/biff/record_writer.h"
#include "xls/biff/rich_string.h"

namespace xls {

class TSST {
 public:
  TSST();
  TSST(const TSST&) = delete;
  TSST& operator=(const TSST&) = delete;

  void Clear();
  // Reads the strings of an SST record and its CONTINUE chain in file order.
  void Load(const TBaseRecord& sstRecord);
  // The entry of the string at file index `index` of the last Load (valid
  // until Sort); an index beyond the table refuses the file.
  int64_t EntryAt(uint32_t index) const;
  // Called when the workbook is loaded: puts the list in saved order.
  void Sort();

  // Adds one reference to the entry of text (with runs), making one if the
  // table has no equal string, and returns its entry position.
  int64_t AddString(std::u16string_view text, std::span<const TRTFRun> runs = {});
  void AddRef(int64_t entry);
  // Releasing never removes an entry; FixRefs drops unreferenced ones.
  void Release(int64_t entry);
  uint32_t RefCount(int64_t entry) const;
  std::u16string GetText(int64_t entry) const;
  TRichString GetRichString(int64_t entry) const;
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
  struct THash {
    const TSST* Table;
    size_t operator()(int64_t entry) const;
  };
  struct TEqual {
    const TSST* Table;
    bool operator()(int64_t a, int64_t b) const;
  };
  // Writes the SST records, or with writer null only counts their bytes.
  int64_t WriteSST(TRecordWriter* writer);
  void WriteExtSST(TRecordWriter& writer) const;
  bool Before(int64_t a, int64_t b) const;
  void BuildIndex();
  uint8_t* Prefix(int64_t entry) { return pool_.data() + entry; }
  const uint8_t* Prefix(int64_t entry) const { return pool_.data() + entry; }
  // Starts a new entry at the end of the pool from a string in record form.
  int64_t AppendEntry(std::span<const uint8_t> form);

  std::vector<uint8_t> pool_;
  std::vector<int64_t> list_;  // entry positions; saved order once sorted
  bool sorted_ = true;
  // One entry for each distinct string, for de-duplication; built on the
  // first AddString, as loading and saving need none.
  std::unordered_set<int64_t, THash, TEqual> unique_;
  bool indexed_ = false;
};

}  // namespace xls
