// A fraction picture such as "# ?/?", "# ??/??", "?/8" or "# #/100": an
// optional whole part, a numerator, "/" and a denominator that is either
// placeholders (the closest fraction whose denominator has at most that many
// digits) or a fixed number. "?" pads with a space, "0" with a zero, "#" with
// nothing; every other character shows at its place.
#pragma once

#include <string>
#include <vector>

#include "cells/numfmt/number_picture.h"

namespace cells {

class TFractionPicture {
 public:
  // The position of the "/" that makes `chars` a fraction picture: unquoted,
  // a placeholder right before it and a placeholder or a digit 1-9 right after
  // it. Returns chars.size() when there is none.
  static size_t FindSlash(const std::vector<TNumberPicture::TPictureChar>& chars);

  // REQUIRES: FindSlash(chars) < chars.size().
  explicit TFractionPicture(std::vector<TNumberPicture::TPictureChar> chars);

  // Appends `value` as a fraction; values of 10^15 or more, and values that
  // are no numbers, show as their general text.
  void Render(double value, char16_t decimalSeparator, std::u16string& text) const;

 private:
  std::vector<TNumberPicture::TPictureChar> Chars;
  size_t Slash;
  size_t NumeratorStart;  // the numerator's placeholders: [NumeratorStart, Slash)
  size_t DenominatorEnd;  // the denominator: (Slash, DenominatorEnd)
  int IntegerPlaces = 0;  // placeholders before the numerator
  size_t LastIntegerPlace = 0;
  long long FixedDenominator = 0;
  long long MaxDenominator = 0;
};

}  // namespace cells
