// TXlsCellValue: one worksheet cell as the layers above the record model see
// it — its value, the index of its cell format (XF) and whether it is a
// formula — and the error codes of BOOLERR cells and formula results.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace xls {

// Empty, a number, a text or a Boolean. Error cells read as their error text
// ("#DIV/0!"), formula cells as their last calculated result.
using TCellVariant = std::variant<std::monostate, double, std::u16string, bool>;

struct TXlsCellValue {
  TCellVariant Value;
  // The cell's XF; -1 for a position without a cell record. On write, -1
  // keeps the cell's format, or takes the position's default.
  int32_t XF = -1;
  bool IsFormula = false;
  bool operator==(const TXlsCellValue&) const = default;
};

// The text of a cell error code ("#N/A" for 0x2A), or nothing for a code
// that is not one of the seven.
std::optional<std::u16string_view> ErrorCodeText(uint8_t code);

}  // namespace xls
