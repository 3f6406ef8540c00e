// TRecordReader: the record factory over a workbook stream held in memory. It
// reads one record after the header its caller already read, makes the record
// object of its class, chains the CONTINUE records that follow, attaches the
// records that belong to it (TABLE and ARRAY to a formula, a tooltip to a
// hyperlink), and leaves the next record's header in the caller's buffer:
//
//   TRecordHeader header;
//   reader.ReadHeader(header);
//   while (...) { auto record = reader.LoadRecord(header); ... }
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "cells/coding.h"
#include "xls/biff/base_record.h"
#include "xls/biff/record_ids.h"

namespace xls {

struct TRecordHeader {
  uint16_t Id = 0;
  uint16_t Size = 0;
};

// Turns an id and its data into the record object of its class.
using TRecordCreator = std::unique_ptr<TBaseRecord> (*)(uint16_t id, std::vector<uint8_t> data);

// The record layer's own classes: row-and-column records and plain records.
std::unique_ptr<TBaseRecord> CreateBaseRecord(uint16_t id, std::vector<uint8_t> data);

class TRecordReader {
 public:
  TRecordReader(std::span<const uint8_t> stream, TRecordCreator create)
      : stream_(stream), create_(create) {}

  // True when position + count reaches the end: NextEof(3) asks whether fewer
  // than four bytes are left.
  bool NextEof(int64_t count) const {
    return static_cast<int64_t>(position_) + count >= static_cast<int64_t>(stream_.size());
  }
  int64_t Position() const { return static_cast<int64_t>(position_); }
  // The bytes not read yet: after a header, the data of its record first.
  std::span<const uint8_t> Remaining() const { return stream_.subspan(position_); }
  // Reads a header; with fewer than 4 bytes left it is an EOF of size 0.
  void ReadHeader(TRecordHeader& header);
  // Loads the record whose header was just read and reads the next header.
  // Refuses FILEPASS, a BOF that is not BIFF8, a row-and-column record of
  // fewer than 4 bytes, and records out of place.
  std::unique_ptr<TBaseRecord> LoadRecord(TRecordHeader& header);
  // A record read where it lies, without a record object: its data, and the
  // CONTINUE records after it with their headers; the next header is read.
  // A record that must follow another (TABLE, ARRAY, STRING, a tooltip)
  // refuses the file, as LoadRecord does. For a record that takes none of
  // those (a plain cell, a ROW, the SST).
  struct TInPlace {
    std::span<const uint8_t> Data, Continues;
  };
  TInPlace ReadInPlace(TRecordHeader& header);
  // The data of a record that neither continues nor takes records (a plain
  // cell, a ROW): CONTINUE records after it carry nothing for it.
  // Inline for the usual case, a record of at least 4 bytes followed by one
  // that belongs to no record before it; anything else (errors included)
  // goes through ReadInPlace.
  std::span<const uint8_t> ReadPlain(TRecordHeader& header) {
    const size_t at = position_;
    if (header.Size >= 4 && stream_.size() - at >= size_t{header.Size} + 4) {
      const uint8_t* next = stream_.data() + at + header.Size;
      const uint16_t nextId = cells::GetU16(next);
      if (!rid::FollowsItsRecord(nextId)) {
        const std::span<const uint8_t> data = stream_.subspan(at, header.Size);
        position_ = at + header.Size + 4;
        header = {nextId, cells::GetU16(next + 2)};
        return data;
      }
    }
    return ReadInPlace(header).Data;
  }

 private:
  // The data of the record whose header was just read; moves past it.
  std::span<const uint8_t> TakeData(const TRecordHeader& header);
  std::unique_ptr<TBaseRecord> ReadRecord(const TRecordHeader& header);

  std::span<const uint8_t> stream_;
  size_t position_ = 0;
  TRecordCreator create_;
};

}  // namespace xls
