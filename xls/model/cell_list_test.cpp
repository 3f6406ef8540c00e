// The cell store: which record a written value becomes, how rows come and
// go, and how the rows are written back (DIMENSIONS, row blocks, MULRK and
// MULBLANK joining) with the size the writer reports.
#include "xls/model/cell_list.h"

#include <gtest/gtest.h>

#include "core/error.h"
#include "xls/biff/record_ids.h"

namespace xls {
namespace {

using Bytes = std::vector<uint8_t>;

// One record as split out of the written stream: its id and the data that follows its 4-byte
// header.
struct TRecordOnDisk {
  uint16_t Id;
  Bytes Data;
};

// Fixture with one SST and one column list, both handed to the cell store, so that text cells and
// column formats take part in every test.
class CellList : public ::testing::Test {
 protected:
  // The store is given the string table before any cell is set, so that text values can become
  // LABELSST records.
  CellList() { cells.SetSST(sst); }

  // An XF of -1 keeps the cell's existing format, or takes the position's default; the last field
  // marks the value as not a formula.
  void Set(int row, int col, TCellVariant value, int32_t xf = -1) {
    cells.SetValueX2(row, col, TXlsCellValue{std::move(value), xf, false});
  }

  // The records SaveToStream writes, checked against TotalSize.
  std::vector<TRecordOnDisk> Saved() {
    Bytes out;
    TRecordWriter writer([&](const uint8_t* p, size_t n) { out.insert(out.end(), p, p + n); });
    cells.SaveToStream(writer);
    writer.Flush();
    // Each save is checked against the size the store predicts, so every test that saves also
    // tests TotalSize.
    EXPECT_EQ(static_cast<int64_t>(out.size()), cells.TotalSize());
    std::vector<TRecordOnDisk> records;
    // Walks the stream record by record: an id u16, then a size u16, then that many data bytes. A
    // trailing piece shorter than a header is ignored.
    for (size_t i = 0; i + 4 <= out.size();) {
      const uint16_t size = cells::GetU16(out.data() + i + 2);
      records.push_back(
          {cells::GetU16(out.data() + i), Bytes(out.begin() + i + 4, out.begin() + i + 4 + size)});
      i += 4 + size;
    }
    return records;
  }

  TSST sst;
  TColInfoList columns;
  TCellList cells{columns};
};

// Each value is written to the same cell in turn, replacing the one before. A number becomes an RK
// when the RK form reads back exactly, otherwise a NUMBER, and each value reads back with the
// default XF 15.
TEST_F(CellList, AValueBecomesTheSmallestRecordThatHoldsIt) {
  struct {
    TCellVariant value;
    uint16_t id;
  } cases[] = {
      {1.0, rid::Rk},           {1.23, rid::Rk},      {123456789.0, rid::Rk},
      {0.1 + 0.2, rid::Number}, {1e308, rid::Number}, {true, rid::BoolErr},
      {u"text", rid::LabelSst},
  };
  for (const auto& c : cases) {
    Set(2, 3, c.value);
    ASSERT_NE(cells.Cell(2, 3), nullptr);
    EXPECT_EQ(cells.RecordId(*cells.Cell(2, 3)), c.id);
    EXPECT_EQ(cells.GetValueX2(2, 3), (TXlsCellValue{c.value, 15, false}));
  }
}

// Clearing a cell with the default format removes the cell, and an emptied row goes too. Clearing
// a cell with another format leaves a BLANK that holds the format.
TEST_F(CellList, EmptyValuesLeaveABlankOnlyForAFormatOtherThanTheDefault) {
  Set(0, 0, u"a");
  Set(0, 0, u"");  // default XF 15: the cell goes, and with it the row
  EXPECT_EQ(cells.GetValueX2(0, 0), TXlsCellValue{});
  EXPECT_EQ(cells.RowCount(), 0u);

  Set(0, 0, u"a", 20);
  Set(0, 0, u"");  // keeps XF 20: a BLANK remains
  ASSERT_NE(cells.Cell(0, 0), nullptr);
  EXPECT_EQ(cells.RecordId(*cells.Cell(0, 0)), rid::Blank);
  EXPECT_EQ(cells.GetValueX2(0, 0), (TXlsCellValue{{}, 20, false}));

  // The column's format is the default of its positions.
  columns.Ensure(5, 2000).XF = 20;
  // Column 5 already has XF 20, so giving its cell XF 20 adds nothing. Column 6 keeps the default
  // 15, so XF 20 there needs a BLANK.
  cells.SetFormat(1, 5, 20);
  EXPECT_EQ(cells.Cell(1, 5), nullptr);
  cells.SetFormat(1, 6, 20);
  EXPECT_NE(cells.Cell(1, 6), nullptr);
}

// The row count is one past the highest row, so one cell in row 100 gives 101. Rows 0-99 have no
// ROW record.
TEST_F(CellList, RowsAreCreatedForCellsAndDroppedWhenTheyEmpty) {
  Set(100, 0, 5.0);
  EXPECT_EQ(cells.RowCount(), 101u);
  for (size_t r = 0; r < 100; ++r) EXPECT_EQ(cells.RowRecord(r), nullptr);
  const TRowRecord* row = cells.RowRecord(100);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(Bytes(row->Data.begin(), row->Data.end()),
            (Bytes{100, 0, 0, 0, 1, 0, 255, 0, 0, 0, 0, 0, 0, 1, 15, 0}));
  // Writing an empty value with XF -1 to a default-format cell removes it, and the row with it, so
  // the count drops back to 0.
  Set(100, 0, {});
  EXPECT_EQ(cells.RowCount(), 0u);

  // A row with a height of its own stays when its cells go.
  Set(3, 7, 1.0);
  // A row with its own height is kept when its last cell goes; its used-column end falls back to
  // 0.
  cells.EnsureRowRecord(3).SetHeight(600);
  Set(3, 7, {});
  ASSERT_EQ(cells.RowCount(), 4u);
  EXPECT_EQ(cells.RowRecord(3)->Height(), 600);
  EXPECT_EQ(cells.RowRecord(3)->LastColumnPlusOne(), 0);
}

// Rows run 0-65535 and columns 0-255. Reading and writing both refuse anything outside, and reads
// name the bad value in the message.
TEST_F(CellList, PositionsOutsideTheSheetAreRefused) {
  struct {
    int row, col;
    const char* message;
  } cases[] = {{65536, 0, "Invalid Row (65536)"},
               {-1, 0, "Invalid Row (-1)"},
               {0, 256, "Invalid Column (256)"},
               {0, -1, "Invalid Column (-1)"}};
  for (const auto& c : cases) {
    try {
      cells.GetValueX2(c.row, c.col);
      ADD_FAILURE() << c.message;
    } catch (const core::EVarnelError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_THROW(Set(c.row, c.col, 1.0), core::EVarnelError);
  }
}

// Cells arrive in column order 9, 2, 5, 2. The first gets 90.0 because the store is still empty;
// each later one adds 1, giving 21.0, 51.0 and 21.0. Column 2 is written twice.
TEST_F(CellList, CellsReadOutOfColumnOrderAreFoundAfterSorting) {
  for (uint16_t col : {9, 2, 5, 2}) {
    Bytes number = {0, 0, static_cast<uint8_t>(col), 0, 15, 0};
    const double value = col * 10.0 + (cells.RowCount() ? 1 : 0);
    number.resize(14);
    cells::SetDouble(number.data() + 6, value);
    cells.AddCellData(rid::Number, number);
  }
  // The text of a replaced cell goes back to the table.
  sst.Load(TBaseRecord(rid::Sst, {2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 'a', 1, 0, 0, 'b'}));
  // Two LABELSST records for column 7, with string index 0 and then 1. After FinishLoad the second
  // one wins and reads "b".
  cells.AddCellData(rid::LabelSst, Bytes{0, 0, 7, 0, 15, 0, 0, 0, 0, 0});
  cells.AddCellData(rid::LabelSst, Bytes{0, 0, 7, 0, 15, 0, 1, 0, 0, 0});
  cells.FinishLoad();
  EXPECT_EQ(cells.GetValueX2(0, 5).Value, TCellVariant(51.0));
  EXPECT_EQ(cells.GetValueX2(0, 9).Value, TCellVariant(90.0));
  EXPECT_EQ(cells.GetValueX2(0, 2).Value, TCellVariant(21.0));  // the later of two
  EXPECT_EQ(cells.GetValueX2(0, 7).Value, TCellVariant(u"b"));
  // Four cells remain in row 0, at columns 2, 5, 7 and 9. The second cell at column 2 replaced the
  // first.
  EXPECT_EQ(cells.Row(0).size(), 4u);
  sst.FixRefs();
  // Once references are fixed, only the string still in use is counted: the replaced cell's "a"
  // has gone back to the table.
  EXPECT_EQ(sst.Count(), 1u);
}

// Builds MULRK or MULBLANK data: row u16, first column u16, the per-cell bytes, then the last
// column u16, all little-endian. The cell count and the last column are passed separately, so
// tests can make them disagree.
Bytes Multiple(uint16_t row, uint16_t first, const std::vector<Bytes>& cells, uint16_t last) {
  Bytes d = {static_cast<uint8_t>(row), static_cast<uint8_t>(row >> 8), static_cast<uint8_t>(first),
             static_cast<uint8_t>(first >> 8)};
  for (const Bytes& c : cells) d.insert(d.end(), c.begin(), c.end());
  d.push_back(static_cast<uint8_t>(last));
  d.push_back(static_cast<uint8_t>(last >> 8));
  return d;
}

TEST_F(CellList, MultipleCellRecordsExpandIntoCellsWithTheirOwnFormats) {
  // Two MULRK cells, each an XF u16 and an RK u32. The RK 0x00000006 is the integer form of 1, and
  // 0x3FF00000 is the double form of 1; they carry XFs 15 and 16.
  cells.AddCellData(rid::MulRk,
                    Multiple(3, 4, {{15, 0, 6, 0, 0, 0}, {16, 0, 0, 0, 0xF0, 0x3F}}, 5));
  // Three MULBLANK cells at columns 0-2, with XFs 1, 2 and 3, each of which becomes its own BLANK.
  cells.AddCellData(rid::MulBlank, Multiple(0, 0, {{1, 0}, {2, 0}, {3, 0}}, 2));
  EXPECT_EQ(cells.GetValueX2(3, 4), (TXlsCellValue{1.0, 15, false}));
  EXPECT_EQ(cells.GetValueX2(3, 5), (TXlsCellValue{1.0, 16, false}));
  ASSERT_EQ(cells.Row(0).size(), 3u);
  EXPECT_EQ(cells.RecordId(cells.Row(0)[2]), rid::Blank);
  EXPECT_EQ(cells.GetValueX2(0, 2), (TXlsCellValue{{}, 3, false}));
}

// Cases in order: a last column that does not match the cell count, a last column before the
// first, data too short for one blank, an MULRK whose cells are not 6 bytes each, an MULRK with no
// cells, a run reaching column 256, a NUMBER shorter than 14 bytes, an RK at column 256, and a
// string index past an empty table.
TEST_F(CellList, MalformedCellRecordsAreRefused) {
  struct {
    uint16_t id;
    Bytes data;
    const char* message;
  } cases[] = {
      {rid::MulBlank, Multiple(0, 0, {{1, 0}, {2, 0}}, 5), "Record with ID 0xbe is invalid"},
      {rid::MulBlank, Multiple(0, 5, {{1, 0}, {2, 0}}, 4), "Record with ID 0xbe is invalid"},
      {rid::MulBlank, Bytes{0, 0, 0, 0, 1}, "Record with ID 0xbe is invalid"},
      {rid::MulRk, Multiple(0, 0, {{1, 0, 2, 0, 0}}, 0), "Record with ID 0xbd is invalid"},
      {rid::MulRk, Multiple(0, 0, {}, 0), "Record with ID 0xbd is invalid"},
      {rid::MulBlank, Multiple(0, 255, {{1, 0}, {2, 0}}, 256), "Invalid Column (256)"},
      {rid::Number, Bytes{0, 0, 0, 0, 15, 0, 1, 2}, "Record with ID 0x203 is invalid"},
      {rid::Rk, Bytes{0, 0, 0, 1, 15, 0, 1, 2, 3, 4}, "Invalid Column (256)"},
      {rid::LabelSst, Bytes{0, 0, 0, 0, 15, 0, 9, 0, 0, 0},
       "Error reading Excel records. File invalid"},
  };
  for (const auto& c : cases) {
    try {
      cells.AddCellData(c.id, c.data);
      cells.FinishLoad();  // a string index is looked up when the load ends
      ADD_FAILURE() << c.message;
    } catch (const core::EVarnelError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

// A byte of 0x99 is not one of the seven error codes, yet it reads as "#NULL!". Each record is
// saved back with its bytes unchanged.
TEST_F(CellList, BoolErrCellsReadAsBooleansAndErrorTexts) {
  struct {
    uint8_t value, isError;
    TCellVariant expected;
  } cases[] = {
      {1, 0, true},         {0, 0, false},         {0x07, 1, u"#DIV/0!"}, {0x2A, 1, u"#N/A"},
      {0x00, 1, u"#NULL!"}, {0x0F, 1, u"#VALUE!"}, {0x17, 1, u"#REF!"},   {0x1D, 1, u"#NAME?"},
      {0x24, 1, u"#NUM!"},  {0x99, 1, u"#NULL!"},
  };
  for (const auto& c : cases) {
    // Each pass writes the cell at row 1, column 2 with XF 15, replacing the previous pass's cell.
    cells.AddCellData(rid::BoolErr, Bytes{1, 0, 2, 0, 15, 0, c.value, c.isError});
    cells.FinishLoad();
    EXPECT_EQ(cells.GetValueX2(1, 2).Value, c.expected) << int(c.value);
    // Written back as read.
    EXPECT_EQ(Saved().back().Data, (Bytes{1, 0, 2, 0, 15, 0, c.value, c.isError}));
  }
}

// Row 0's ten RKs become one MULRK. Blanks at columns 0 and 1 of row 1 join into one MULBLANK,
// while column 3 stands alone after a gap and stays a BLANK. The 0.1 + 0.2 stays a NUMBER, which
// leaves the RK after it alone.
TEST_F(CellList, NeighbouringRKsAndBlanksAreJoinedOnSave) {
  for (int c = 0; c < 10; ++c) Set(0, c, static_cast<double>(c));
  Set(1, 0, {}, 20);
  Set(1, 1, {}, 21);
  Set(1, 3, {}, 22);  // alone after a gap
  Set(1, 4, 0.1 + 0.2);
  Set(1, 5, 2.0);  // a lone RK after a NUMBER
  std::vector<TRecordOnDisk> records = Saved();
  std::vector<uint16_t> ids;
  for (const auto& r : records) ids.push_back(r.Id);
  EXPECT_EQ(ids, (std::vector<uint16_t>{rid::Dimensions, rid::Row, rid::Row, rid::MulRk,
                                        rid::MulBlank, rid::Blank, rid::Number, rid::Rk}));
  // 4 bytes of row and first column, 10 cells of 6 bytes, and a 2-byte last column: 66.
  EXPECT_EQ(records[3].Data.size(), 4u + 60 + 2);
  EXPECT_EQ(cells::GetU16(records[3].Data.data() + 64), 9);  // last column
  // Row 1, first column 0, XFs 20 and 21, last column 1.
  EXPECT_EQ(records[4].Data, (Bytes{1, 0, 0, 0, 20, 0, 21, 0, 1, 0}));
  EXPECT_EQ(records[5].Data, (Bytes{1, 0, 3, 0, 22, 0}));
}

TEST_F(CellList, DimensionsCoverTheRowsAndTheirUsedColumns) {
  // The empty store still writes its DIMENSIONS record.
  EXPECT_EQ(Saved()[0].Data, (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}));
  for (int r = 3; r <= 7; ++r)
    for (int c = 2; c <= 4; ++c) Set(r, c, 1.0);
  // A block of cells at rows 3-7, columns 2-4, changes the bounds DIMENSIONS records.
  EXPECT_EQ(Saved()[0].Data, (Bytes{3, 0, 0, 0, 8, 0, 0, 0, 0, 0, 5, 0, 0, 0}));
}

// Forty one-cell rows are saved as 32 ROW records followed by those rows' cells, then the
// remaining 8 rows the same way.
TEST_F(CellList, RowsAreWrittenInBlocksOf32) {
  for (int r = 0; r < 40; ++r) Set(r, 0, u"x");
  std::vector<TRecordOnDisk> records = Saved();
  std::vector<uint16_t> ids;
  for (const auto& r : records) ids.push_back(r.Id);
  std::vector<uint16_t> expected = {rid::Dimensions};
  for (int block : {32, 8}) {
    expected.insert(expected.end(), block, rid::Row);
    expected.insert(expected.end(), block, rid::LabelSst);
  }
  EXPECT_EQ(ids, expected);
}

}  // namespace
}  // namespace xls
