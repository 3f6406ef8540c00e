/*
 * Loads a workbook stream by walking its records: the globals section reads first and each later
 * BOF starts a sheet section that is handed the globals' shared-string table. Saving runs in two
 * phases. PrepareSave fixes code names, rows, string references, the window record and sheet
 * offsets, and returns each section's size. WriteSections then writes the globals and the sheets
 * in order, checking each against that size.
 */
#include "xls/model/workbook.h"

#include "core/large_allocator.h"

#include <unicode/uchar.h>

#include <algorithm>

#include "core/error.h"
#include "xls/biff/biff_errors.h"
#include "xls/biff/record_ids.h"
#include "xls/biff/record_reader.h"
#include "xls/model/record_classes.h"
#include "xls/model/worksheet.h"

namespace xls {

namespace {

// Loading pulls the container's bytes in pieces of 1 MiB (1 << 20 bytes).
constexpr size_t ReadChunk = 1 << 20;

// Upper-cases each UTF-16 unit on its own through ICU, so code names compare without regard to
// case.
std::u16string UpperCase(std::u16string text) {
  for (char16_t& c : text) c = static_cast<char16_t>(u_toupper(c));
  return text;
}

// The decimal digits of text plus one ("" counts as 0, leading zeros go).
std::u16string Increment(std::u16string digits) {
  // find_first_not_of returns npos for "" or all zeros, and min clamps that to the size: "007"
  // becomes "7", and "000" becomes "", which counts as 0.
  digits.erase(0, std::min(digits.find_first_not_of(u'0'), digits.size()));
  // Carries from the right, turning each trailing '9' into '0'. For "199", i stops at 1 with
  // "100", and the '1' is then bumped to give "200".
  size_t i = digits.size();
  while (i > 0 && digits[i - 1] == u'9') digits[--i] = u'0';
  // When every digit was 9, or the string is empty, a leading '1' is added: "99" gives "100" and
  // "" gives "1".
  if (i == 0)
    digits.insert(digits.begin(), u'1');
  else
    ++digits[i - 1];
  return digits;
}

}  // namespace

TSheet& TWorkbook::Sheet(size_t index) const {
  CheckSheetIndex(index, FSheets.size());
  return *FSheets[index];
}

void TWorkbook::Clear() {
  FSheets.clear();  // before the globals: their cells hold shared strings
  FGlobals.Clear();
}

void TWorkbook::LoadFromStream(TOle2File& container) {
  // Read in pieces, so that the memory taken grows only with the data the
  // container actually delivers, into room for as much as the document holds.
  std::vector<uint8_t, core::TLargeBufferAllocator<uint8_t>> bytes;
  // Reserves the smaller of the stream length and the document size, so a stream length beyond the
  // document reserves no more than the document holds.
  bytes.reserve(static_cast<size_t>(std::min(container.Length(), container.DocumentSize())));
  while (!container.Eof()) {
    // Each pass takes ReadChunk bytes or whatever is left, so a 2.5 MiB stream takes reads of 1, 1
    // and 0.5 MiB. Growing the vector first gives ReadMem a destination inside it.
    const size_t n = static_cast<size_t>(
        std::min<int64_t>(ReadChunk, container.Length() - container.Position()));
    bytes.resize(bytes.size() + n);
    container.ReadMem(bytes.data() + bytes.size() - n, n);
  }
  LoadFromBytes(bytes);
}

void TWorkbook::LoadFromBytes(std::span<const uint8_t> stream) {
  // Drops any earlier sheets and globals, so a second load does not mix with the first.
  Clear();
  TRecordReader reader(stream, CreateRecord);
  TRecordHeader header;
  // header is passed on by reference, so each section's loader advances it past the records it
  // consumes.
  reader.ReadHeader(header);
  bool globalsLoaded = false;
  // An id of 0 ends the stream, so zero padding after the last EOF is harmless.
  while (!reader.NextEof(3) && header.Id != 0) {
    std::unique_ptr<TBaseRecord> record = reader.LoadRecord(header);
    if (record->Id == rid::Bof) {
      // A BOF shorter than 4 bytes gets type 0 and is treated as a sheet section, not as globals.
      const uint16_t type = record->DataSize() >= 4 ? cells::GetU16(record->Data.data() + 2) : 0;
      if (type == BofGlobals) {
        // A second globals section would free the strings loaded sheets use.
        if (globalsLoaded) RaiseRecordsInvalid();
        FGlobals.LoadFromStream(reader, header, std::move(record));
        globalsLoaded = true;
      } else {
        std::unique_ptr<TSheet> sheet = CreateSheetSection(type);
        // The sheet gets the globals' shared-string table to resolve its string cells.
        sheet->LoadFromStream(reader, header, std::move(record), FGlobals.SST());
        FSheets.push_back(std::move(sheet));
      }
    } else if (record->Id != rid::Eof) {
      RaiseRecordsInvalid();
    }
    // Once as many sheets have loaded as the globals report, loading stops, and anything after the
    // last listed sheet is ignored.
    if (FGlobals.SheetCount() > 0 && FSheets.size() == FGlobals.SheetCount()) break;
  }
  // EndLoad on the shared strings runs once, after every section has loaded.
  FGlobals.SST().EndLoad();
}

// Gathers the code names in use, then names each sheet that lacks one after its sheet name.
// Trailing digits are split off and incremented until the name is free. "Data" when taken becomes
// "Data1", and "Sheet09" when taken becomes "Sheet10".
void TWorkbook::FixCodeNames() {
  std::vector<std::u16string> used;
  if (!FGlobals.CodeName().empty()) used.push_back(UpperCase(FGlobals.CodeName()));
  for (const auto& sheet : FSheets)
    if (std::u16string name = sheet->CodeName(); !name.empty()) used.push_back(UpperCase(name));
  auto taken = [&](const std::u16string& name) {
    return std::find(used.begin(), used.end(), UpperCase(name)) != used.end();
  };
  // Only sheets that have both a section and a sheet name in the globals are named.
  for (size_t i = 0; i < FSheets.size() && i < FGlobals.SheetCount(); ++i) {
    if (!FSheets[i]->CodeName().empty()) continue;
    const std::u16string name = FGlobals.SheetName(i);
    size_t digitsAt = name.size();
    while (digitsAt > 0 && name[digitsAt - 1] >= u'0' && name[digitsAt - 1] <= u'9') --digitsAt;
    const std::u16string base = name.substr(0, digitsAt);
    std::u16string digits = name.substr(digitsAt);
    std::u16string candidate = base + digits;
    while (taken(candidate)) {
      digits = Increment(digits);
      candidate = base + digits;
    }
    FSheets[i]->SetCodeName(candidate);
    // Recording each new name stops a later sheet from getting the same one.
    used.push_back(UpperCase(candidate));
  }
}

// sizes[0] is the globals size, and each sheet's offset is the sum of all sizes before it. With
// globals of 1000 bytes and a first sheet of 500, sheet 0 sits at 1000 and sheet 1 at 1500.
std::vector<int64_t> TWorkbook::FixOffsets(bool needsRecalc) {
  std::vector<int64_t> sizes;
  sizes.push_back(FGlobals.TotalSize());
  // Each offset goes into the globals' entry for the matching sheet, so both counts must agree.
  if (FSheets.size() != FGlobals.SheetCount()) RaiseRecordsInvalid();
  int64_t offset = sizes[0];
  for (size_t i = 0; i < FSheets.size(); ++i) {
    FGlobals.SheetSetOffset(i, static_cast<uint32_t>(offset));
    sizes.push_back(FSheets[i]->FixTotalSize(needsRecalc));
    offset += sizes.back();
  }
  return sizes;
}

void TWorkbook::FixVisibleSheets() {
  size_t firstVisible = FSheets.size();
  // Scanning from last to first leaves firstVisible at the lowest visible index, and a selected
  // sheet that is not visible aborts the save.
  for (size_t i = FSheets.size(); i-- > 0;) {
    if (FGlobals.SheetVisible(i) == TSheetVisible::Visible)
      firstVisible = i;
    else if (FSheets[i]->Selected())
      throw core::EVarnelError("To save this file, you must select a visible sheet");
  }
  if (firstVisible == FSheets.size())
    throw core::EVarnelError("There are not visible sheets on the file");
  FGlobals.SetFirstSheetVisible(firstVisible);
}

void TWorkbook::SetActiveSheet(size_t index) {
  CheckSheetIndex(index, FSheets.size());
  // Every sheet is deselected first, so exactly the chosen one ends up selected.
  for (const auto& sheet : FSheets) sheet->SetSelected(false);
  FGlobals.SetActiveSheet(index);
  FSheets[index]->SetSelected(true);
}

void TWorkbook::InsertEmptySheets(size_t before, size_t count, std::span<const uint8_t> section) {
  // before may equal the sheet count, which appends.
  CheckSheetIndex(before, FSheets.size() + 1);
  for (size_t i = 0; i < count; ++i) {
    auto sheet = std::make_unique<TWorkSheet>();
    sheet->LoadFromSection(section, FGlobals.SST());
    sheet->SetSelected(false);
    // The globals get an entry at the same index, keeping the sheet list and the globals' sheet
    // list aligned.
    FGlobals.InsertSheet(before + i);
    FSheets.insert(FSheets.begin() + static_cast<std::ptrdiff_t>(before + i), std::move(sheet));
  }
}

// Code names, rows and string references are fixed before FixOffsets measures the sizes, so the
// sizes reflect those changes.
std::vector<int64_t> TWorkbook::PrepareSave(bool needsRecalc) {
  if (FGlobals.HasMacro()) FixCodeNames();
  for (const auto& sheet : FSheets) sheet->FixRows();
  FGlobals.SST().FixRefs();
  FGlobals.FixWindow1();
  std::vector<int64_t> sizes = FixOffsets(needsRecalc);
  FixVisibleSheets();
  return sizes;
}

void TWorkbook::WriteSections(TRecordWriter& writer, const std::vector<int64_t>& sizes) {
  // Each section must write exactly the size its offset was computed from.
  auto check = [&](int64_t start, int64_t size) {
    // A section whose written length differs from its measured size would leave the stored offsets
    // pointing to the wrong place, so writing stops with an internal error.
    if (writer.Position() - start != size) RaiseInternal("section size differs from its offset");
  };
  int64_t start = writer.Position();
  FGlobals.SaveToStream(writer);
  check(start, sizes[0]);
  for (size_t i = 0; i < FSheets.size(); ++i) {
    start = writer.Position();
    FSheets[i]->SaveToStream(writer);
    check(start, sizes[i + 1]);
  }
  writer.Flush();
}

void TWorkbook::SaveToWriter(TRecordWriter& writer, bool needsRecalc) {
  WriteSections(writer, PrepareSave(needsRecalc));
}

void TWorkbook::SaveToStream(TOle2File& container, bool needsRecalc) {
  const std::vector<int64_t> sizes = PrepareSave(needsRecalc);
  int64_t total = 0;
  for (int64_t size : sizes) total += size;
  // The container is told the total of all section sizes before any byte is written. The writer
  // then forwards each chunk to WriteMem.
  container.ReserveStream(total);
  TRecordWriter writer([&](const uint8_t* data, size_t count) { container.WriteMem(data, count); });
  WriteSections(writer, sizes);
}

}  // namespace xls
