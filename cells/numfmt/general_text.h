// The general text of a number: at most 15 significant digits, no trailing
// zeros, fixed notation from 0.00001 up to 15 integer digits, else mantissa, "E"
// and exponent (1E20, 1.5E-7).
#pragma once

#include <string>

namespace cells {

// Appends the general text of `value`. Values that are not numbers show as
// "NAN", "INF" and "-INF".
void AppendGeneralNumberText(double value, char16_t decimalSeparator, std::u16string& text);

}  // namespace cells
