/*
 * Reads BIFF records from a workbook stream in memory while keeping one header ahead: ReadHeader
 * fills the caller's header, then LoadRecord or ReadInPlace consumes the record that header
 * describes and reads the next header into the same buffer. LoadRecord builds owned record objects
 * through the creator, chains CONTINUE records, and loads TABLE, ARRAY and tooltip records
 * recursively to attach them. ReadInPlace returns spans into the stream instead. Every read
 * advances position_, and TakeData raises end-of-stream when a size runs past the end.
 */
#include "xls/biff/record_reader.h"

#include "xls/biff/biff_errors.h"
#include "xls/biff/record_ids.h"
#include "xls/ole2/ole2_errors.h"

namespace xls {

namespace {

constexpr uint16_t Biff8Version = 0x0600;

}  // namespace

std::unique_ptr<TBaseRecord> CreateBaseRecord(uint16_t id, std::vector<uint8_t> data) {
  if (rid::HasRowCol(id)) return std::make_unique<TBaseRowColRecord>(id, std::move(data));
  return std::make_unique<TBaseRecord>(id, std::move(data));
}

void TRecordReader::ReadHeader(TRecordHeader& header) {
  // With fewer than four bytes left, the header is a synthetic EOF of size 0 and position_ jumps
  // to the end, so trailing bytes are dropped and later calls keep returning EOF.
  if (NextEof(3)) {
    header = {rid::Eof, 0};
    position_ = stream_.size();
    return;
  }
  header.Id = cells::GetU16(stream_.data() + position_);
  header.Size = cells::GetU16(stream_.data() + position_ + 2);
  position_ += 4;
}

std::span<const uint8_t> TRecordReader::TakeData(const TRecordHeader& header) {
  const size_t left = stream_.size() - position_;
  // Example: a size of 10 with 4 bytes left raises with 6 bytes still to read.
  if (header.Size > left) RaiseOle2EndOfStream(static_cast<int64_t>(header.Size - left));
  const std::span<const uint8_t> data = stream_.subspan(position_, header.Size);
  position_ += header.Size;
  return data;
}

std::unique_ptr<TBaseRecord> TRecordReader::ReadRecord(const TRecordHeader& header) {
  const std::span<const uint8_t> taken = TakeData(header);
  std::vector<uint8_t> data(taken.begin(), taken.end());
  // A CONTINUE is kept as a plain record, whatever the creator would make of its id.
  return header.Id == rid::Continue ? std::make_unique<TBaseRecord>(header.Id, std::move(data))
                                    : create_(header.Id, std::move(data));
}

TRecordReader::TInPlace TRecordReader::ReadInPlace(TRecordHeader& header) {
  if (rid::HasRowCol(header.Id) && header.Size < 4) RaiseRecordInvalid(header.Id);
  TInPlace record;
  record.Data = TakeData(header);
  // Continues starts at the first CONTINUE header and ends after the last CONTINUE's data, so it
  // excludes the next record's header; with no CONTINUE it is empty.
  const size_t continues = position_;
  size_t end = position_;  // of the last CONTINUE record
  ReadHeader(header);
  while (header.Id == rid::Continue) {
    TakeData(header);
    end = position_;
    ReadHeader(header);
  }
  record.Continues = stream_.subspan(continues, end - continues);
  // The check comes after the CONTINUE records, so a TABLE or STRING after them is refused too.
  if (rid::FollowsItsRecord(header.Id)) RaiseRecordsInvalid();  // a TABLE, ARRAY, STRING or tooltip
  return record;
}

std::unique_ptr<TBaseRecord> TRecordReader::LoadRecord(TRecordHeader& header) {
  if (header.Id == rid::FilePass) RaisePasswordProtected();
  if (rid::HasRowCol(header.Id) && header.Size < 4) RaiseRecordInvalid(header.Id);
  std::unique_ptr<TBaseRecord> record = ReadRecord(header);
  if (record->Id == rid::Bof &&
      (record->DataSize() < 2 || cells::GetU16(record->Data.data()) != Biff8Version))
    RaiseInvalidExcelVersion();

  ReadHeader(header);
  switch (header.Id) {
    case rid::Continue: {
      // tail moves to each added record, so every CONTINUE hangs on the previous CONTINUE rather
      // than all on the record.
      TBaseRecord* tail = record.get();
      while (header.Id == rid::Continue) {
        std::unique_ptr<TBaseRecord> next = ReadRecord(header);
        TBaseRecord* added = next.get();
        tail->AddContinue(std::move(next));
        tail = added;
        ReadHeader(header);
      }
      break;
    }
    case rid::Table:
    case rid::Array:
      if (record->Id != rid::Formula) RaiseRecordsInvalid();
      // The recursive call reads the header after the attached record, so that header is the one
      // left to the caller.
      record->Attach(LoadRecord(header));
      break;
    case rid::HLinkTooltip:
      if (record->Id != rid::HLink) RaiseRecordsInvalid();
      record->Attach(LoadRecord(header));
      break;
    // A STRING is only checked, not loaded: the header stays on it for the caller.
    case rid::String:
      if (record->Id != rid::Formula && record->Id != rid::ShrFmla && record->Id != rid::Array &&
          record->Id != rid::Table)
        RaiseRecordsInvalid();
      break;
    default:
      break;
  }
  return record;
}

}  // namespace xls
