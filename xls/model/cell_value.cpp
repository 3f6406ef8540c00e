/*
 * Maps the seven BOOLERR and formula error codes to their texts with a linear search over a fixed
 * table. Any other code yields nothing.
 */
#include "xls/model/cell_value.h"

#include <array>
#include <utility>

namespace xls {

namespace {

constexpr std::array<std::pair<uint8_t, std::u16string_view>, 7> ErrorCodes = {{
    {0x00, u"#NULL!"},
    {0x07, u"#DIV/0!"},
    {0x0F, u"#VALUE!"},
    {0x17, u"#REF!"},
    {0x1D, u"#NAME?"},
    {0x24, u"#NUM!"},
    {0x2A, u"#N/A"},
}};

}  // namespace

// The first matching code wins; with seven entries, a scan is all that is needed.
std::optional<std::u16string_view> ErrorCodeText(uint8_t code) {
  for (const auto& [c, text] : ErrorCodes)
    if (c == code) return text;
  return std::nullopt;
}

}  // namespace xls
