// Converts arbitrary cell texts. Input: one byte choosing the settings (the
// built-in ja-JP or en-US profile, or one with the dot as date and time
// separator and the comma as decimal separator) and whether explicit date and
// time formats are passed, then the text; a byte 0xFF takes the two bytes
// after it as one UTF-16 unit, any other byte is the character of that number.
// Checks that every result is well formed and that blanks around a text change
// nothing.
#include <cmath>
#include <cstdint>
#include <string>

#include "cells/typed_text/typed_text.h"
#include "fuzz/utf16_input.h"

namespace {

const cells::TLocaleSettings& DotLocale() {
  static const cells::TLocaleSettings locale = [] {
    cells::TLocaleSettings l = cells::DefaultLocale();
    l.DecimalSeparator = u',';
    l.ThousandSeparator = u'.';
    l.DateSeparator = u'.';
    l.TimeSeparator = u'.';
    l.ShortDateFormat = u"dd.MM.yy";
    l.ShortTimeFormat = u"h.mm AMPM";
    l.CurrencyString = u"kr";
    l.CurrencyFormat = 3;
    l.NegCurrFormat = 8;
    l.CurrencyDecimals = 2;
    return l;
  }();
  return locale;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t flags = data[0];
  const cells::TLocaleSettings& locale = (flags & 3) == 0   ? cells::DefaultLocale()
                                         : (flags & 3) == 1 ? cells::UsEnglishLocale()
                                                            : DotLocale();
  const bool explicitFormats = flags & 4;
  const std::u16string text = Utf16Input(data + 1, size - 1);

  const std::u16string_view dateFormat = explicitFormats ? u"yyyy-mm-dd" : u"";
  const std::u16string_view timeFormat = explicitFormats ? u"hh:mm:ss AMPM" : u"";
  const cells::TTypedText typed = cells::ConvertTypedText(text, locale, dateFormat, timeFormat);
  using TKind = cells::TTypedText::TKind;
  switch (typed.Kind) {
    case TKind::String:
    case TKind::Boolean:
      if (typed.Format) __builtin_trap();
      break;
    case TKind::Number:
      if (!std::isfinite(typed.Number)) __builtin_trap();
      break;
    case TKind::DateTime:
      // 1 January 1900 is 1; 31 December 9999 ends before 2958466.
      if (!(typed.Number >= 0 && typed.Number < 2958466) || !typed.Format || typed.Format->empty())
        __builtin_trap();
      break;
  }

  const cells::TTypedText padded =
      cells::ConvertTypedText(u" \t" + text + u"\r\n ", locale, dateFormat, timeFormat);
  if (padded.Kind != typed.Kind || padded.Format != typed.Format ||
      (padded.Number != typed.Number && !std::isnan(typed.Number)) ||
      padded.Boolean != typed.Boolean)
    __builtin_trap();
  return 0;
}
