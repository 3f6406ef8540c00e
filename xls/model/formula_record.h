// TFormulaRecord (FORMULA) and THLinkRecord (HLINK): the two records that take
// records following them as their own. A formula owns its ARRAY and TABLE
// records and writes them right after itself (ARRAY first); a hyperlink owns
// its tooltip.
#pragma once

#include <memory>

#include "xls/biff/base_record.h"

namespace xls {

class TFormulaRecord : public TBaseRowColRecord {
 public:
  using TBaseRowColRecord::TBaseRowColRecord;
  // Takes an ARRAY or TABLE record; a second one of a kind refuses the file.
  void Attach(std::unique_ptr<TBaseRecord> record) override;
  void SaveToStream(TRecordWriter& writer) const override;
  int64_t TotalSize() const override;
  const TBaseRecord* ArrayRecord() const { return array_.get(); }
  const TBaseRecord* TableRecord() const { return table_.get(); }

 protected:
  std::unique_ptr<TBaseRecord> DoCopyTo() const override;

 private:
  std::unique_ptr<TBaseRecord> array_;
  std::unique_ptr<TBaseRecord> table_;
};

class THLinkRecord : public TBaseRecord {
 public:
  using TBaseRecord::TBaseRecord;
  // Takes the tooltip record; a second one refuses the file.
  void Attach(std::unique_ptr<TBaseRecord> record) override;
  void SaveToStream(TRecordWriter& writer) const override;
  int64_t TotalSize() const override;
  const TBaseRecord* Tooltip() const { return tooltip_.get(); }

 protected:
  std::unique_ptr<TBaseRecord> DoCopyTo() const override;

 private:
  std::unique_ptr<TBaseRecord> tooltip_;
};

}  // namespace xls
