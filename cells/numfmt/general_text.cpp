#include "cells/numfmt/general_text.h"

#include <cmath>

#include "cells/numfmt/decimal_digits.h"

namespace cells {

void AppendGeneralNumberText(double value, char16_t decimalSeparator, std::u16string& text) {
  if (std::isnan(value)) {
    text += u"NAN";
    return;
  }
  if (std::isinf(value)) {
    text += value < 0 ? u"-INF" : u"INF";
    return;
  }
  // Whole numbers of up to 15 digits are the common case: no digit rounding.
  if (value == std::trunc(value) && std::fabs(value) < 1e15) {
    if (value < 0) text += u'-';
    AppendUnsigned(static_cast<unsigned long long>(std::fabs(value)), 1, text);
    return;
  }
  TDecimalDigits d = TDecimalDigits::Shortest(value);
  d.RoundToSignificant(15);
  if (d.IsZero()) {
    text += u'0';
    return;
  }
  if (d.Negative) text += u'-';
  if (d.Exponent <= 15 && d.Exponent >= -4) {  // at most 15 integer digits, at least 0.00001
    if (d.Exponent <= 0) {
      text += u'0';
      text += decimalSeparator;
      text.append(-d.Exponent, u'0');
      text.append(d.Digits, d.Digits + d.Count);
    } else {
      for (int i = 0; i < d.Exponent; ++i) text += char16_t(i < d.Count ? d.Digits[i] : '0');
      if (d.Count > d.Exponent) {
        text += decimalSeparator;
        text.append(d.Digits + d.Exponent, d.Digits + d.Count);
      }
    }
    return;
  }
  text += char16_t(d.Digits[0]);
  if (d.Count > 1) {
    text += decimalSeparator;
    text.append(d.Digits + 1, d.Digits + d.Count);
  }
  // The exponent with its sign and at least two digits: 1E+20, 1.5E-07.
  const int exponent = d.Exponent - 1;
  text += exponent < 0 ? u"E-" : u"E+";
  AppendUnsigned(std::abs(exponent), 2, text);
}

}  // namespace cells
