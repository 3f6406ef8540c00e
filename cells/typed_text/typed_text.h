// Typed text: the grid holds only text, a workbook cell a typed value. This
// decides, by the user's regional settings, whether a cell text is a number
// (plain, with thousands separators, percentage, currency or exponent
// notation), a Boolean, a date and/or time, or a plain string, and which
// number format the cell receives with the value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cells/locale/locale_settings.h"

namespace cells {

struct TTypedText {
  enum class TKind : uint8_t {
    String,    // the cell gets the text exactly as it was passed in
    Number,    // Number
    Boolean,   // Boolean
    DateTime,  // Number is a date number: days since 30 December 1899, the time as fraction
  };
  TKind Kind = TKind::String;
  double Number = 0;
  bool Boolean = false;
  // The number format code the cell receives; none: the cell keeps the number
  // format of the format it is written with.
  std::optional<std::u16string> Format;
};

// Converts one cell text. `dateFormat` and `timeFormat` are the number formats
// for recognised dates and times; empty ones take the locale's short date and
// short time formats. Never fails: a text of no typed form is a string.
TTypedText ConvertTypedText(std::u16string_view text,
                            const TLocaleSettings& locale = DefaultLocale(),
                            std::u16string_view dateFormat = {},
                            std::u16string_view timeFormat = {});

}  // namespace cells
