// TFormulaRecord (FORMULA) and THLinkRecord (HLINK): the two records that take
// records following them as their own. A formula owns its ARRAY and TABLE
// records and writes them right after itself (ARRAY first), then a STRING
// record for a text result; a hyperlink owns its tooltip.
#pragma once

#include <memory>
#include <string>

#include "xls/biff/base_record.h"
#include "xls/model/cell_records.h"

namespace xls {

class TFormulaRecord : public TCellRecord {
 public:
  using TCellRecord::TCellRecord;
  // The cached result; a text result is the text of the STRING record.
  TCellVariant GetValue() const override;
  void SetCachedText(std::u16string text) { cachedText_ = std::move(text); }
  // Makes the result the error kind with code 0 and clears the cached text,
  // so that the spreadsheet program recalculates the formula.
  void ResetResult();
  // Takes an ARRAY or TABLE record; a second one of a kind refuses the file.
  void Attach(std::unique_ptr<TBaseRecord> record) override;
  void SaveToStream(TRecordWriter& writer) const override;
  int64_t TotalSize() const override;

 protected:
  std::unique_ptr<TBaseRecord> DoCopyTo() const override;

 private:
  std::unique_ptr<TBaseRecord> array_;
  std::unique_ptr<TBaseRecord> table_;
  std::u16string cachedText_;
};

class THLinkRecord : public TBaseRecord {
 public:
  using TBaseRecord::TBaseRecord;
  // Takes the tooltip record; a second one refuses the file.
  void Attach(std::unique_ptr<TBaseRecord> record) override;
  void SaveToStream(TRecordWriter& writer) const override;
  int64_t TotalSize() const override;

 protected:
  std::unique_ptr<TBaseRecord> DoCopyTo() const override;

 private:
  std::unique_ptr<TBaseRecord> tooltip_;
};

}  // namespace xls
