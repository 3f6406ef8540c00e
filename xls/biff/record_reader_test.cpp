/*
 * Tests the record layer by building streams of little-endian id and size headers by hand. They
 * cover loading and saving CONTINUE chains, deep copies, a cut-short final header, each refusal
 * with its exact message, the in-place plain read, the cursor that reads across CONTINUE
 * boundaries, and the running total of a record list.
 */
#include "xls/biff/record_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "core/error.h"
#include "xls/biff/record_cursor.h"
#include "xls/biff/record_ids.h"
#include "xls/biff/record_list.h"

namespace xls {
namespace {

using Bytes = std::vector<uint8_t>;

// Appends one record: id then size, low byte first, then the data; sizes above 65535 would be
// truncated to 16 bits.
void Put(Bytes& out, uint16_t id, const Bytes& data) {
  out.push_back(id & 0xFF);
  out.push_back(id >> 8);
  out.push_back(data.size() & 0xFF);
  out.push_back(data.size() >> 8);
  out.insert(out.end(), data.begin(), data.end());
}

// A BOF record that LoadRecord accepts.
const Bytes Bof8 = {0x00, 0x06, 0x05, 0x00, 1, 2, 3, 4};

// Loads every record of a stream the way the section loaders do.
std::vector<std::unique_ptr<TBaseRecord>> LoadAll(const Bytes& stream) {
  TRecordReader reader(stream, CreateBaseRecord);
  std::vector<std::unique_ptr<TBaseRecord>> records;
  TRecordHeader header;
  reader.ReadHeader(header);
  // A do-while, so the EOF record is loaded too; a stream without one still ends, since ReadHeader
  // reports EOF at the end.
  do records.push_back(reader.LoadRecord(header));
  while (records.back()->Id != rid::Eof);
  return records;
}

Bytes SaveAll(const std::vector<std::unique_ptr<TBaseRecord>>& records) {
  Bytes out;
  TRecordWriter writer([&](const uint8_t* p, size_t n) { out.insert(out.end(), p, p + n); });
  for (const auto& r : records) r->SaveToStream(writer);
  writer.Flush();
  return out;
}

TEST(RecordReader, ContinueChainsAreWrittenBackAsTheSameRecords) {
  Bytes stream;
  Put(stream, rid::Bof, Bof8);
  Put(stream, 0x1234, {1, 2, 3});
  Put(stream, rid::Continue, {4, 5});
  Put(stream, rid::Continue, {});
  Put(stream, rid::Continue, Bytes(8224, 7));
  Put(stream, rid::Eof, {});
  auto records = LoadAll(stream);
  ASSERT_EQ(records.size(), 3u);
  const TBaseRecord& split = *records[1];
  // Each of the four pieces adds its 4-byte header: 7 + 6 + 4 + 8228 bytes.
  EXPECT_EQ(split.TotalSize(), 4 + 3 + 4 + 2 + 4 + 4 + 8224);
  EXPECT_EQ(split.TotalSizeNoHeaders(), 3 + 2 + 8224);
  // The saved bytes match the input exactly, so the chain keeps every CONTINUE, including the
  // empty one, in order.
  EXPECT_EQ(SaveAll(records), stream);

  // A copy is deep: it outlives the original and writes the same bytes.
  auto copy = split.CopyTo();
  // Clearing the originals first shows the copy owns its data.
  records.clear();
  Bytes copied;
  TRecordWriter writer([&](const uint8_t* p, size_t n) { copied.insert(copied.end(), p, p + n); });
  copy->SaveToStream(writer);
  writer.Flush();
  EXPECT_EQ(static_cast<int64_t>(copied.size()), copy->TotalSize());
  // Bytes 4 to 6 are the data of the first piece, after its header.
  EXPECT_EQ(Bytes(copied.begin() + 4, copied.begin() + 7), (Bytes{1, 2, 3}));
}

TEST(RecordReader, CutShortLastHeaderReadsAsEof) {
  Bytes stream;
  Put(stream, rid::Bof, Bof8);
  stream.insert(stream.end(), {0x0A, 0x00, 0x00});  // three bytes of a header
  TRecordReader reader(stream, CreateBaseRecord);
  TRecordHeader header;
  reader.ReadHeader(header);
  // After the BOF, position 12 plus 3 reaches the stream's 15 bytes, so the next header reads as
  // EOF of size 0.
  reader.LoadRecord(header);
  EXPECT_EQ(header.Id, rid::Eof);
  EXPECT_EQ(header.Size, 0);
}

TEST(RecordReader, RefusesWithTheLayersMessages) {
  struct Case {
    const char* name;
    std::vector<std::pair<uint16_t, Bytes>> records;
    std::string message;
  };
  const std::string invalid = "Error reading Excel records. File invalid";
  const Case cases[] = {
      {"encrypted", {{rid::FilePass, {0, 0}}}, "File is password protected"},
      {"biff5",
       {{rid::Bof, {0x00, 0x05, 0x05, 0x00}}},
       "Template file is saved with an invalid Excel version"},
      {"empty bof", {{rid::Bof, {}}}, "Template file is saved with an invalid Excel version"},
      {"short cell", {{rid::LabelSst, {1, 0, 2}}}, "Record with ID 0xfd is invalid"},
      {"table after a number", {{rid::Number, Bytes(14)}, {rid::Table, Bytes(16)}}, invalid},
      {"array after a label", {{rid::LabelSst, Bytes(10)}, {rid::Array, Bytes(12)}}, invalid},
      {"tooltip after a note", {{rid::Note, Bytes(12)}, {rid::HLinkTooltip, Bytes(10)}}, invalid},
      {"string after a number", {{rid::Number, Bytes(14)}, {rid::String, {0, 0, 0}}}, invalid},
      {"data beyond the stream",
       {{0x1234, Bytes(10)}},
       "End of stream reached with 6 bytes left to read"},
  };
  for (const Case& c : cases) {
    Bytes stream;
    for (const auto& [id, data] : c.records) Put(stream, id, data);
    // Cuts 6 bytes off the 10-byte record, leaving 4, so the reader reports 6 bytes left to read.
    if (c.message.starts_with("End of stream")) stream.resize(stream.size() - 6);
    try {
      TRecordReader reader(stream, CreateBaseRecord);
      TRecordHeader header;
      reader.ReadHeader(header);
      // Each case fails in its first LoadRecord, and ADD_FAILURE catches any case that fails to
      // throw.
      for (size_t i = 0; i < c.records.size(); ++i) reader.LoadRecord(header);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const core::EVarnelError& e) {
      EXPECT_EQ(e.what(), c.message) << c.name;
    }
  }
}

// A plain record read where it lies: CONTINUE records after it are passed
// over, a record that belongs to the one before it refuses the stream, and
// the next header is read as ReadHeader reads it.
TEST(RecordReader, PlainRecordsPassContinuesAndRefuseOthersFollowers) {
  const std::string invalid = "Error reading Excel records. File invalid";
  struct Case {
    const char* name;
    std::vector<std::pair<uint16_t, Bytes>> after;
    size_t trailing;      // bytes of a cut-short header after the records
    uint16_t nextId;      // the header read after the number
    std::string message;  // or the error
  } cases[] = {
      {"then a cell", {{rid::Rk, Bytes(10)}}, 0, rid::Rk, ""},
      {"continued",
       {{rid::Continue, {1, 2}}, {rid::Continue, {}}, {rid::Rk, Bytes(10)}},
       0,
       rid::Rk,
       ""},
      {"last, the header cut short", {}, 3, rid::Eof, ""},
      {"last", {}, 0, rid::Eof, ""},
      {"table", {{rid::Table, Bytes(16)}}, 0, 0, invalid},
      {"array", {{rid::Array, Bytes(12)}}, 0, 0, invalid},
      {"string", {{rid::String, {0, 0, 0}}}, 0, 0, invalid},
      {"tooltip", {{rid::HLinkTooltip, Bytes(10)}}, 0, 0, invalid},
      {"continued, then a string", {{rid::Continue, {1}}, {rid::String, {0, 0, 0}}}, 0, 0, invalid},
  };
  // One non-zero byte, so a wrong span would show in the comparison.
  Bytes number(14);
  number[6] = 42;
  for (const Case& c : cases) {
    Bytes stream;
    Put(stream, rid::Number, number);
    for (const auto& [id, data] : c.after) Put(stream, id, data);
    stream.insert(stream.end(), c.trailing, 0);
    TRecordReader reader(stream, CreateBaseRecord);
    TRecordHeader header;
    reader.ReadHeader(header);
    try {
      const std::span<const uint8_t> data = reader.ReadPlain(header);
      EXPECT_EQ(Bytes(data.begin(), data.end()), number) << c.name;
      EXPECT_EQ(header.Id, c.nextId) << c.name;
      EXPECT_EQ(c.message, "") << c.name;
    } catch (const core::EVarnelError& e) {
      EXPECT_EQ(e.what(), c.message) << c.name;
    }
  }
  // A NUMBER of 2 bytes misses the fast path's size test and is refused by ReadInPlace's
  // row-and-column check.
  Bytes shortCell;
  Put(shortCell, rid::Number, {1, 2});
  Put(shortCell, rid::Eof, {});
  TRecordReader reader(shortCell, CreateBaseRecord);
  TRecordHeader header;
  reader.ReadHeader(header);
  EXPECT_THROW(reader.ReadPlain(header), core::EVarnelError);
}

TEST(RecordReader, StringAfterAFormulaIsLeftToTheSection) {
  Bytes stream;
  Put(stream, rid::Formula, Bytes(22));
  Put(stream, rid::String, {1, 0, 0, 'x'});
  TRecordReader reader(stream, CreateBaseRecord);
  TRecordHeader header;
  reader.ReadHeader(header);
  reader.LoadRecord(header);
  // The FORMULA is returned while the STRING's header stays for the section to read.
  EXPECT_EQ(header.Id, rid::String);
}

TEST(RecordCursor, ReadsAcrossContinueRecordsAndStopsAtTheEnd) {
  // Data {1, 2}, then an empty CONTINUE, then one of {3, 4, 5}; each CONTINUE is chained to the
  // one before.
  TBaseRecord record(0x1234, {1, 2});
  record.AddContinue(std::make_unique<TBaseRecord>(rid::Continue, Bytes{}));
  record.ContinueRecord()->AddContinue(
      std::make_unique<TBaseRecord>(rid::Continue, Bytes{3, 4, 5}));
  // A record takes only one CONTINUE directly, and a second is refused.
  EXPECT_THROW(record.AddContinue(std::make_unique<TBaseRecord>(rid::Continue, Bytes{})),
               core::EVarnelError);

  TRecordCursor cursor(record, 1);
  // From offset 1 it reads 2, passes the empty record, then reads 3, 4 and 5, giving 0x05040302 in
  // little-endian order.
  EXPECT_EQ(cursor.ReadU32(), 0x05040302u);  // straddles two boundaries and an empty record
  EXPECT_THROW(cursor.ReadU8(), core::EVarnelError);
  // A start offset beyond the first record's two bytes is refused.
  EXPECT_THROW(TRecordCursor(record, 3), core::EVarnelError);
  TRecordCursor skipping(record);
  // Skipping 4 bytes passes 1 to 4 across both boundaries, leaving 5 as the last byte.
  skipping.Skip(4);
  EXPECT_EQ(skipping.ReadU8(), 5);
  try {
    skipping.Skip(1);
    ADD_FAILURE();
  } catch (const core::EVarnelError& e) {
    EXPECT_STREQ(e.what(), "Error reading record");
  }
}

TEST(RecordList, KeepsTheRunningTotalOfItsRecords) {
  TBaseRecordList list;
  list.Add(std::make_unique<TBaseRecord>(1, Bytes(10)));
  auto split = std::make_unique<TBaseRecord>(2, Bytes(3));
  split->AddContinue(std::make_unique<TBaseRecord>(rid::Continue, Bytes(5)));
  list.Insert(0, std::move(split));
  // 14 for the 10-byte record, then 7 and 9 for the split record and its CONTINUE, each with a
  // 4-byte header.
  EXPECT_EQ(list.TotalSize(), 14 + 7 + 9);
  list[1]->Data.resize(20);
  // The list's total is not updated when Data is resized directly, so the test adds the 10 extra
  // bytes itself, bringing it to 40.
  list.AdjustTotalSize(10);
  EXPECT_EQ(list.Extract(0)->Id, 2);
  // Extracting the split record removes its 16 bytes: 40 - 16 = 24, one header and 20 bytes.
  EXPECT_EQ(list.TotalSize(), 24);
  Bytes out;
  TRecordWriter writer([&](const uint8_t* p, size_t n) { out.insert(out.end(), p, p + n); });
  list.SaveToStream(writer);
  EXPECT_EQ(writer.Position(), list.TotalSize());
}

}  // namespace
}  // namespace xls
