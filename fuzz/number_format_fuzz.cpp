// Renders arbitrary values with arbitrary format codes. Input: 8 bytes of a
// double, one byte choosing the kind of value and the date system, then the
// code; a byte 0xFF takes the two bytes after it as one UTF-16 unit, any other
// byte is the character of that number. Checks that the text stays within a
// bound set by the code's length, and that a cached parse renders the same.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "cells/numfmt/number_format.h"
#include "cells/numfmt/number_format_cache.h"
#include "fuzz/utf16_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 9) return 0;
  double number;
  std::memcpy(&number, data, 8);
  const uint8_t flags = data[8];
  const std::u16string code = Utf16Input(data + 9, size - 9);
  const std::u16string string = code.substr(0, 16);
  cells::TFormatValue value;
  switch (flags & 3) {
    case 0:
      value = cells::TFormatValue::FromNumber(number);
      break;
    case 1:
      value = cells::TFormatValue::FromString(string);
      break;
    case 2:
      value = cells::TFormatValue::FromBoolean(flags & 8);
      break;
    default:
      break;
  }
  const bool is1904 = flags & 4;

  std::u16string text, again;
  cells::TRenderInfo info, infoAgain;
  cells::TNumberFormat(code).Render(value, is1904, text, info);
  static cells::TNumberFormatCache cache;
  cache.Get(code).Render(value, is1904, again, infoAgain);
  if (text != again || info.HasColour != infoAgain.HasColour || info.IsDate != infoAgain.IsDate)
    __builtin_trap();
  // Every character of a code shows at most a long date and time, a number of
  // 18 digits with separators, or the string; the fallbacks add a general text.
  if (text.size() > (code.size() + 1) * (40 + string.size())) __builtin_trap();
  return 0;
}
