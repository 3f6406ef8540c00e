// The decimal digits of a double, rounded the way a format shows them: from the
// shortest text that reads back as the same double, halves going away from
// zero. Rounding the shortest text (and not the binary value) shows 1.005 with
// two places as 1.01, as the user typed it.
#pragma once

#include <string>

namespace cells {

// Appends the decimal digits of `n`, zero-padded to at least `width` digits.
inline void AppendUnsigned(unsigned long long n, int width, std::u16string& text) {
  char16_t buffer[20];
  int len = 0;
  do {
    buffer[len++] = char16_t(u'0' + n % 10);
    n /= 10;
  } while (n > 0);
  if (width > len) text.append(width - len, u'0');
  while (len > 0) text += buffer[--len];
}

struct TDecimalDigits {
  // value = 0.D1 D2 ... Dn x 10^Exponent; no leading or trailing zero digits;
  // Count 0 is zero.
  char Digits[24];
  int Count = 0;
  int Exponent = 0;
  bool Negative = false;

  // The shortest digits of a finite value.
  static TDecimalDigits Shortest(double value);

  bool IsZero() const { return Count == 0; }
  // The digit at a decimal place: 0 the ones, 1 the tens, -1 the tenths.
  int DigitAt(int place) const {
    int i = Exponent - 1 - place;
    return i >= 0 && i < Count ? Digits[i] - '0' : 0;
  }
  // Number of digits before the decimal point (0 when the value is below 1).
  int IntegerDigits() const { return Count == 0 || Exponent < 0 ? 0 : Exponent; }
  // Keeps the first `keep` significant digits, rounding half away from zero.
  void RoundToSignificant(int keep);
  // Keeps `decimals` places after the decimal point, rounding half away from zero.
  void RoundToDecimals(int decimals) { RoundToSignificant(Exponent + decimals); }
};

}  // namespace cells
