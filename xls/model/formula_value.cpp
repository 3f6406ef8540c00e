/*
 * Reads and writes the cached result inside a FORMULA record's data, and the STRING record that
 * carries a text result. Every result test first checks the 0xFFFF marker at byte 12 and then
 * reads the kind at byte 6. Sizing and writing a STRING record use the same limits: 8219 bytes for
 * the first record and 8218 for each CONTINUE.
 */
#include "xls/model/formula_value.h"

#include <algorithm>

#include "xls/biff/excel_string.h"
#include "xls/biff/record_cursor.h"
#include "xls/biff/record_ids.h"

namespace xls {

namespace {

constexpr size_t FirstStringBytes = 8219;
constexpr size_t ContinueBytes = 8218;

bool Special(const std::vector<uint8_t>& f) {
  // Reads bytes 12-13, so the data must hold at least 14 bytes.
  return cells::GetU16(f.data() + 12) == 0xFFFF;
}

bool Wide(const std::u16string& text) {
  return std::any_of(text.begin(), text.end(), [](char16_t c) { return c > 0xFF; });
}

// The character bytes and how many CONTINUE records they take.
size_t ContinueCount(size_t charBytes) {
  const size_t first = FirstStringBytes - 3;
  // 8216 character bytes fit after the 3-byte count and options, and the rest round up to whole
  // pieces. For example, 20000 bytes leave 11784, which take 2 CONTINUE records.
  return charBytes <= first ? 0 : (charBytes - first + ContinueBytes - 1) / ContinueBytes;
}

}  // namespace

bool FormulaHasTextResult(const std::vector<uint8_t>& formula) {
  return Special(formula) && formula[6] == 0;
}

TCellVariant FormulaResult(const std::vector<uint8_t>& f, const std::u16string& text) {
  if (!Special(f)) return cells::GetDouble(f.data() + FormulaResultOffset);
  switch (f[6]) {
    case 0:
      return text;
    case 1:
      return f[8] == 1;
    case 2:
      if (std::optional<std::u16string_view> error = ErrorCodeText(f[8]))
        return std::u16string(*error);
      return {};
    default:
      return {};
  }
}

bool FormulaResultMissing(const std::vector<uint8_t>& f) {
  return Special(f) && (f[6] > 3 || (f[6] == 2 && f[8] == 0));
}

std::span<const uint8_t> FormulaTokens(const std::vector<uint8_t>& f) {
  constexpr size_t LengthOffset = 20, TokensOffset = 22;
  if (f.size() < TokensOffset) return {};
  const size_t length = cells::GetU16(f.data() + LengthOffset);
  // The length is compared only after the size check, so the subtraction cannot wrap; a length
  // beyond the data gives an empty span.
  if (f.size() - TokensOffset < length) return {};
  return std::span<const uint8_t>(f).subspan(TokensOffset, length);
}

void ResetFormulaResult(std::vector<uint8_t>& f) {
  static constexpr uint8_t ErrorNull[8] = {2, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  std::copy(std::begin(ErrorNull), std::end(ErrorNull), f.begin() + FormulaResultOffset);
  cells::SetU32(f.data() + 16, 0);
}

std::u16string StringRecordText(const TBaseRecord& record) {
  TRecordCursor cursor(record);
  std::vector<uint8_t> form;
  ReadRecordString(cursor, 2, form);
  return DecodeText(form.data(), TStringLayout::Of(form.data(), 2));
}

int64_t StringRecordSize(const std::u16string& text) {
  // One character above 0xFF makes every character take two bytes.
  const size_t charBytes = text.size() * (Wide(text) ? 2 : 1);
  const size_t continues = ContinueCount(charBytes);
  // A 10-character narrow text takes 4 header + 3 count and options + 10 = 17 bytes.
  return 4 + 3 + static_cast<int64_t>(charBytes) + static_cast<int64_t>(continues) * (4 + 1);
}

void WriteStringRecord(TRecordWriter& writer, const std::u16string& text) {
  std::vector<uint8_t> form;
  EncodeRecordString(2, false, text, {}, form);
  const uint8_t options = form[2];
  size_t taken = std::min(form.size(), FirstStringBytes);
  writer.WriteRecord(rid::String, {form.data(), taken});
  std::vector<uint8_t> piece;
  while (taken < form.size()) {
    const size_t n = std::min(form.size() - taken, ContinueBytes);
    // Each CONTINUE starts with the option byte again, so its characters keep the string's width.
    piece.assign(1, options);
    piece.insert(piece.end(), form.begin() + taken, form.begin() + taken + n);
    writer.WriteRecord(rid::Continue, piece);
    taken += n;
  }
}

}  // namespace xls
