// TWorkbookGlobals: the globals section of a workbook stream — the shared
// strings, the external references, the sheet list, the names, the drawing
// group, the XF, FONT and FORMAT lists and every other record in file order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "xls/biff/base_record.h"
#include "xls/biff/record_list.h"
#include "xls/biff/record_reader.h"
#include "xls/model/bound_sheets.h"
#include "xls/model/font_list.h"
#include "xls/model/format_list.h"
#include "xls/model/references.h"
#include "xls/model/sst.h"
#include "xls/model/xf_list.h"

namespace xls {

// Stands in FMiscRecords where the first record of a sub-list (XF, FONT,
// FORMAT) was met, and writes the whole list there. Its own size is 0: the
// list's size is counted on its own.
class TSubListRecord : public TBaseRecord {
 public:
  explicit TSubListRecord(const TBaseRecordList& list) : TBaseRecord(0, {}), list_(&list) {}
  void SaveToStream(TRecordWriter& writer) const override { list_->SaveToStream(writer); }
  int64_t TotalSize() const override { return 0; }

 private:
  const TBaseRecordList* list_;
};

class TWorkbookGlobals {
 public:
  void Clear();
  // Loads the section that bof opens, up to its EOF; header as for TSheet.
  void LoadFromStream(TRecordReader& reader, TRecordHeader& header,
                      std::unique_ptr<TBaseRecord> bof);
  // The exact size SaveToStream writes (call TSST::FixRefs first).
  int64_t TotalSize();
  void SaveToStream(TRecordWriter& writer);

  size_t SheetCount() const { return FBoundSheets.Count(); }
  std::u16string SheetName(size_t index) const;
  void SetSheetName(size_t index, std::u16string_view value);
  TSheetVisible SheetVisible(size_t index) const;
  void SheetSetOffset(size_t index, uint32_t offset);
  // Inserts a visible worksheet named "SheetN" (the first free N after the
  // last one given) before sheet index (SheetCount() appends); external
  // references, the sheet scopes of names and WINDOW1's active sheet keep
  // naming the sheets they named.
  void InsertSheet(size_t index);
  // WINDOW1's active sheet; 0 when there is no WINDOW1.
  size_t ActiveSheet() const;
  // Makes sheet index WINDOW1's active sheet, first visible tab 0, one selected tab.
  void SetActiveSheet(size_t index);
  void SetFirstSheetVisible(size_t index);
  // Writes a width or height of 0 as 1.
  void FixWindow1();

  bool Is1904() const;
  bool HasMacro() const { return FHasMacro; }
  const std::u16string& CodeName() const { return FCodeName; }

  TSST& SST() { return FSST; }
  TReferences& References() { return FReferences; }
  TBoundSheetList& BoundSheets() { return FBoundSheets; }
  const TBaseRecordList& Names() const { return FNames; }
  // The MSODRAWINGGROUP records; the data of all of them with their CONTINUE
  // records, concatenated, is the drawing group's Escher stream.
  TBaseRecordList& DrawingGroup() { return FDrawingGroup; }
  std::vector<uint8_t> DrawingGroupBytes() const;
  TXFRecordList& XF() { return FXF; }
  TFontRecordList& Fonts() { return FFonts; }
  TFormatRecordList& Formats() { return FFormats; }
  const TBaseRecord* Palette() const { return FPaletteCache; }

 private:
  // Raises "Sheet number "%d" invalid. Must be between %d and %d".
  void CheckSheet(size_t index) const;
  // Adds a record of a sub-list, and the list's placeholder for its first one.
  void AddToSubList(TBaseRecordList& list, std::unique_ptr<TBaseRecord> record);

  std::unique_ptr<TBaseRecord> Bof;
  std::unique_ptr<TBaseRecord> Eof;
  TSST FSST;
  TReferences FReferences;
  TBoundSheetList FBoundSheets;
  TBaseRecordList FMiscRecords;
  TBaseRecordList FNames;
  TBaseRecordList FDrawingGroup;  // MSODRAWINGGROUP records
  TXFRecordList FXF;
  TFontRecordList FFonts;
  TFormatRecordList FFormats;
  // Typed references into FMiscRecords; they never own.
  TBaseRecord* FWindow1 = nullptr;
  TBaseRecord* F1904 = nullptr;
  TBaseRecord* FPaletteCache = nullptr;
  bool FHasMacro = false;
  bool FIsXltTemplate = false;
  std::u16string FCodeName;
};

}  // namespace xls
