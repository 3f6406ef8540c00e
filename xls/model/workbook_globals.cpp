/*
 * Holds the globals section of a workbook stream. LoadFromStream sorts each record after the BOF
 * by kind into lists until EOF: sheet entries, names, XF/font/format, external references, the
 * drawing group, the shared strings, and a list for the rest. It keeps pointers to the window,
 * date-system and palette records, which it stores among the rest. SaveToStream writes the lists
 * in a fixed order of its own. The sheet accessors read and patch fields of the sheet-entry, NAME
 * and WINDOW1 record bytes in place.
 */
#include "xls/model/workbook_globals.h"

#include "xls/biff/biff_errors.h"
#include "xls/biff/excel_string.h"
#include "xls/biff/record_cursor.h"
#include "xls/biff/record_ids.h"

namespace xls {

namespace {

// WINDOW1 fields.
constexpr size_t OfsWidth = 4;
constexpr size_t OfsHeight = 6;
constexpr size_t OfsActiveSheet = 10;
constexpr size_t OfsFirstVisibleTab = 12;
constexpr size_t OfsSelectedTabs = 14;
// The accessors touch WINDOW1 only when its data holds at least these 16 bytes; a shorter record
// is treated as absent.
constexpr size_t Window1Size = 16;

// Reads a 2-byte flag at the start of the record, and a missing or too-short record counts as not
// set.
bool FlagRecordSet(const TBaseRecord* record) {
  return record && record->DataSize() >= 2 && cells::GetU16(record->Data.data()) != 0;
}

}  // namespace

void TWorkbookGlobals::Clear() {
  Bof.reset();
  Eof.reset();
  FSST.Clear();
  FReferences.Clear();
  FBoundSheets.Clear();
  FMiscRecords.Clear();
  FNames.Clear();
  FDrawingGroup.Clear();
  FXF.Clear();
  FFonts.Clear();
  FFormats.Clear();
  // These pointers refer to records owned by FMiscRecords, so they are reset along with the lists.
  FWindow1 = F1904 = FPaletteCache = nullptr;
  FHasMacro = FIsXltTemplate = false;
  FCodeName.clear();
}

// A list's first record adds one sublist entry to FMiscRecords, marking that list's place among
// the misc records; later records go only into the list.
void TWorkbookGlobals::AddToSubList(TBaseRecordList& list, std::unique_ptr<TBaseRecord> record) {
  if (list.Count() == 0) FMiscRecords.Add(std::make_unique<TSubListRecord>(list));
  list.Add(std::move(record));
}

void TWorkbookGlobals::LoadFromStream(TRecordReader& reader, TRecordHeader& header,
                                      std::unique_ptr<TBaseRecord> bof) {
  Clear();
  Bof = std::move(bof);
  // The loop ends once an EOF record is stored, and the records after it stay with the reader for
  // the caller.
  while (!Eof) {
    if (header.Id == rid::Sst) {  // read where it lies: it may be most of the globals
      const TRecordReader::TInPlace sst = reader.ReadInPlace(header);
      FSST.Load(TRecordCursor(sst.Data, sst.Continues));
      continue;
    }
    std::unique_ptr<TBaseRecord> record = reader.LoadRecord(header);
    const uint16_t id = record->Id;
    // Dropped ids are read and discarded, so they are neither written back nor counted in
    // TotalSize.
    if (rid::IsDropped(id)) continue;
    switch (id) {
      // A BOF inside the section before its EOF makes the section invalid.
      case rid::Bof:
        RaiseRecordsInvalid();
      case rid::Eof:
        Eof = std::move(record);
        break;
      case rid::BoundSheet:
        // The sheet entry's accessors read its offset and option fields from the first 6 bytes, so
        // shorter ones are rejected before the cast.
        if (record->DataSize() < 6) RaiseRecordInvalid(id);
        FBoundSheets.Add(
            std::unique_ptr<TBoundSheetRecord>(static_cast<TBoundSheetRecord*>(record.release())));
        break;
      case rid::Name:
        FNames.Add(std::move(record));
        break;
      case rid::XF:
        AddToSubList(FXF, std::move(record));
        break;
      case rid::Font:
        AddToSubList(FFonts, std::move(record));
        break;
      case rid::Format:
        AddToSubList(FFormats, std::move(record));
        break;
      case rid::SupBook:
        FReferences.AddSupBook(
            std::unique_ptr<TSupBookRecord>(static_cast<TSupBookRecord*>(record.release())));
        break;
      case rid::ExternName:
      case rid::ExternName2:
        FReferences.AddExternName(std::move(record));
        break;
      case rid::ExternSheet:
        FReferences.LoadExternSheet(*record);
        break;
      case rid::MsoDrawingGroup:
        FDrawingGroup.Add(std::move(record));
        break;
      case rid::Template:
        // The record itself is not kept. SaveToStream writes an empty TEMPLATE record after the
        // BOF, which is the 4 header bytes that TotalSize adds.
        FIsXltTemplate = true;
        break;
      default:
        switch (id) {
          case rid::Palette:
            // Moving the unique_ptr into FMiscRecords below keeps the object's address, so these
            // pointers stay valid while the list holds the record.
            FPaletteCache = record.get();
            break;
          case rid::ObProj:
            FHasMacro = true;
            break;
          case rid::CodeName: {
            TRecordCursor cursor(*record);
            // The code name is read as an Excel string with a 2-byte length.
            FCodeName = TExcelString(2, cursor).GetValue();
            break;
          }
          case rid::Window1:
            FWindow1 = record.get();
            break;
          case rid::Date1904:
            F1904 = record.get();
            break;
          default:
            break;
        }
        FMiscRecords.Add(std::move(record));
        break;
    }
  }
}

int64_t TWorkbookGlobals::TotalSize() {
  if (!Bof || !Eof) RaiseSectionNotLoaded();
  // The total has to equal what SaveToStream writes, because the sheet offsets are computed from
  // it.
  return Bof->TotalSize() + Eof->TotalSize() + (FIsXltTemplate ? 4 : 0) + FSST.TotalSize() +
         FReferences.TotalSize() + FBoundSheets.TotalSize() + FMiscRecords.TotalSize() +
         FNames.TotalSize() + FDrawingGroup.TotalSize() + FXF.TotalSize() + FFonts.TotalSize() +
         FFormats.TotalSize();
}

void TWorkbookGlobals::SaveToStream(TRecordWriter& writer) {
  if (!Bof || !Eof) RaiseSectionNotLoaded();
  Bof->SaveToStream(writer);
  if (FIsXltTemplate) writer.WriteRecord(rid::Template, {});
  FMiscRecords.SaveToStream(writer);
  FBoundSheets.SaveToStream(writer);
  FReferences.SaveToStream(writer);
  FNames.SaveToStream(writer);
  FDrawingGroup.SaveToStream(writer);
  FSST.SaveToStream(writer);
  Eof->SaveToStream(writer);
}

std::vector<uint8_t> TWorkbookGlobals::DrawingGroupBytes() const {
  std::vector<uint8_t> bytes;
  // Appends the data of each drawing-group record and of its chain of continue records, without
  // the record headers.
  for (size_t i = 0; i < FDrawingGroup.Count(); ++i)
    for (const TBaseRecord* r = FDrawingGroup[i]; r; r = r->ContinueRecord())
      bytes.insert(bytes.end(), r->Data.begin(), r->Data.end());
  return bytes;
}

void TWorkbookGlobals::CheckSheet(size_t index) const {
  CheckSheetIndex(index, SheetCount());
}

std::u16string TWorkbookGlobals::SheetName(size_t index) const {
  CheckSheet(index);
  return FBoundSheets[index]->SheetName();
}

void TWorkbookGlobals::SetSheetName(size_t index, std::u16string_view value) {
  CheckSheet(index);
  FBoundSheets.SetSheetName(index, value);
}

TSheetVisible TWorkbookGlobals::SheetVisible(size_t index) const {
  CheckSheet(index);
  // The low two bits of the sheet entry's option flags give its visibility.
  return static_cast<TSheetVisible>(FBoundSheets[index]->OptionFlags() & 3);
}

void TWorkbookGlobals::SheetSetOffset(size_t index, uint32_t offset) {
  CheckSheet(index);
  FBoundSheets[index]->SetOffset(offset);
}

void TWorkbookGlobals::InsertSheet(size_t index) {
  CheckSheetIndex(index, SheetCount() + 1);
  // The new entry gets a unique "SheetN" name and offset 0, and FixOffsets sets the real offset
  // before saving.
  const std::u16string name = FBoundSheets.SheetNames().GetUniqueName(u"Sheet", true);
  FBoundSheets.Insert(index, TBoundSheetRecord::Create(0, name));
  FReferences.InsertSheets(static_cast<uint16_t>(index), 1);
  // A name local to a sheet holds the sheet's number (1-based) at offset 8.
  for (size_t i = 0; i < FNames.Count(); ++i) {
    TBaseRecord& name = *FNames[i];
    if (name.DataSize() < 10) continue;
    const uint16_t sheet = cells::GetU16(name.Data.data() + 8);
    // Names on sheets after the insertion move up by one. Inserting at index 1 turns a stored 2
    // (the second sheet) into 3, while a stored 1 or 0 stays.
    if (sheet > index) cells::SetU16(name.Data.data() + 8, static_cast<uint16_t>(sheet + 1));
  }
  // An active sheet at or after the insertion point moves up too, so the same sheet stays active.
  if (FWindow1 && FWindow1->DataSize() >= Window1Size && ActiveSheet() >= index)
    cells::SetU16(FWindow1->Data.data() + OfsActiveSheet, static_cast<uint16_t>(ActiveSheet() + 1));
}

size_t TWorkbookGlobals::ActiveSheet() const {
  // Without a complete WINDOW1, the active sheet reads as 0.
  if (!FWindow1 || FWindow1->DataSize() < Window1Size) return 0;
  return cells::GetU16(FWindow1->Data.data() + OfsActiveSheet);
}

void TWorkbookGlobals::SetActiveSheet(size_t index) {
  // The index is checked even when no WINDOW1 is there to update.
  CheckSheet(index);
  if (!FWindow1 || FWindow1->DataSize() < Window1Size) return;
  uint8_t* data = FWindow1->Data.data();
  cells::SetU16(data + OfsActiveSheet, static_cast<uint16_t>(index));
  // Making a sheet active also resets the first visible tab to 0 and the selected-tab count to 1.
  cells::SetU16(data + OfsFirstVisibleTab, 0);
  cells::SetU16(data + OfsSelectedTabs, 1);
}

void TWorkbookGlobals::SetFirstSheetVisible(size_t index) {
  if (!FWindow1 || FWindow1->DataSize() < Window1Size) return;
  cells::SetU16(FWindow1->Data.data() + OfsFirstVisibleTab, static_cast<uint16_t>(index));
}

void TWorkbookGlobals::FixWindow1() {
  if (!FWindow1 || FWindow1->DataSize() < Window1Size) return;
  uint8_t* data = FWindow1->Data.data();
  // A zero window width or height is stored as 1.
  for (size_t at : {OfsWidth, OfsHeight})
    if (cells::GetU16(data + at) == 0) cells::SetU16(data + at, 1);
}

bool TWorkbookGlobals::Is1904() const {
  return FlagRecordSet(F1904);
}

}  // namespace xls
