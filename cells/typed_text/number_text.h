// Numbers as a user types them in the locale's notation: "12", "-3.5",
// "1,234,567.5", "1.5E+3", with blanks around them.
#pragma once

#include <string_view>

#include "cells/locale/locale_settings.h"

namespace cells {

struct TTypedNumber {
  double Value = 0;
  bool HasExponent = false;  // written with an E or e exponent
};

// Reads `s` as optional blanks, an optional sign, digits with at most one
// decimal separator, an optional exponent (E or e, an optional sign, digits)
// and optional blanks. Thousands separators are dropped first when they are
// where digit groups end: every fourth position counting back from the
// decimal separator (or the end) holds a separator or "-", no separator stands
// anywhere else, none follows the decimal separator and none starts the text.
// Otherwise they stay and the text is no number: "1,234" and "-1,234,567" read
// as numbers, "12,34", "1234,567" and "1,2" do not. A number too large or too
// small for a double is no number either.
bool ParseTypedNumber(std::u16string_view s, const TLocaleSettings& locale, TTypedNumber& number);

}  // namespace cells
