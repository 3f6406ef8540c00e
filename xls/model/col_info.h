// Column descriptions: COLINFO records (first column u16, last column u16,
// width u16 in 1/256 of a character, XF u16, options u16 — bit 0 hidden, bits
// 8-10 outline level — and a reserved u16) are expanded on load into one
// TColInfo per column and packed again into runs on save.
#pragma once

#include <cstdint>
#include <vector>

#include "xls/biff/base_record.h"
#include "xls/biff/record_writer.h"

namespace xls {

struct TColInfo {
  uint16_t Column = 0;
  uint16_t Width = 0;
  uint16_t XF = 15;
  uint16_t Options = 0;
  bool Hidden() const { return Options & 1; }
  bool operator==(const TColInfo&) const = default;
};

// The descriptions sorted by column, one per column 0-255.
class TColInfoList {
 public:
  // Adds the columns of a COLINFO record, replacing earlier descriptions of
  // the same columns. Columns beyond 255 are left out; a record shorter than
  // its five fields refuses the file.
  void AddRecord(const TBaseRecord& colInfo);
  // The description of column, or nullptr.
  const TColInfo* Find(uint16_t column) const;
  TColInfo* Find(uint16_t column);
  // The description of column, made with XF 15 and options 0 when absent.
  TColInfo& Ensure(uint16_t column, uint16_t width);
  const std::vector<TColInfo>& Items() const { return items_; }
  void Clear() { items_.clear(); }

  // Runs of consecutive columns with equal width, XF and options become one
  // record each: the bytes written and the writing share this walk.
  int64_t TotalSize() const;
  void SaveToStream(TRecordWriter& writer) const;

 private:
  template <class F>
  void ForEachRun(F&& f) const;

  std::vector<TColInfo> items_;
};

}  // namespace xls
