#include "cells/numfmt/fraction_picture.h"

#include <cmath>

#include "cells/numfmt/decimal_digits.h"
#include "cells/numfmt/general_text.h"

namespace cells {

namespace {

using TPictureChar = TNumberPicture::TPictureChar;

bool IsPlaceholder(const TPictureChar& c) {
  return !c.Literal && (c.Char == u'0' || c.Char == u'#' || c.Char == u'?');
}

bool IsDigit(const TPictureChar& c) {
  return !c.Literal && c.Char >= u'0' && c.Char <= u'9';
}

// The fraction num/den closest to x (0 <= x < 1) with den <= maxDen, the
// smaller denominator on a tie: the last convergent of x's continued fraction
// within the bound, or the semiconvergent after it when that is closer.
void ClosestFraction(double x, long long maxDen, long long& num, long long& den) {
  // Walks the convergents p1/q1, keeping the previous one in p0/q0, until the next quotient or
  // denominator would pass maxDen. Example: 0.3 with maxDen 9 stops at 1/3. The semiconvergent
  // with k = (9 - 1) / 3 = 2 is 2/7, which is nearer to 0.3, so 2/7 is chosen.
  long long p0 = 0, q0 = 1, p1 = 1, q1 = 0;
  double r = x;
  for (int step = 0; step < 64; ++step) {
    const double a = std::floor(r);
    // Checked before the cast so that a huge quotient cannot overflow.
    if (a > double(maxDen)) break;
    const long long ai = static_cast<long long>(a);
    const long long p2 = ai * p1 + p0, q2 = ai * q1 + q0;
    if (q2 > maxDen) break;
    p0 = p1, q0 = q1, p1 = p2, q1 = q2;
    if (r == a) break;
    r = 1 / (r - a);
  }
  num = p1, den = q1;
  if (q1 == 0) {  // not reached for 0 <= x < 1: the first convergent is 0/1
    num = 0, den = 1;
    return;
  }
  const long long k = (maxDen - q0) / q1;
  const long long ps = p0 + k * p1, qs = q0 + k * q1;
  if (k > 0 && std::fabs(x - double(ps) / double(qs)) < std::fabs(x - double(num) / double(den)))
    num = ps, den = qs;
}

// The digits of n, at least one.
std::u16string Digits(long long n) {
  std::u16string s;
  AppendUnsigned(static_cast<unsigned long long>(n), 1, s);
  return s;
}

}  // namespace

size_t TFractionPicture::FindSlash(const std::vector<TPictureChar>& chars) {
  // The slash needs a placeholder before it and a placeholder or a nonzero digit after it, so
  // "#/0" is no fraction. A result of chars.size() means no slash was found.
  for (size_t i = 1; i + 1 < chars.size(); ++i)
    if (!chars[i].Literal && chars[i].Char == u'/' && IsPlaceholder(chars[i - 1]) &&
        (IsPlaceholder(chars[i + 1]) || (IsDigit(chars[i + 1]) && chars[i + 1].Char != u'0')))
      return i;
  return chars.size();
}

TFractionPicture::TFractionPicture(std::vector<TPictureChar> chars) : Chars(std::move(chars)) {
  Slash = FindSlash(Chars);
  NumeratorStart = Slash;
  while (NumeratorStart > 0 && IsPlaceholder(Chars[NumeratorStart - 1])) --NumeratorStart;
  for (size_t i = 0; i < NumeratorStart; ++i)
    if (IsPlaceholder(Chars[i])) ++IntegerPlaces, LastIntegerPlace = i;
  DenominatorEnd = Slash + 1;
  if (IsPlaceholder(Chars[Slash + 1])) {
    while (DenominatorEnd < Chars.size() && IsPlaceholder(Chars[DenominatorEnd])) ++DenominatorEnd;
    MaxDenominator = 1;
    for (size_t i = Slash + 1; i < DenominatorEnd && MaxDenominator < 10'000'000; ++i)
      MaxDenominator *= 10;
    --MaxDenominator;
  } else {
    while (DenominatorEnd < Chars.size() && IsDigit(Chars[DenominatorEnd]) &&
           FixedDenominator < 10'000'000)
      FixedDenominator = FixedDenominator * 10 + (Chars[DenominatorEnd++].Char - u'0');
  }
}

void TFractionPicture::Render(double value, char16_t decimalSeparator, std::u16string& text) const {
  const double magnitude = std::fabs(value);
  if (!(magnitude < 1e15)) {
    AppendGeneralNumberText(value, decimalSeparator, text);
    return;
  }
  const bool hasInteger = IntegerPlaces > 0;
  long long whole = hasInteger ? static_cast<long long>(magnitude) : 0;
  const double fraction = magnitude - double(whole);
  long long num, den;
  if (FixedDenominator) {
    den = FixedDenominator;
    num = std::llround(fraction * double(den));
  } else {
    const double inner = std::floor(fraction);
    ClosestFraction(fraction - inner, MaxDenominator, num, den);
    num += static_cast<long long>(inner) * den;
  }
  // Rounding can reach the denominator: 0.98 over 16 gives 16/16, which carries one more whole and
  // leaves numerator 0.
  if (hasInteger && num >= den) whole += num / den, num %= den;
  // A whole number leaves the fraction's places blank and shows at least "0".
  const bool blank = hasInteger && num == 0;
  // No minus shows when only zero shows: -0.01 in "# ?/?" rounds to 0/1 and shows "0" followed by
  // blanks.
  if (value < 0 && (whole != 0 || num != 0)) text += u'-';

  const std::u16string wholeDigits = whole || blank ? Digits(whole) : u"";
  const std::u16string numDigits = Digits(num), denDigits = Digits(den);
  int integerPlace = 0;
  const int numPlaces = int(Slash - NumeratorStart);
  for (size_t i = 0; i < Chars.size(); ++i) {
    const TPictureChar& c = Chars[i];
    if (i < NumeratorStart && IsPlaceholder(c)) {
      // Digits beyond the places go into the first one.
      const int fromEnd = IntegerPlaces - 1 - integerPlace++;
      const int digitCount = int(wholeDigits.size());
      if (fromEnd == IntegerPlaces - 1 && digitCount > IntegerPlaces)
        text.append(wholeDigits, 0, digitCount - IntegerPlaces);
      if (fromEnd < digitCount)
        text += wholeDigits[digitCount - 1 - fromEnd];
      else if (c.Char == u'0')
        text += u'0';
      else if (c.Char == u'?')
        text += u' ';
      continue;
    }
    if (i < NumeratorStart) {  // blank too between the whole part and the numerator
      text += blank && i > LastIntegerPlace ? u' ' : c.Char;
      continue;
    }
    if (i < Slash) {  // the numerator, right-aligned in its places
      const int place = int(i - NumeratorStart);
      const int pad = numPlaces - int(numDigits.size());
      if (blank)
        text += u' ';
      else if (place < pad)
        text += c.Char == u'0' ? u"0" : c.Char == u'?' ? u" " : u"";
      else if (place == std::max(pad, 0))
        text += numDigits;
      continue;
    }
    if (i == Slash) {
      text += blank ? u' ' : u'/';
      continue;
    }
    if (i < DenominatorEnd) {  // the denominator, left-aligned in its places
      const int place = int(i - Slash - 1);
      if (blank) {
        text += u' ';
      } else if (FixedDenominator) {
        if (place == 0) text += denDigits;
      } else if (place == 0) {
        // "0" places left of the digits show zeros, "?" places right of them spaces.
        int zeros = 0, spaces = 0;
        for (size_t k = 0; k + denDigits.size() < DenominatorEnd - Slash - 1; ++k)
          (Chars[Slash + 1 + k].Char == u'0' ? zeros : spaces) += Chars[Slash + 1 + k].Char != u'#';
        text.append(zeros, u'0');
        text += denDigits;
        text.append(spaces, u' ');
      }
      continue;
    }
    text += c.Char;
  }
}

}  // namespace cells
