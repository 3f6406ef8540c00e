/*
 * Tests TWorkbook on BIFF8 streams built in memory with TStreamBuilder. The load tests check that
 * trailing bytes are ignored and that damaged input is refused with an exact message. The save
 * tests check that index records are dropped, the SST is pruned and EXTSST rebuilt, and that
 * visibility and selection rules hold. Further tests edit sheet names, external sheet references,
 * code names, and inserted and cleared sheets. Most tests reload the saved bytes into a second
 * workbook, so the writer and the reader check each other; the error helpers turn exceptions into
 * strings so each case compares one message.
 */
#include "xls/model/workbook.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/error.h"
#include "xls/model/worksheet.h"
#include "xls/testing/workbook_builder.h"
#include "xls/testing/workbook_io.h"

namespace xls {
namespace {

using namespace xls::testing;

// Globals with the given sheets (flags) and an SST of the given strings.
TStreamBuilder Globals(const std::vector<std::pair<std::string, uint16_t>>& sheets,
                       const std::vector<std::string>& strings = {}) {
  // WINDOW1 comes right after BOF, so it is record 1 of a saved stream, which
  // VisibleAndSelectedSheets reads by position.
  TStreamBuilder b;
  b.Bof(0x0005).Window1();
  for (const auto& [name, flags] : sheets) b.BoundSheet(name, flags);
  // The two leading u32 of the SST are the total and the unique string count; both get the number
  // of strings, since each one is stored once.
  Bytes sst = Cat({U32(uint32_t(strings.size())), U32(uint32_t(strings.size()))});
  for (const std::string& s : strings) sst = Cat({sst, Narrow(s)});
  b.Add(rid::Sst, sst);
  return b;
}

std::string LoadError(const Bytes& stream) {
  try {
    TWorkbook workbook;
    workbook.LoadFromBytes(stream);
  } catch (const core::EVarnelError& e) {
    return e.what();
  }
  return "";
}

// Runs load, the optional change and a save on one workbook, and returns the message of the first
// EVarnelError from any of the three steps, or "" when all pass.
std::string SaveError(const Bytes& stream, const std::function<void(TWorkbook&)>& change = {}) {
  try {
    TWorkbook workbook;
    workbook.LoadFromBytes(stream);
    if (change) change(workbook);
    SaveStream(workbook);
  } catch (const core::EVarnelError& e) {
    return e.what();
  }
  return "";
}

void Load(TWorkbook& workbook, const Bytes& stream) {
  workbook.LoadFromBytes(stream);
}

// Only the record ids, in stream order, so tests can search for a record and count records of one
// kind.
std::vector<uint16_t> Ids(const Bytes& stream) {
  std::vector<uint16_t> ids;
  for (const TRecord& r : Records(stream)) ids.push_back(r.Id);
  return ids;
}

TEST(WorkbookLoad, EndsOfTheStream) {
  // One sheet with the globals closed by EOF; each case appends trailing bytes that the load must
  // ignore rather than refuse.
  const Bytes book = Globals({{"A", 0}}).Eof().Sheet(true);
  struct Case {
    const char* name;
    Bytes stream;
  } cases[] = {
      {"zero padding after the last EOF", Cat({book, Bytes(3000)})},
      {"a cut-short header after the last EOF", Cat({book, Bytes{0x0A, 0x00, 0x00}})},
      {"more data after as many sheets as BOUNDSHEETs",
       Cat({book, TStreamBuilder().Add(0x1234, {1}).Sheet(false)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TWorkbook workbook;
    workbook.LoadFromBytes(c.stream);
    EXPECT_EQ(workbook.SheetCount(), 1u);
    // Two saves of one workbook must give the same size, so a save leaves nothing behind that
    // changes the next one.
    EXPECT_EQ(SaveStream(workbook).size(), SaveStream(workbook).size());
    // Nothing after the first sheet is carried over, not even the extra section of the third case:
    // the output still ends with an EOF.
    EXPECT_EQ(Ids(SaveStream(workbook)).back(), rid::Eof);
  }
}

TEST(WorkbookLoad, RefusesDamagedStreams) {
  const std::string invalid = "Error reading Excel records. File invalid";
  struct Case {
    const char* name;
    Bytes stream;
    std::string message;
  } cases[] = {
      {"a record before any BOF", TStreamBuilder().Add(rid::Window1, Bytes(18)), invalid},
      {"a BOF inside the globals", Globals({{"A", 0}}).Bof(0x0005), invalid},
      {"a second globals section", Globals({{"A", 0}, {"B", 0}}).Eof().Sheet(true).Bof(5).Eof(),
       invalid},
      {"EXTERNNAME before any SUPBOOK", Globals({{"A", 0}}).Add(rid::ExternName, Bytes(8)),
       invalid},
      {"a duplicate sheet name", Globals({{"Data", 0}, {"Data", 0}}),
       "Sheet name already exists: Data"},
      {"a BOUNDSHEET name beyond its record",
       Globals({}).Add(rid::BoundSheet, Cat({Bytes(6), Bytes{9, 0, 'a'}})), "Error reading record"},
      {"an SST count beyond the data",
       Globals({}).Add(rid::Sst, Cat({U32(1), U32(0xFFFFFFFF), Narrow("x")})),
       "Error reading record"},
      {"a string longer than the SST",
       Globals({}).Add(rid::Sst, Cat({U32(1), U32(1), U16(40000), Bytes{0}, Bytes(10)})),
       "Error reading record"},
      {"far-east data beyond the SST",
       Globals({}).Add(rid::Sst,
                       Cat({U32(1), U32(1), U16(1), Bytes{4}, U32(0xFFFFFFF0), Bytes{'a'}})),
       "Error reading record"},
      {"rich runs beyond the SST",
       Globals({}).Add(rid::Sst, Cat({U32(1), U32(1), U16(1), Bytes{8}, U16(0xFFFF), Bytes{'a'}})),
       "Error reading record"},
      {"an EXTERNSHEET count beyond the data",
       Globals({}).Add(rid::ExternSheet, Cat({U16(0xFFFF), Bytes(6)})), "Error reading record"},
      {"a FORMULA too short for its result, in the globals",
       Globals({}).Add(rid::Formula, Bytes(6)), "Record with ID 0x6 is invalid"},
      {"a LABELSST index beyond the SST",
       Globals({{"A", 0}}, {"x"}).Eof().Sheet(true, {LabelSst(0, 0, 1)}), invalid},
  };
  // Each case breaks one rule of the reader. Order faults give the generic invalid-file message,
  // and counts or lengths reaching past a record's data give "Error reading record".
  for (const Case& c : cases) EXPECT_EQ(LoadError(c.stream), c.message) << c.name;
}

// The input has INDEX, DBCELL and TABID records, an unused SST string "x" and a record split over
// two CONTINUE records; the save must drop, prune and rebuild as checked below.
TEST(WorkbookSave, DropsIndexesAndRebuildsExtSst) {
  const Bytes stream = Globals({{"A", 0}}, {"x", "y"})
                           .Add(rid::ExtSst, Cat({U16(8), Bytes(8)}))
                           .Add(rid::TabId, U16(1))
                           .Eof()
                           .Sheet(true, {{rid::Index, Bytes(16)},
                                         LabelSst(0, 0, 1),
                                         {rid::DbCell, Bytes(4)},
                                         {0x1234, {1, 2, 3}},
                                         {rid::Continue, {4}},
                                         {rid::Continue, {5, 6}}});
  TWorkbook workbook;
  workbook.LoadFromBytes(stream);
  const Bytes saved = SaveStream(workbook);
  const std::vector<TRecord> records = Records(saved);
  std::vector<uint16_t> ids = Ids(saved);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), rid::Index), 0);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), rid::DbCell), 0);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), rid::TabId), 0);
  // The SST keeps only the string a cell uses; EXTSST follows it.
  auto sst = std::find(ids.begin(), ids.end(), rid::Sst) - ids.begin();
  EXPECT_EQ(records[sst].Data, Cat({U32(1), U32(1), Narrow("y")}));
  EXPECT_EQ(records[sst + 1].Id, rid::ExtSst);
  size_t sstPosition = 0;
  // Each record before the SST takes 4 header bytes plus its data, so the sum is the SST's offset
  // in the saved stream.
  for (long i = 0; i < sst; ++i) sstPosition += 4 + records[i].Data.size();
  // sstPosition + 12 is where the one remaining string starts: past the SST's 4-byte header and
  // its two u32 counts, and 12 is also that offset within the record.
  EXPECT_EQ(records[sst + 1].Data, Cat({U16(8), U32(uint32_t(sstPosition + 12)), U16(12), U16(0)}));
  // The split record comes back as the same three records.
  auto split = std::find(ids.begin(), ids.end(), 0x1234) - ids.begin();
  EXPECT_EQ(records[split + 1].Data, Bytes{4});
  EXPECT_EQ(records[split + 2].Data, (Bytes{5, 6}));
  // The BOUNDSHEET offset names the sheet's BOF, and the cell its new index.
  auto bound = std::find(ids.begin(), ids.end(), rid::BoundSheet) - ids.begin();
  // The BOUNDSHEET data begins with the u32 stream offset of its sheet's BOF.
  const uint32_t offset = cells::GetU32(records[bound].Data.data());
  EXPECT_EQ(cells::GetU16(&saved[offset]), rid::Bof);
  // The u16 at offset + 6 is the BOF's substream type, after the 4-byte header and the version
  // u16; 0x0010 marks a worksheet.
  EXPECT_EQ(cells::GetU16(&saved[offset + 6]), 0x0010);
  auto label = std::find(ids.begin(), ids.end(), rid::LabelSst) - ids.begin();
  // The LABELSST index, at data offset 6 after row, column and XF, drops from 1 to 0 because "x"
  // left the table.
  EXPECT_EQ(cells::GetU32(records[label].Data.data() + 6), 0u);
}

TEST(WorkbookSave, VisibleAndSelectedSheets) {
  // BOUNDSHEET visibility values, passed as the flags of Globals.
  const uint16_t hidden = 1, veryHidden = 2;
  struct Case {
    const char* name;
    Bytes stream;
    std::string message;
  } cases[] = {
      {"the only visible sheet not selected, a hidden one selected",
       Globals({{"A", 0}, {"B", hidden}}).Eof().Sheet(false).Sheet(true),
       "To save this file, you must select a visible sheet"},
      {"no visible sheet",
       Globals({{"A", hidden}, {"B", veryHidden}}).Eof().Sheet(false).Sheet(false),
       "There are not visible sheets on the file"},
      {"a visible selected sheet",
       Globals({{"A", hidden}, {"B", 0}}).Eof().Sheet(false).Sheet(true), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(SaveError(c.stream), c.message) << c.name;

  // The first visible tab is the lowest visible sheet.
  TWorkbook workbook;
  Load(workbook,
       Globals({{"A", hidden}, {"B", 0}, {"C", 0}}).Eof().Sheet(false).Sheet(false).Sheet(true));
  const Bytes saved = SaveStream(workbook);
  const TRecord window1 = Records(saved)[1];
  ASSERT_EQ(window1.Id, rid::Window1);
  // WINDOW1's first visible tab, the u16 at data offset 12, is 1: sheet A is hidden and B is the
  // lowest visible one.
  EXPECT_EQ(cells::GetU16(window1.Data.data() + 12), 1);

  // SetActiveSheet selects one sheet alone.
  workbook.SetActiveSheet(2);
  EXPECT_EQ(workbook.GetActiveSheet(), 2u);
  EXPECT_FALSE(workbook.Sheet(1).Selected());
  EXPECT_TRUE(workbook.Sheet(2).Selected());
  // Index 3 is past the last of three sheets.
  EXPECT_THROW(workbook.SetActiveSheet(3), core::EVarnelError);
}

TEST(WorkbookGlobals, SheetNames) {
  TWorkbook workbook;
  Load(workbook, Globals({{"Data", 0}, {"Other", 0}}).Eof().Sheet(true).Sheet(false));
  TWorkbookGlobals& globals = workbook.Globals();
  // '/' becomes '_' and ':' becomes '.'.
  globals.SetSheetName(0, u"a/b:c");
  EXPECT_EQ(globals.SheetName(0), u"a_b.c");
  globals.SetSheetName(0, u"x\\y?z[1]*" + std::u16string(40, u'n'));
  EXPECT_EQ(globals.SheetName(0), u"x_y_z_1__" + std::u16string(22, u'n'));
  globals.SetSheetName(1, u"語");  // stored as UTF-16
  EXPECT_EQ(globals.SheetName(1), u"語");
  globals.SetSheetName(1, u"語");  // the same name again changes nothing
  try {
    // The cut name given to sheet 0 above, so giving it to sheet 1 must be refused.
    globals.SetSheetName(1, u"x_y_z_1__" + std::u16string(22, u'n'));
    ADD_FAILURE();
  } catch (const core::EVarnelError& e) {
    EXPECT_EQ(std::string(e.what()), "Sheet name already exists: x_y_z_1__" + std::string(22, 'n'));
  }
  // Index 2 is past two sheets.
  EXPECT_THROW(globals.SheetName(2), core::EVarnelError);

  // Saved sizes follow the renamed records.
  TWorkbook again;
  again.LoadFromBytes(SaveStream(workbook));
  EXPECT_EQ(again.Globals().SheetName(1), u"語");

  TSheetNameList& names = globals.BoundSheets().SheetNames();
  EXPECT_EQ(names.GetUniqueName(u"New"), u"New");
  names.Add(u"New");
  names.Add(u"New2");
  // New1 is free because only New and New2 are taken. The second call does not give New1 again
  // although it was never added: it goes on after the last number given and skips the taken New2.
  EXPECT_EQ(names.GetUniqueName(u"New"), u"New1");
  EXPECT_EQ(names.GetUniqueName(u"New"), u"New3");
}

TEST(WorkbookSave, ExternSheetSplitsOverContinue) {
  TWorkbook workbook;
  Load(workbook, Globals({{"A", 0}}).Eof().Sheet(true));
  TReferences& references = workbook.Globals().References();
  // Each of the 1371 new entries for SUPBOOK 1 comes back with its own index.
  for (uint16_t i = 0; i < 1371; ++i) EXPECT_EQ(references.AddSheet(1, i, i), i);
  EXPECT_EQ(references.AddSheet(1, 5, 5), 5);  // found, not added
  const std::vector<TRecord> records = Records(SaveStream(workbook));
  auto at = std::find_if(records.begin(), records.end(),
                         [](const TRecord& r) { return r.Id == rid::ExternSheet; });
  ASSERT_NE(at, records.end());
  EXPECT_EQ((at - 1)->Data, Cat({U16(1), Bytes{0x01, 0x04}}));  // the own SUPBOOK
  // 8222 bytes = 2 for the count + 1370 entries × 6, so the entry with index 1370 spills into a
  // CONTINUE record.
  EXPECT_EQ(at->Data.size(), 8222u);
  EXPECT_EQ((at + 1)->Id, rid::Continue);
  // The spilled entry: SUPBOOK 0, first and last sheet 1370.
  EXPECT_EQ((at + 1)->Data, Cat({U16(0), U16(1370), U16(1370)}));

  TWorkbook again;
  again.LoadFromBytes(SaveStream(workbook));
  EXPECT_EQ(again.Globals().References().ExternSheets(), references.ExternSheets());
  EXPECT_EQ(again.Globals().References().LocalSupBook(), 0);
}

TEST(WorkbookSave, MacroWorkbooksGiveEverySheetACodeName) {
  auto codeName = [](const std::string& name) { return TRecord{rid::CodeName, Narrow(name)}; };
  TWorkbook workbook;
  Load(workbook, Globals({{"Sheet2", 0}, {"Data", 0}, {"Report9", 0}})
                     .Add(rid::ObProj)
                     .Add(rid::CodeName, Narrow("ThisWorkbook"))
                     .Eof()
                     .Sheet(true)
                     .Sheet(false, {codeName("SHEET2")})
                     .Sheet(false, {codeName("report9")}));
  // The save itself fills in the missing code name; the reload below shows it is written out.
  SaveStream(workbook);
  // Sheet 0 had no CODENAME and gets one; sheets 1 and 2 keep theirs with the case they had.
  EXPECT_EQ(workbook.Sheet(0).CodeName(), u"Sheet3");
  EXPECT_EQ(workbook.Sheet(1).CodeName(), u"SHEET2");
  EXPECT_EQ(workbook.Sheet(2).CodeName(), u"report9");
  TWorkbook again;
  again.LoadFromBytes(SaveStream(workbook));
  EXPECT_EQ(again.Sheet(0).CodeName(), u"Sheet3");
}

// An empty worksheet section as the access layer hands it over.
Bytes EmptySection() {
  // The same bytes serve every insert and clear; the DEFCOLWIDTH of 8 characters is what
  // ClearValues is checked against.
  return TStreamBuilder().Sheet(true, {{rid::DefColWidth, U16(8)}});
}

TEST(WorkbookInsert, EmptySheetsKeepReferencesAndNamesOnTheirSheets) {
  // A NAME whose u16 at data offset 8 is 2, the one-based index of sheet "Data".
  const Bytes localName =
      Cat({U16(0), Bytes{0, 1}, U16(0), U16(0), U16(2), Bytes(4), Narrow("x", 1)});
  TWorkbook workbook;
  Load(workbook, Globals({{"Sheet1", 0}, {"Data", 0}}, {"abc"})
                     .Add(rid::SupBook, Cat({U16(2), Bytes{0x01, 0x04}}))
                     .Add(rid::ExternSheet, Cat({U16(3), U16(0), U16(0), U16(0), U16(0), U16(1),
                                                 U16(1), U16(0), U16(0), U16(0xFFFE)}))
                     .Add(rid::Name, localName)
                     .Eof()
                     .Sheet(true)
                     .Sheet(false, {LabelSst(0, 0, 0)}));
  // Two sheets go before Data, then one is appended after Data (index 4 of the five): Sheet1, new,
  // new, Data, new.
  workbook.InsertEmptySheets(1, 2, EmptySection());
  workbook.InsertEmptySheets(4, 1, EmptySection());

  TWorkbook again;
  again.LoadFromBytes(SaveStream(workbook));
  TWorkbookGlobals& globals = again.Globals();
  ASSERT_EQ(again.SheetCount(), 5u);
  std::vector<std::u16string> names;
  for (size_t i = 0; i < 5; ++i) names.push_back(globals.SheetName(i));
  // The new sheets take the free numbers after "Sheet1" in insert order.
  EXPECT_EQ(names,
            (std::vector<std::u16string>{u"Sheet1", u"Sheet2", u"Sheet3", u"Data", u"Sheet4"}));
  // Only the entry naming Data (0, 1, 1) moves, to sheet 3; the entry for sheet 0 and the one with
  // 0xFFFE stay as they were.
  EXPECT_EQ(globals.References().ExternSheets(),
            (std::vector<TExternSheetEntry>{{0, 0, 0}, {0, 3, 3}, {0, 0, 0xFFFE}}));
  // The own SUPBOOK's sheet count follows the five sheets.
  EXPECT_EQ(globals.References().SupBook(0)->Data, Cat({U16(5), Bytes{0x01, 0x04}}));
  // Data moved from index 1 to index 3, so its one-based index is now 4.
  EXPECT_EQ(cells::GetU16(globals.Names()[0]->Data.data() + 8), 4);  // still the sheet "Data"
  // Inserted sheets are not selected; only sheet 0 stays selected.
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(again.Sheet(i).Selected(), i == 0) << i;
  EXPECT_EQ(again.Sheet(1).IsWorksheet(), true);
  EXPECT_NE(static_cast<TWorkSheet&>(again.Sheet(3)).Cells().Cell(0, 0), nullptr);
  EXPECT_EQ(static_cast<TWorkSheet&>(again.Sheet(4)).Cells().RowCount(), 0u);

  try {
    workbook.InsertEmptySheets(6, 1, EmptySection());
    ADD_FAILURE();
  } catch (const core::EVarnelError& e) {
    // Index 6 is past the 5 sheets; inserting at 5 would append.
    EXPECT_EQ(std::string(e.what()), "Sheet number \"6\" invalid. Must be between 0 and 5");
  }
}

TEST(WorkbookInsert, ClearValuesEmptiesASheetButKeepsItsCodeName) {
  TWorkbook workbook;
  Load(workbook,
       Globals({{"Data", 0}}, {"abc"})
           .Eof()
           .Sheet(true, {{rid::CodeName, Narrow("Tabelle1")},
                         {rid::DefColWidth, U16(20)},
                         LabelSst(3, 2, 0),
                         {rid::MergedCells, Cat({U16(1), U16(0), U16(1), U16(0), U16(1)})}}));
  auto& sheet = static_cast<TWorkSheet&>(workbook.Sheet(0));
  // The section replaces the sheet's cells, merged ranges and widths; the code name is saved
  // before the reload and put back after it.
  sheet.ClearValues(EmptySection(), workbook.Globals().SST());
  EXPECT_EQ(sheet.Cells().RowCount(), 0u);
  EXPECT_TRUE(sheet.MergedRanges().empty());
  // DEFCOLWIDTH 8 characters × 293 units per character.
  EXPECT_EQ(sheet.DefColWidth(), 8 * 293);
  EXPECT_EQ(sheet.CodeName(), u"Tabelle1");
  TWorkbook again;
  again.LoadFromBytes(SaveStream(workbook));  // the string went out of the table
  EXPECT_EQ(again.Globals().SST().Count(), 0u);
}

}  // namespace
}  // namespace xls
