// A number picture such as "#,##0.00", "0.0%", "0.00E+00" or "(###) ###-####":
// "0" is a digit always shown, "#" one shown when significant, "?" one shown
// as a space when not significant, the first "." the decimal point, a ","
// between digit places groups the integer digits in threes and one after the
// last digit place divides by 1000, "E+0"/"E-0" gives scientific notation,
// every other character shows at its place.
#pragma once

#include <string>
#include <vector>

namespace cells {

class TNumberPicture {
 public:
  // One character of the picture and whether it is quoted or escaped text,
  // which never acts as a digit, point or exponent.
  struct TPictureChar {
    char16_t Char;
    bool Literal;
  };

  explicit TNumberPicture(std::vector<TPictureChar> chars);

  // Appends `value` drawn with the picture, to 15 significant digits; each
  // unquoted "%" multiplies it by 100. Values that are no numbers (NaN,
  // infinities), or that the percent signs take past the largest double, show
  // as their general text.
  void Render(double value, char16_t decimalSeparator, char16_t thousandSeparator,
              std::u16string& text) const;

 private:
  std::vector<TPictureChar> Chars;
  int PercentCount = 0;
  int ScaleCommas = 0;  // commas after the last digit place: each divides by 1000
  bool Grouping = false;
  size_t PointAt;      // position of the decimal point, or the end of the mantissa
  size_t ExponentAt;   // position of the "E", or Chars.size()
  size_t MantissaEnd;  // where the mantissa's placeholders end
  size_t ExponentEnd;  // after the exponent's "0"s
  int IntegerPlaces = 0, IntegerZeros = 0, DecimalPlaces = 0, ExponentDigits = 0;
  bool ExponentPlus = false;
};

}  // namespace cells
