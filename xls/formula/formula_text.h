// GetFormula: the token list of a BIFF8 FORMULA record back to the text a
// person types (=SUM(A1:B2)*2), the other direction of TParseString. It
// renders every token the parser writes, with the spaces the parser keeps
// and the parentheses the operators' precedence needs, so that the text
// parses back into the same tokens; and it reads the tokens other programs
// write around them (IF's and CHOOSE's jumps, one-argument SUM, volatile
// marks, the cached-area markers).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace xls {

// The sheets an EXTERNSHEET entry of the workbook names: first and last
// (equal for one sheet).
struct TSheetSpan {
  std::u16string First, Last;
};
// The sheets of an EXTERNSHEET index, or nothing for an entry that names
// another workbook, a deleted sheet or no entry at all.
using TExternSheetNames = std::function<std::optional<TSheetSpan>(uint16_t index)>;

// "=" and the formula's text; nothing when a token cannot be rendered in a
// form the parser reads back (array constants, defined and external names,
// shared and array formula pointers, references made invalid, macro
// functions), the text would be longer than a typed formula may be, or the
// list is malformed.
std::optional<std::u16string> GetFormula(std::span<const uint8_t> tokens,
                                         const TExternSheetNames& sheets);

}  // namespace xls
