// The cached result of a FORMULA (data bytes 6-13) and the STRING record
// that carries a text result. When the u16 at 12 is 0xFFFF, byte 6 is the
// kind — 0 text (from the following STRING record), 1 Boolean (byte 8), 2
// error (code at 8), anything else empty — otherwise the 8 bytes are a double.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "xls/biff/base_record.h"
#include "xls/biff/record_writer.h"
#include "xls/model/cell_value.h"

namespace xls {

inline constexpr size_t FormulaResultOffset = 6;

// True when the result is a text that a STRING record supplies.
bool FormulaHasTextResult(const std::vector<uint8_t>& formula);
TCellVariant FormulaResult(const std::vector<uint8_t>& formula, const std::u16string& text);
// True when there is no result to show: one reset for recalculation (the
// error kind with code 0, which is also what a save that asks for
// recalculation leaves) or one of no known kind (kind 3 is the empty text).
bool FormulaResultMissing(const std::vector<uint8_t>& formula);
// The formula's tokens (their length at data offset 20, the tokens from 22);
// empty when the record is too short to hold them.
std::span<const uint8_t> FormulaTokens(const std::vector<uint8_t>& formula);
// Resets the result to the error kind with code 0 and the reserved u32 at 16
// to 0, so that the spreadsheet program recalculates it.
void ResetFormulaResult(std::vector<uint8_t>& formula);

// The text of a STRING record (a string with a 2-byte count at 0).
std::u16string StringRecordText(const TBaseRecord& record);
// STRING for a text result: the first record holds at most 8219 data bytes,
// each CONTINUE an option byte and at most 8218 further bytes.
int64_t StringRecordSize(const std::u16string& text);
void WriteStringRecord(TRecordWriter& writer, const std::u16string& text);

}  // namespace xls
