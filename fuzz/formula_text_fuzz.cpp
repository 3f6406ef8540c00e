// Renders arbitrary bytes as a formula's tokens, with EXTERNSHEET entries 0-2
// naming sheets and the others none. A text it gives starts with "=" and is
// no longer than a typed formula may be.
#include <cstdint>
#include <span>

#include "xls/formula/formula_text.h"
#include "xls/formula/parse_string.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const xls::TExternSheetNames sheets = [](uint16_t index) -> std::optional<xls::TSheetSpan> {
    if (index > 2) return std::nullopt;
    return xls::TSheetSpan{u"Sheet1", index == 2 ? u"My Sheet" : u"Sheet1"};
  };
  const auto text = xls::GetFormula(std::span<const uint8_t>(data, size), sheets);
  if (text && (text->empty() || (*text)[0] != u'=' ||
               text->size() > xls::TParseString::MaxFormulaLength + 1))
    __builtin_trap();
  return 0;
}
