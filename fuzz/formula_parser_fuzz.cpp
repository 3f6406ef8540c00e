// Parses arbitrary text as a formula. The first byte picks how the rest
// becomes UTF-16 (one byte a character, or pairs of bytes) and whether
// references are forced into 3-D form; a text that parses must give a token
// list that fits a FORMULA record.
#include <cstdint>
#include <string>

#include "core/error.h"
#include "xls/formula/parse_string.h"

namespace {

class TSheets : public xls::TFormulaSheets {
 public:
  int SheetCount() const override { return 3; }
  std::u16string_view SheetName(int index) const override {
    static const std::u16string_view names[] = {u"Sheet1", u"Sheet2", u"My Sheet"};
    return names[index];
  }
  uint16_t AddExternSheet(int firstSheet, int lastSheet) override {
    if (firstSheet < 0 || lastSheet < 0 || firstSheet >= 3 || lastSheet >= 3) __builtin_trap();
    return static_cast<uint16_t>(firstSheet * 3 + lastSheet);
  }
};

constexpr size_t MaxRecordData = 8224, FormulaHeader = 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  std::u16string text;
  if (mode & 1) {
    for (size_t i = 1; i + 1 < size; i += 2)
      text += static_cast<char16_t>(data[i] | data[i + 1] << 8);
  } else {
    for (size_t i = 1; i < size; ++i) text += static_cast<char16_t>(data[i]);
  }
  TSheets sheets;
  try {
    xls::TParseString parser(text, &sheets, (mode & 2) != 0, u"Sheet2",
                             static_cast<xls::TFmReturnType>((mode >> 2) % 3));
    parser.Parse();
    if (parser.TotalSize() + FormulaHeader > MaxRecordData || text.size() > 1023) __builtin_trap();
  } catch (const core::EVarnelError&) {
  }
  return 0;
}
