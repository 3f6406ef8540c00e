// TBaseRecord: one BIFF8 record as read from a workbook stream, its id and its
// data bytes, with the CONTINUE records that followed it chained behind it.
// Every record class of the engine derives from it; a record the engine does
// not interpret stays a TBaseRecord and is written back byte for byte.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "cells/coding.h"
#include "xls/biff/record_writer.h"

namespace xls {

class TBaseRecord {
 public:
  TBaseRecord(uint16_t id, std::vector<uint8_t> data) : Id(id), Data(std::move(data)) {}
  TBaseRecord(const TBaseRecord&) = delete;
  TBaseRecord& operator=(const TBaseRecord&) = delete;
  virtual ~TBaseRecord();

  uint16_t DataSize() const { return static_cast<uint16_t>(Data.size()); }
  // The CONTINUE record directly behind this one; the chain goes on from it.
  TBaseRecord* ContinueRecord() const { return Continue.get(); }
  // Chains a CONTINUE record directly behind this one; a second one is refused.
  void AddContinue(std::unique_ptr<TBaseRecord> next);

  // A deep copy of the same class, CONTINUE chain and attached records included.
  std::unique_ptr<TBaseRecord> CopyTo() const { return DoCopyTo(); }
  // Writes the record, then each CONTINUE record of the chain as its own record.
  virtual void SaveToStream(TRecordWriter& writer) const;
  // The bytes SaveToStream writes, headers included.
  virtual int64_t TotalSize() const;
  // Data bytes of the record and its chain, without headers.
  int64_t TotalSizeNoHeaders() const;
  // Takes a record that belongs to this one (the TABLE or ARRAY of a formula,
  // the tooltip of a hyperlink). Records that take none refuse the file.
  virtual void Attach(std::unique_ptr<TBaseRecord> record);

  uint16_t Id;
  std::vector<uint8_t> Data;

 protected:
  virtual std::unique_ptr<TBaseRecord> DoCopyTo() const;
  // Gives copy a deep copy of this record's CONTINUE chain.
  void CopyContinueTo(TBaseRecord& copy) const;

 private:
  std::unique_ptr<TBaseRecord> Continue;
};

// A record that starts with a row (u16 at 0) and a column (u16 at 2); the
// factory makes sure it has at least these 4 bytes.
class TBaseRowColRecord : public TBaseRecord {
 public:
  using TBaseRecord::TBaseRecord;
  uint16_t Row() const { return cells::GetU16(Data.data()); }
  uint16_t Column() const { return cells::GetU16(Data.data() + 2); }

 protected:
  std::unique_ptr<TBaseRecord> DoCopyTo() const override;
};

}  // namespace xls
