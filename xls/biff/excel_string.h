// TExcelString: the BIFF8 string as records hold it. The record form is
//   character count (1 or 2 bytes, fixed by the record), option flags
//   (bit 0 UTF-16, bit 2 far-east data, bit 3 rich-text runs), run count u16
//   (bit 3), far-east size u32 (bit 2), the characters (one byte each when
//   compressed, else UTF-16), the runs (4 bytes each), the far-east data.
// A string is kept in that form; the characters of a string read over
// CONTINUE records are gathered into one width.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/large_allocator.h"
#include "xls/biff/record_cursor.h"
#include "xls/biff/record_writer.h"
#include "xls/biff/rich_string.h"

namespace xls {

namespace string_flags {
inline constexpr uint8_t Wide = 0x01;
inline constexpr uint8_t FarEast = 0x04;
inline constexpr uint8_t Rich = 0x08;
}  // namespace string_flags

// The fields of a string in record form, located in its bytes.
struct TStringLayout {
  uint32_t StrLen = 0;
  uint8_t OptionFlags = 0;
  uint16_t RunCount = 0;
  uint32_t FarEastSize = 0;
  size_t CharsOffset = 0;  // from the count field on
  bool Wide() const { return OptionFlags & string_flags::Wide; }
  size_t CharBytes() const { return StrLen * (Wide() ? 2 : 1); }
  size_t RunsOffset() const { return CharsOffset + CharBytes(); }
  size_t TotalSize() const { return RunsOffset() + 4 * RunCount + FarEastSize; }
  // Reads the header of a record-form string whose count is strLenLength bytes.
  static TStringLayout Of(const uint8_t* form, int strLenLength);
};

// Reads one string from the cursor and appends its record form, with a count
// of strLenLength bytes, to out. The characters of a string that goes on in a
// CONTINUE record start there with a new option byte; when any part is
// UTF-16 the whole string is stored as UTF-16. Reading past the chain raises
// "Error reading record"; out only grows by bytes that were actually read.
// (out is a byte vector, of the heap or of large blocks.)
template <class TBytes>
void ReadRecordString(TRecordCursor& cursor, int strLenLength, TBytes& out);

// The text of a record-form string (compressed bytes widen as Latin-1).
std::u16string DecodeText(const uint8_t* form, const TStringLayout& layout);
std::vector<TRTFRun> DecodeRuns(const uint8_t* form, const TStringLayout& layout);
// The reading the string's far-east data (its phonetic guide) gives the text:
// each phonetic run's characters in place of the characters of text it
// covers, the rest of text as it is; a guide without runs reads the whole
// text. Empty when the string has no guide or an empty one; a guide whose
// runs do not fit the text gives its phonetic characters alone.
std::u16string DecodePhoneticReading(const uint8_t* form, const TStringLayout& layout,
                                     std::u16string_view text);

// Appends the record form of text with a count of strLenLength bytes, stored
// compressed unless a character is above 0xFF or forceWide; runs set bit 3.
template <class TBytes>
void EncodeRecordString(int strLenLength, bool forceWide, std::u16string_view text,
                        std::span<const TRTFRun> runs, TBytes& out);

// A byte vector in large blocks, for pools of strings.
using TLargeBytes = std::vector<uint8_t, core::TLargeAllocator<uint8_t>>;

class TExcelString {
 public:
  // Reads a string from the cursor.
  TExcelString(int strLenLength, TRecordCursor& cursor);
  // Makes a string of text, without runs or far-east data.
  TExcelString(int strLenLength, bool forceWide, std::u16string_view text);

  uint32_t StrLen() const { return Layout().StrLen; }
  uint8_t OptionFlags() const { return Layout().OptionFlags; }
  std::u16string GetValue() const { return DecodeText(form_.data(), Layout()); }
  std::vector<TRTFRun> Runs() const { return DecodeRuns(form_.data(), Layout()); }
  size_t TotalSize() const { return form_.size(); }
  // The record form, count field included.
  std::span<const uint8_t> Bytes() const { return form_; }
  void SaveToStream(TRecordWriter& writer) const { writer.Write(form_.data(), form_.size()); }
  // Copies the record form to dest, with or without the count field.
  void CopyToPtr(uint8_t* dest, bool withCount) const;

 private:
  TStringLayout Layout() const { return TStringLayout::Of(form_.data(), strLenLength_); }

  int strLenLength_;
  std::vector<uint8_t> form_;
};

}  // namespace xls
