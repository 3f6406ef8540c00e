#include "xls/tools/empty_workbook_builder.h"

#include <string>
#include <string_view>
#include <utility>

#include "cells/coding.h"
#include "xls/biff/excel_string.h"
#include "xls/biff/record_ids.h"
#include "xls/biff/record_writer.h"
#include "xls/ole2/ole2_builder.h"

namespace xls {

namespace {

// Every stream of the document is 4,096 bytes, the size from which a stream
// no longer goes into the mini stream: the document is three streams of eight
// sectors, one FAT sector and one directory sector after the header.
constexpr size_t StreamSize = 4096;

// Record ids used only here.
constexpr uint16_t RidCalcCount = 0x000C;
constexpr uint16_t RidCalcMode = 0x000D;
constexpr uint16_t RidDelta = 0x0010;
constexpr uint16_t RidIteration = 0x0011;
constexpr uint16_t RidProtect = 0x0012;
constexpr uint16_t RidPassword = 0x0013;
constexpr uint16_t RidWindowProtect = 0x0019;
constexpr uint16_t RidSelection = 0x001D;
constexpr uint16_t RidPrintHeaders = 0x002A;
constexpr uint16_t RidBackup = 0x0040;
constexpr uint16_t RidCodePage = 0x0042;
constexpr uint16_t RidWriteAccess = 0x005C;
constexpr uint16_t RidSaveRecalc = 0x005F;
constexpr uint16_t RidGridSet = 0x0082;
constexpr uint16_t RidCountry = 0x008C;
constexpr uint16_t RidHideObj = 0x008D;
constexpr uint16_t RidFnGroupCount = 0x009C;
constexpr uint16_t RidMms = 0x00C1;
constexpr uint16_t RidInterfaceHdr = 0x00E1;
constexpr uint16_t RidInterfaceEnd = 0x00E2;
constexpr uint16_t RidPhoneticInfo = 0x00EF;
constexpr uint16_t RidUsesElfs = 0x0160;
constexpr uint16_t RidDsf = 0x0161;
constexpr uint16_t RidProt4Rev = 0x01AF;
constexpr uint16_t RidRefreshAll = 0x01B7;
constexpr uint16_t RidProt4RevPass = 0x01BC;
constexpr uint16_t RidExcel9File = 0x01C0;
constexpr uint16_t RidBookExt = 0x0863;

constexpr uint16_t BofGlobalsType = 0x0005;
constexpr uint16_t BofWorksheetType = 0x0010;
constexpr uint16_t CodePageUtf16 = 1200;
constexpr uint16_t CodePageWestern = 1252;

// A record's data, built field by field.
class TBytes {
 public:
  TBytes& U8(uint8_t v) {
    data_.push_back(v);
    return *this;
  }
  TBytes& U16(uint16_t v) {
    cells::AppendU16(data_, v);
    return *this;
  }
  TBytes& U32(uint32_t v) {
    cells::AppendU32(data_, v);
    return *this;
  }
  TBytes& Double(double v) {
    cells::AppendDouble(data_, v);
    return *this;
  }
  TBytes& Raw(std::string_view bytes) {
    data_.insert(data_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  // A record string with a count of countBytes bytes (compressed).
  TBytes& Text(int countBytes, std::u16string_view text) {
    EncodeRecordString(countBytes, false, text, {}, data_);
    return *this;
  }
  // A property set's 8-bit string: its size with the terminating zero, the
  // characters, the zero, then zeros up to a multiple of 4 bytes.
  TBytes& PropertyString(std::string_view text) {
    U32(static_cast<uint32_t>(text.size() + 1)).Raw(text).U8(0);
    while (data_.size() % 4) U8(0);
    return *this;
  }
  TBytes& PadTo(size_t size) {
    data_.resize(size, 0);
    return *this;
  }
  size_t Size() const { return data_.size(); }
  std::vector<uint8_t> Take() { return std::move(data_); }

 private:
  std::vector<uint8_t> data_;
};

using TRecords = std::vector<std::pair<uint16_t, std::vector<uint8_t>>>;

size_t SizeOf(const TRecords& records) {
  size_t size = 0;
  for (const auto& [id, data] : records) size += 4 + data.size();
  return size;
}

std::vector<uint8_t> Bof(uint16_t type) {
  // BIFF8, the section type, the build and year of the writing application,
  // the file history flags and the lowest BIFF version that can read it.
  return TBytes()
      .U16(0x0600)
      .U16(type)
      .U16(0x0DBB)
      .U16(0x07CC)
      .U32(0x000000C1)
      .U32(0x00000006)
      .Take();
}

std::vector<uint8_t> U16Data(uint16_t value) {
  return TBytes().U16(value).Take();
}

std::vector<uint8_t> Font() {
  // Arial, 10 point, automatic colour, normal weight.
  return TBytes()
      .U16(200)
      .U16(0)
      .U16(0x7FFF)
      .U16(400)
      .U16(0)
      .U8(0)
      .U8(0)
      .U8(0)
      .U8(0)
      .Text(1, u"Arial")
      .Take();
}

// A style XF (locked, style bit, parent 0xFFF) or the default cell XF, with
// bottom vertical alignment and the automatic pattern colours. usedFlags are
// the attribute groups a style XF leaves to its cells.
std::vector<uint8_t> Xf(uint16_t font, uint16_t format, bool style, uint8_t usedFlags) {
  return TBytes()
      .U16(font)
      .U16(format)
      .U16(style ? 0xFFF5 : 0x0001)
      .U8(0x20)
      .U8(0)
      .U8(0)
      .U8(usedFlags)
      .U16(0)
      .U16(0)
      .U32(0)
      .U16(0x20C0)
      .Take();
}

// A built-in style: its XF with bit 15 set, the built-in style number, level 0xFF.
std::vector<uint8_t> Style(uint16_t xf, uint8_t builtIn) {
  return TBytes().U16(static_cast<uint16_t>(0x8000 | xf)).U8(builtIn).U8(0xFF).Take();
}

TRecords Globals(uint32_t sheetOffset) {
  TRecords r;
  r.emplace_back(rid::Bof, Bof(BofGlobalsType));
  r.emplace_back(RidInterfaceHdr, U16Data(CodePageUtf16));
  r.emplace_back(RidMms, U16Data(0));
  r.emplace_back(RidInterfaceEnd, std::vector<uint8_t>());
  // The user name, padded with blanks to the record's fixed 112 bytes.
  r.emplace_back(RidWriteAccess, TBytes().Text(2, u"Varnel").Raw(std::string(112 - 9, ' ')).Take());
  r.emplace_back(RidCodePage, U16Data(CodePageUtf16));
  r.emplace_back(RidDsf, U16Data(0));
  r.emplace_back(RidExcel9File, std::vector<uint8_t>());
  r.emplace_back(rid::TabId, U16Data(1));
  r.emplace_back(RidFnGroupCount, U16Data(14));
  for (uint16_t id : {RidWindowProtect, RidProtect, RidPassword, RidProt4Rev, RidProt4RevPass})
    r.emplace_back(id, U16Data(0));
  // Position 360, 240; size 14940 x 9150; horizontal and vertical scroll bars
  // and sheet tabs shown; tab 0 active and first; one selected tab; tab bar 60%.
  r.emplace_back(rid::Window1, TBytes()
                                   .U16(360)
                                   .U16(240)
                                   .U16(14940)
                                   .U16(9150)
                                   .U16(0x38)
                                   .U16(0)
                                   .U16(0)
                                   .U16(1)
                                   .U16(600)
                                   .Take());
  r.emplace_back(RidBackup, U16Data(0));
  r.emplace_back(RidHideObj, U16Data(0));
  r.emplace_back(rid::Date1904, U16Data(0));
  r.emplace_back(rid::Precision, U16Data(1));
  r.emplace_back(RidRefreshAll, U16Data(0));
  r.emplace_back(rid::BookBool, U16Data(0));
  for (int i = 0; i < 4; ++i) r.emplace_back(rid::Font, Font());
  // The built-in currency and accounting formats, written out with the
  // currency text "$U".
  const std::pair<uint16_t, std::u16string_view> formats[] = {
      {5, u"\"$U\"\\ #,##0;\"$U\"\\ \\-#,##0"},
      {6, u"\"$U\"\\ #,##0;[Red]\"$U\"\\ \\-#,##0"},
      {7, u"\"$U\"\\ #,##0.00;\"$U\"\\ \\-#,##0.00"},
      {8, u"\"$U\"\\ #,##0.00;[Red]\"$U\"\\ \\-#,##0.00"},
      {41, u"_ * #,##0_ ;_ * \\-#,##0_ ;_ * \"-\"_ ;_ @_ "},
      {42, u"_ \"$U\"\\ * #,##0_ ;_ \"$U\"\\ * \\-#,##0_ ;_ \"$U\"\\ * \"-\"_ ;_ @_ "},
      {43, u"_ * #,##0.00_ ;_ * \\-#,##0.00_ ;_ * \"-\"??_ ;_ @_ "},
      {44, u"_ \"$U\"\\ * #,##0.00_ ;_ \"$U\"\\ * \\-#,##0.00_ ;_ \"$U\"\\ * \"-\"??_ ;_ @_ "},
  };
  for (const auto& [id, code] : formats)
    r.emplace_back(rid::Format, TBytes().U16(id).Text(2, code).Take());
  // XF 0 the Normal style, 1-14 the outline level styles (fonts 1 and 2 for
  // the first two levels), 15 the default cell format, 16-20 the number
  // styles Comma, Comma [0], Currency, Currency [0] and Percent.
  r.emplace_back(rid::XF, Xf(0, 0, true, 0x00));
  for (uint16_t i = 1; i <= 14; ++i)
    r.emplace_back(rid::XF, Xf(i <= 2 ? 1 : i <= 4 ? 2 : 0, 0, true, 0xF4));
  r.emplace_back(rid::XF, Xf(0, 0, false, 0x00));
  for (uint16_t format : {43, 41, 44, 42, 9}) r.emplace_back(rid::XF, Xf(1, format, true, 0xF8));
  r.emplace_back(rid::Style, Style(0, 0));
  const std::pair<uint16_t, uint8_t> styles[] = {{16, 3}, {17, 6}, {18, 4}, {19, 7}, {20, 5}};
  for (const auto& [xf, builtIn] : styles) r.emplace_back(rid::Style, Style(xf, builtIn));
  r.emplace_back(RidUsesElfs, U16Data(1));
  r.emplace_back(rid::BoundSheet, TBytes().U32(sheetOffset).U8(0).U8(0).Text(1, u"Sheet1").Take());
  r.emplace_back(RidCountry, TBytes().U16(1).U16(598).Take());
  r.emplace_back(rid::RecalcId, TBytes().U16(rid::RecalcId).U16(0).U32(114210).Take());
  r.emplace_back(rid::Sst, TBytes().U32(0).U32(0).Take());
  r.emplace_back(rid::ExtSst, U16Data(8));
  // Future record header (the id again, no flags, 8 reserved bytes), the
  // record's size, no options.
  r.emplace_back(RidBookExt, TBytes().U16(RidBookExt).U16(0).U32(0).U32(0).U32(20).U32(0).Take());
  r.emplace_back(rid::Eof, std::vector<uint8_t>());
  return r;
}

// The sheet section starting at stream position sheetOffset.
TRecords Sheet(uint32_t sheetOffset) {
  TRecords before;  // the records before DEFCOLWIDTH, INDEX last filled in
  before.emplace_back(rid::Bof, Bof(BofWorksheetType));
  before.emplace_back(rid::Index, std::vector<uint8_t>());
  before.emplace_back(RidCalcMode, U16Data(1));
  before.emplace_back(RidCalcCount, U16Data(100));
  before.emplace_back(rid::RefMode, U16Data(1));
  before.emplace_back(RidIteration, U16Data(0));
  before.emplace_back(RidDelta, TBytes().Double(0.001).Take());
  before.emplace_back(RidSaveRecalc, U16Data(1));
  before.emplace_back(RidPrintHeaders, U16Data(0));
  before.emplace_back(rid::PrintGridLines, U16Data(0));
  before.emplace_back(RidGridSet, U16Data(1));
  before.emplace_back(rid::Guts, TBytes().U16(0).U16(0).U16(0).U16(0).Take());
  before.emplace_back(rid::DefaultRowHeight, TBytes().U16(0).U16(255).Take());
  before.emplace_back(rid::WsBool, U16Data(0x04C1));
  before.emplace_back(rid::Header, std::vector<uint8_t>());
  before.emplace_back(rid::Footer, std::vector<uint8_t>());
  before.emplace_back(rid::HCenter, U16Data(0));
  before.emplace_back(rid::VCenter, U16Data(0));
  // Paper 0, scale 255, first page 1, fit 1 x 1, no printer settings,
  // resolutions 0, header and footer margins 0.5 inch, copies 0.
  before.emplace_back(rid::Setup, TBytes()
                                      .U16(0)
                                      .U16(255)
                                      .U16(1)
                                      .U16(1)
                                      .U16(1)
                                      .U16(4)
                                      .U16(0)
                                      .U16(0)
                                      .Double(0.5)
                                      .Double(0.5)
                                      .U16(0)
                                      .Take());
  // INDEX: no rows, and the stream position of DEFCOLWIDTH.
  before[1].second = TBytes().U32(0).U32(0).U32(0).U32(0).Take();
  const uint32_t defColWidthAt = sheetOffset + static_cast<uint32_t>(SizeOf(before));
  before[1].second = TBytes().U32(0).U32(0).U32(0).U32(defColWidthAt).Take();

  TRecords r = std::move(before);
  r.emplace_back(rid::DefColWidth, U16Data(8));
  r.emplace_back(rid::Dimensions, TBytes().U32(0).U32(0).U16(0).U16(0).U16(0).Take());
  // Grid lines, headers, zeros, automatic grid colour, outline symbols,
  // selected, shown in the window; grid line colour 64.
  r.emplace_back(rid::Window2,
                 TBytes().U16(0x06B6).U16(0).U16(0).U16(64).U16(0).U16(0).U16(0).U32(0).Take());
  // The active cell A1 in the top-left pane, one range A1:A1.
  r.emplace_back(RidSelection,
                 TBytes().U8(3).U16(0).U16(0).U16(0).U16(1).U16(0).U16(0).U8(0).U8(0).Take());
  // Phonetic guides: font 0, Hiragana, no ranges.
  r.emplace_back(RidPhoneticInfo, TBytes().U16(0).U16(0x0037).U16(0).Take());
  r.emplace_back(rid::Eof, std::vector<uint8_t>());
  return r;
}

std::vector<uint8_t> WorkbookStream() {
  const uint32_t sheetOffset = static_cast<uint32_t>(SizeOf(Globals(0)));
  std::vector<uint8_t> stream;
  TRecordWriter writer([&](const uint8_t* p, size_t n) { stream.insert(stream.end(), p, p + n); });
  for (const TRecords& section : {Globals(sheetOffset), Sheet(sheetOffset)})
    for (const auto& [id, data] : section) writer.WriteRecord(id, data);
  writer.Flush();
  stream.resize(StreamSize, 0);
  return stream;
}

// A property set stream with one section: byte order, version 0, the
// originating system, no class id, then the section's format id and offset.
std::vector<uint8_t> PropertySet(std::string_view formatId,
                                 std::vector<std::pair<uint32_t, std::vector<uint8_t>>> props) {
  const size_t sectionAt = 28 + 20;
  TBytes section;
  section.U32(0).U32(static_cast<uint32_t>(props.size()));
  size_t valueAt = 8 + 8 * props.size();
  for (const auto& [id, value] : props) {
    section.U32(id).U32(static_cast<uint32_t>(valueAt));
    valueAt += value.size();
  }
  std::vector<uint8_t> bytes = section.Take();
  for (const auto& [id, value] : props) bytes.insert(bytes.end(), value.begin(), value.end());
  cells::SetU32(bytes.data(), static_cast<uint32_t>(bytes.size()));

  TBytes stream;
  stream.U16(0xFFFE)
      .U16(0)
      .U32(0x00020005)
      .Raw(std::string(16, '\0'))
      .U32(1)
      .Raw(formatId)
      .U32(sectionAt);
  std::vector<uint8_t> out = stream.Take();
  out.insert(out.end(), bytes.begin(), bytes.end());
  out.resize(StreamSize, 0);
  return out;
}

constexpr uint32_t VtI2 = 0x0002, VtI4 = 0x0003, VtLpstr = 0x001E, VtVariant = 0x000C,
                   VtVector = 0x1000;

std::vector<uint8_t> CodePageProperty() {
  return TBytes().U32(VtI2).U16(CodePageWestern).U16(0).Take();
}

std::vector<uint8_t> SummaryInformation() {
  constexpr std::string_view fmtid(
      "\xE0\x85\x9F\xF2\xF9\x4F\x68\x10\xAB\x91\x08\x00\x2B\x27\xB3\xD9", 16);
  constexpr uint32_t pidCodePage = 1, pidAppName = 0x12;
  return PropertySet(
      fmtid, {{pidCodePage, CodePageProperty()},
              {pidAppName, TBytes().U32(VtLpstr).PropertyString("Microsoft Excel").Take()}});
}

std::vector<uint8_t> DocumentSummaryInformation() {
  constexpr std::string_view fmtid(
      "\x02\xD5\xCD\xD5\x9C\x2E\x1B\x10\x93\x97\x08\x00\x2B\x2C\xF9\xAE", 16);
  constexpr uint32_t pidCodePage = 1, pidHeadingPairs = 0x0C, pidDocParts = 0x0D;
  // One heading, "Worksheets", over one part: the sheet's name.
  std::vector<uint8_t> headings = TBytes()
                                      .U32(VtVector | VtVariant)
                                      .U32(2)
                                      .U32(VtLpstr)
                                      .PropertyString("Worksheets")
                                      .U32(VtI4)
                                      .U32(1)
                                      .Take();
  std::vector<uint8_t> parts =
      TBytes().U32(VtVector | VtLpstr).U32(1).PropertyString("Sheet1").Take();
  return PropertySet(fmtid, {{pidCodePage, CodePageProperty()},
                             {pidHeadingPairs, std::move(headings)},
                             {pidDocParts, std::move(parts)}});
}

}  // namespace

std::vector<uint8_t> BuildEmptyWorkbook() {
  TOle2Builder builder = TOle2Builder::Flat({
      {u"Workbook", WorkbookStream()},
      {u"\x05SummaryInformation", SummaryInformation()},
      {u"\x05"
       u"DocumentSummaryInformation",
       DocumentSummaryInformation()},
  });
  // The directory as a balanced red-black tree ordered by name length:
  // SummaryInformation at the top, Workbook left of it, the other right.
  builder.RootChild = 2;
  builder.Entries[1].Left = 1;
  builder.Entries[1].Right = 3;
  builder.Entries[0].Right = FREESECT;
  builder.Entries[0].Colour = builder.Entries[2].Colour = DECOLOR_RED;
  return builder.Build().Bytes;
}

}  // namespace xls
