/*
 * Reads, builds and decodes BIFF8 strings in their record form. ReadRecordString gathers a string
 * that runs over CONTINUE records from a TRecordCursor into one contiguous form of a single width.
 * TStringLayout::Of then locates the fields in those bytes, and DecodeText, DecodeRuns and
 * DecodePhoneticReading read from them. EncodeRecordString writes the form from text and runs, and
 * TExcelString keeps one form built either way.
 */
#include "xls/biff/excel_string.h"

#include <algorithm>
#include <cstring>

#include "cells/coding.h"
#include "core/error.h"
#include "xls/biff/biff_errors.h"

namespace xls {

namespace {

// Only 1- and 2-byte counts are accepted; any other length would misplace the option byte, so both
// the reader and the encoder check it first.
void CheckStrLenLength(int strLenLength) {
  if (strLenLength != 1 && strLenLength != 2)
    throw core::EVarnelError("StrLenLength should be 1 or 2");
}

// A 1-byte count keeps only the low byte, so the caller must keep the count at or below 0xFF.
void PutCount(uint8_t* p, int strLenLength, uint32_t count) {
  if (strLenLength == 1)
    p[0] = static_cast<uint8_t>(count);
  else
    cells::SetU16(p, static_cast<uint16_t>(count));
}

// Copies count bytes of the cursor's chain to out, one record at a time, so
// that out grows only by what the data holds.
template <class TBytes>
void AppendRaw(TRecordCursor& cursor, size_t count, TBytes& out) {
  while (count > 0) {
    // When the current record is used up, reading moves on to the next CONTINUE record; if there
    // is none, the read fails before anything more is appended.
    if (cursor.LeftInRecord() == 0 && !cursor.NextRecord()) RaiseErrorReadingRecord();
    size_t n = std::min(count, cursor.LeftInRecord());
    out.insert(out.end(), cursor.Current(), cursor.Current() + n);
    cursor.Skip(n);
    count -= n;
  }
}

}  // namespace

// Walks the header in order: the count, the flags, then the run count only when bit 3 is set and
// the far-east size only when bit 2 is set. For example, a 2-byte count with flags 0x0C gives
// CharsOffset 2+1+2+4 = 9.
TStringLayout TStringLayout::Of(const uint8_t* form, int strLenLength) {
  TStringLayout layout;
  layout.StrLen = strLenLength == 1 ? form[0] : cells::GetU16(form);
  size_t at = strLenLength;
  layout.OptionFlags = form[at++];
  if (layout.OptionFlags & string_flags::Rich) {
    layout.RunCount = cells::GetU16(form + at);
    at += 2;
  }
  if (layout.OptionFlags & string_flags::FarEast) {
    layout.FarEastSize = cells::GetU32(form + at);
    at += 4;
  }
  layout.CharsOffset = at;
  return layout;
}

template <class TBytes>
void ReadRecordString(TRecordCursor& cursor, int strLenLength, TBytes& out) {
  CheckStrLenLength(strLenLength);
  const size_t start = out.size();
  // Nine bytes hold the largest header: a 2-byte count, the flags, the run count and the far-east
  // size.
  uint8_t head[9];
  const uint32_t count = strLenLength == 1 ? cursor.ReadU8() : cursor.ReadU16();
  uint8_t flags = cursor.ReadU8();
  size_t headSize = strLenLength + 1;
  uint16_t runCount = 0;
  uint32_t farEastSize = 0;
  if (flags & string_flags::Rich) {
    runCount = cursor.ReadU16();
    cells::SetU16(head + headSize, runCount);
    headSize += 2;
  }
  if (flags & string_flags::FarEast) {
    farEastSize = cursor.ReadU32();
    cells::SetU32(head + headSize, farEastSize);
    headSize += 4;
  }
  PutCount(head, strLenLength, count);
  head[strLenLength] = flags;
  out.insert(out.end(), head, head + headSize);
  // flagsAt records where the flags byte sits in out, so that its wide bit can be set to the final
  // width once all characters are in.
  const size_t flagsAt = start + strLenLength;
  const size_t charsAt = out.size();

  // The characters, chunk by chunk; each CONTINUE record opens with the
  // option byte of the characters it holds.
  bool wide = flags & string_flags::Wide;
  uint32_t done = 0;
  bool firstChunk = true;
  bool chunkWide = wide;
  while (done < count) {
    // The first chunk reads on in the current record. A later chunk, or a first chunk whose record
    // is already used up, must start exactly at a CONTINUE boundary, and that record's first byte
    // is the chunk's option byte.
    if (!firstChunk || cursor.LeftInRecord() == 0) {
      // Bytes left over in the record mean the previous chunk stopped short of the boundary, and
      // this is refused.
      if (cursor.LeftInRecord() > 0 || !cursor.NextRecord()) RaiseErrorReadingRecord();
      if (cursor.LeftInRecord() == 0) RaiseErrorReadingRecord();
      chunkWide = cursor.ReadU8() & string_flags::Wide;
    }
    firstChunk = false;
    // When a compressed string meets a UTF-16 chunk, everything gathered so far is widened, so the
    // string keeps one width.
    if (chunkWide && !wide) {
      // The string so far was compressed: widen what was read.
      const size_t narrow = out.size() - charsAt;
      out.resize(charsAt + 2 * narrow);
      // Widening runs backward from the end, so each byte is moved before its slot is overwritten:
      // 61 62 becomes 61 00 62 00.
      for (size_t i = narrow; i-- > 0;) {
        out[charsAt + 2 * i] = out[charsAt + i];
        out[charsAt + 2 * i + 1] = 0;
      }
      wide = true;
    }
    const size_t unit = chunkWide ? 2 : 1;
    // A chunk takes whole characters only. With 5 bytes left and UTF-16, n is 2, and the odd byte
    // left over then fails the next chunk's boundary check.
    const uint32_t n =
        static_cast<uint32_t>(std::min<size_t>(count - done, cursor.LeftInRecord() / unit));
    // Zero means the record has no room for even one character (for example, one byte left for
    // UTF-16); without this check the loop would never advance.
    if (n == 0) RaiseErrorReadingRecord();
    const uint8_t* p = cursor.Current();
    if (chunkWide || !wide) {
      out.insert(out.end(), p, p + n * unit);
    } else {
      // A compressed chunk in a string that is already wide is stored byte by byte with a zero
      // high byte.
      for (uint32_t i = 0; i < n; ++i) {
        out.push_back(p[i]);
        out.push_back(0);
      }
    }
    cursor.Skip(n * unit);
    done += n;
  }
  // The stored flags byte shows the width the gathered characters ended in, not the width of the
  // first chunk.
  if (wide)
    out[flagsAt] |= string_flags::Wide;
  else
    out[flagsAt] &= ~string_flags::Wide;

  // The runs (4 bytes each) and the far-east data follow the characters and are copied raw,
  // possibly across further CONTINUE records.
  AppendRaw(cursor, 4 * static_cast<size_t>(runCount), out);
  AppendRaw(cursor, farEastSize, out);
}

std::u16string DecodeText(const uint8_t* form, const TStringLayout& layout) {
  std::u16string text(layout.StrLen, u'\0');
  const uint8_t* p = form + layout.CharsOffset;
  if (layout.Wide())
    for (uint32_t i = 0; i < layout.StrLen; ++i)
      text[i] = static_cast<char16_t>(cells::GetU16(p + 2 * i));
  else
    for (uint32_t i = 0; i < layout.StrLen; ++i) text[i] = p[i];
  return text;
}

std::vector<TRTFRun> DecodeRuns(const uint8_t* form, const TStringLayout& layout) {
  std::vector<TRTFRun> runs(layout.RunCount);
  const uint8_t* p = form + layout.RunsOffset();
  for (auto& run : runs) {
    run = {cells::GetU16(p), cells::GetU16(p + 2)};
    p += 4;
  }
  return runs;
}

// The far-east data: reserved u16, size u16, font u16, properties u16, run
// count u16, character count u16, the phonetic string (count u16 and UTF-16
// characters), then per run its first phonetic character, first text
// character and text character count (u16 each).
std::u16string DecodePhoneticReading(const uint8_t* form, const TStringLayout& layout,
                                     std::u16string_view text) {
  const size_t size = layout.FarEastSize;
  // The first 14 bytes are the fixed fields up to the phonetic characters; anything shorter yields
  // no guide.
  if (size < 14) return {};
  // The far-east data starts after the characters and the runs.
  const uint8_t* p = form + layout.RunsOffset() + 4 * size_t{layout.RunCount};
  const size_t runCount = cells::GetU16(p + 8), length = cells::GetU16(p + 12);
  if (14 + 2 * length > size) return {};
  std::u16string phonetic(length, u'\0');
  for (size_t k = 0; k < length; ++k)
    phonetic[k] = static_cast<char16_t>(cells::GetU16(p + 14 + 2 * k));
  // With no characters, or no runs to place them, the phonetic string is returned as it is.
  if (phonetic.empty() || runCount == 0) return phonetic;
  const uint8_t* runs = p + 14 + 2 * length;
  if (14 + 2 * length + 6 * runCount > size) return phonetic;
  std::u16string reading;
  size_t textAt = 0;
  for (size_t r = 0; r < runCount; ++r) {
    const uint8_t* run = runs + 6 * r;
    const size_t first = cells::GetU16(run), base = cells::GetU16(run + 2),
                 baseCount = cells::GetU16(run + 4);
    // A run's phonetic characters reach up to the next run's first one, and the last run takes
    // them up to the end.
    const size_t last = r + 1 < runCount ? cells::GetU16(run + 6) : length;
    // Runs must cover the text in order without overlap and stay within both strings; any breach
    // falls back to the bare phonetic string.
    if (base < textAt || base + baseCount > text.size() || first > last || last > length)
      return phonetic;
    // For example, text "ABCD", phonetic "xyz" and one run with first 0, base 1, count 2 give "A"
    // + "xyz" + "D".
    reading.append(text.substr(textAt, base - textAt));
    reading.append(std::u16string_view(phonetic).substr(first, last - first));
    textAt = base + baseCount;
  }
  reading.append(text.substr(textAt));
  return reading;
}

template <class TBytes>
void EncodeRecordString(int strLenLength, bool forceWide, std::u16string_view text,
                        std::span<const TRTFRun> runs, TBytes& out) {
  CheckStrLenLength(strLenLength);
  // The count field bounds the length: 255 characters with a 1-byte count, 65535 with a 2-byte
  // count.
  const size_t maxLength = strLenLength == 1 ? 0xFF : 0xFFFF;
  if (text.size() > maxLength || runs.size() > 0xFFFF)
    throw core::EVarnelError("Invalid String record");
  // A single character above 0xFF makes the whole string UTF-16, since a string has one width.
  const bool wide =
      forceWide || std::any_of(text.begin(), text.end(), [](char16_t c) { return c > 0xFF; });
  // Far-east data is never written, so the header is the count, the flags and, when there are
  // runs, the run count.
  const size_t headSize = strLenLength + 1 + (runs.empty() ? 0 : 2);
  const size_t at = out.size();
  // The whole form is sized up front: "abc" with a 2-byte count and no runs takes 3 + 3 = 6 bytes.
  out.resize(at + headSize + text.size() * (wide ? 2 : 1) + 4 * runs.size());
  uint8_t* p = out.data() + at;
  PutCount(p, strLenLength, static_cast<uint32_t>(text.size()));
  p[strLenLength] = (wide ? string_flags::Wide : 0) | (runs.empty() ? 0 : string_flags::Rich);
  if (!runs.empty()) cells::SetU16(p + strLenLength + 1, static_cast<uint16_t>(runs.size()));
  p += headSize;
  if (wide) {
    for (char16_t c : text) {
      cells::SetU16(p, c);
      p += 2;
    }
  } else {
    for (char16_t c : text) *p++ = static_cast<uint8_t>(c);
  }
  for (const TRTFRun& run : runs) {
    cells::SetU16(p, run.FirstChar);
    cells::SetU16(p + 2, run.FontIndex);
    p += 4;
  }
}

// Explicit instantiations for the two byte vector types, since the templates are defined only in
// this file.
template void ReadRecordString(TRecordCursor&, int, std::vector<uint8_t>&);
template void ReadRecordString(TRecordCursor&, int, TLargeBytes&);
template void EncodeRecordString(int, bool, std::u16string_view, std::span<const TRTFRun>,
                                 std::vector<uint8_t>&);
template void EncodeRecordString(int, bool, std::u16string_view, std::span<const TRTFRun>,
                                 TLargeBytes&);

TExcelString::TExcelString(int strLenLength, TRecordCursor& cursor) : strLenLength_(strLenLength) {
  ReadRecordString(cursor, strLenLength, form_);
}

TExcelString::TExcelString(int strLenLength, bool forceWide, std::u16string_view text)
    : strLenLength_(strLenLength) {
  EncodeRecordString(strLenLength, forceWide, text, {}, form_);
}

void TExcelString::CopyToPtr(uint8_t* dest, bool withCount) const {
  // With withCount false, the 1 or 2 count bytes are skipped, so dest must hold TotalSize() minus
  // strLenLength_ bytes.
  const size_t skip = withCount ? 0 : strLenLength_;
  std::memcpy(dest, form_.data() + skip, form_.size() - skip);
}

}  // namespace xls
