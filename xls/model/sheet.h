// The sheet sections of a workbook stream, each from its BOF to its EOF.
// TSheet is what the workbook needs of every section: load, the exact size it
// will write, write, the selected flag and the code name. TRawSheet keeps a
// section as its records in file order and writes them back unchanged; it
// carries chart and unsupported sheets, and worksheets until they have a
// cell store of their own (see CreateSheetSection).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "xls/biff/base_record.h"
#include "xls/biff/record_list.h"
#include "xls/biff/record_reader.h"
#include "xls/model/sst.h"

namespace xls {

inline constexpr uint16_t BofGlobals = 0x0005;
inline constexpr uint16_t BofWorksheet = 0x0010;
inline constexpr uint16_t BofChart = 0x0020;

class TSheet {
 public:
  virtual ~TSheet() = default;
  // Loads the section that bof opens; header holds the header read after
  // bof and, on return, the one after the section's EOF.
  virtual void LoadFromStream(TRecordReader& reader, TRecordHeader& header,
                              std::unique_ptr<TBaseRecord> bof, TSST& sst) = 0;
  // Completes the row records before a save (worksheets).
  virtual void FixRows() {}
  // The exact number of bytes SaveToStream will write. needsRecalc asks
  // that formulas be saved for recalculation.
  virtual int64_t FixTotalSize(bool needsRecalc) = 0;
  virtual void SaveToStream(TRecordWriter& writer) const = 0;
  virtual bool IsWorksheet() const { return false; }

  // The selected flag of the sheet's WINDOW2 (false when it has none).
  bool Selected() const;
  void SetSelected(bool selected);
  // The sheet's code name (CODENAME); empty when it has none.
  std::u16string CodeName() const;
  virtual void SetCodeName(std::u16string_view name) = 0;

 protected:
  // The records a sheet keeps a WINDOW2 and a CODENAME in.
  virtual TBaseRecord* FindRecord(uint16_t id) const = 0;
  // Refuses to write a section that has no BOF or EOF.
  void CheckLoaded() const;

  std::unique_ptr<TBaseRecord> Bof;
  std::unique_ptr<TBaseRecord> Eof;
};

class TRawSheet : public TSheet {
 public:
  void LoadFromStream(TRecordReader& reader, TRecordHeader& header,
                      std::unique_ptr<TBaseRecord> bof, TSST& sst) override;
  int64_t FixTotalSize(bool needsRecalc) override;
  void SaveToStream(TRecordWriter& writer) const override;
  void SetCodeName(std::u16string_view name) override;
  const TBaseRecordList& Records() const { return records_; }

 protected:
  TBaseRecord* FindRecord(uint16_t id) const override;

 private:
  TBaseRecordList records_;  // between BOF and EOF
};

// The section object for a sheet of the given BOF type.
std::unique_ptr<TSheet> CreateSheetSection(uint16_t bofType);

}  // namespace xls
