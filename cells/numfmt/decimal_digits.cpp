/*
 * Builds the digit string of a double from its shortest round-trip scientific text, and rounds it
 * by significant digits, carrying through nines. Both keep the 0.d1d2… × 10^Exponent form with no
 * trailing zeros.
 */
#include "cells/numfmt/decimal_digits.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace cells {

TDecimalDigits TDecimalDigits::Shortest(double value) {
  TDecimalDigits d;
  d.Negative = std::signbit(value);
  if (value == 0 || !std::isfinite(value)) return d;
  char text[32];
  // d.ddddde+XX
  auto end =
      std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::scientific).ptr;
  const char* p = text;
  for (; p < end && *p != 'e'; ++p)
    if (*p != '.') d.Digits[d.Count++] = *p;
  int exponent = 0;
  // from_chars rejects a leading '+', so it is skipped. The +1 turns d.ddd × 10^e into 0.dddd ×
  // 10^(e+1): 1.005 gives digits 1005 and Exponent 1.
  std::from_chars(p + 1 + (p[1] == '+'), end, exponent);
  d.Exponent = exponent + 1;
  while (d.Count > 0 && d.Digits[d.Count - 1] == '0') --d.Count;
  return d;
}

void TDecimalDigits::RoundToSignificant(int keep) {
  if (keep >= Count) return;
  if (keep < 0) {
    Count = 0;
    return;
  }
  bool up = Digits[keep] >= '5';
  Count = keep;
  if (up) {
    int i = Count - 1;
    while (i >= 0 && Digits[i] == '9') --i;
    // Every kept digit was a nine, or keep was 0: 0.6 rounded to no decimals becomes digits 1 with
    // Exponent 1.
    if (i < 0) {
      Digits[0] = '1';
      Count = 1;
      ++Exponent;
    } else {
      ++Digits[i];
      Count = i + 1;
    }
  }
  while (Count > 0 && Digits[Count - 1] == '0') --Count;
}

}  // namespace cells
