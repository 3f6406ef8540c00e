#include "cells/numfmt/number_picture.h"

#include <cmath>

#include "cells/numfmt/decimal_digits.h"
#include "cells/numfmt/general_text.h"

namespace cells {

namespace {

bool IsPlaceholder(const TNumberPicture::TPictureChar& c) {
  return !c.Literal && (c.Char == u'0' || c.Char == u'#' || c.Char == u'?');
}

}  // namespace

TNumberPicture::TNumberPicture(std::vector<TPictureChar> chars) : Chars(std::move(chars)) {
  const size_t n = Chars.size();
  ExponentAt = n;
  PointAt = n;
  for (size_t i = 0; i < n; ++i) {
    const TPictureChar& c = Chars[i];
    if (c.Literal) continue;
    if (c.Char == u'%') ++PercentCount;
    if (c.Char == u'.' && PointAt == n && ExponentAt == n) PointAt = i;
    if ((c.Char == u'E' || c.Char == u'e') && ExponentAt == n && i + 1 < n &&
        !Chars[i + 1].Literal && (Chars[i + 1].Char == u'+' || Chars[i + 1].Char == u'-'))
      ExponentAt = i;
  }
  if (PointAt > ExponentAt) PointAt = ExponentAt;
  MantissaEnd = ExponentAt;
  ExponentEnd = ExponentAt;
  if (ExponentAt < n) {
    ExponentPlus = Chars[ExponentAt + 1].Char == u'+';
    ExponentEnd = ExponentAt + 2;
    while (ExponentEnd < n && !Chars[ExponentEnd].Literal && Chars[ExponentEnd].Char == u'0')
      ++ExponentEnd, ++ExponentDigits;
  }
  // Commas right after a digit place and before none: each divides by 1000
  // ("#,##0," shows thousands); every other comma groups the integer digits.
  for (size_t i = 0; i < n; ++i) {
    if (Chars[i].Literal || Chars[i].Char != u',') continue;
    size_t end = i;
    while (end < n && !Chars[end].Literal && Chars[end].Char == u',') ++end;
    const bool scales = i > 0 && i <= MantissaEnd && IsPlaceholder(Chars[i - 1]) &&
                        !(end < MantissaEnd && IsPlaceholder(Chars[end]));
    if (scales)
      ScaleCommas += int(end - i);
    else
      Grouping = true;
    i = end - 1;
  }
  for (size_t i = 0; i < MantissaEnd; ++i) {
    if (!IsPlaceholder(Chars[i])) continue;
    if (i < PointAt) {
      ++IntegerPlaces;
      IntegerZeros += Chars[i].Char == u'0';
    } else {
      ++DecimalPlaces;
    }
  }
}

void TNumberPicture::Render(double value, char16_t decimalSeparator, char16_t thousandSeparator,
                            std::u16string& text) const {
  if (!std::isfinite(value)) {
    AppendGeneralNumberText(value, decimalSeparator, text);
    return;
  }
  // A number shows 15 significant digits, then zeros: 1234567890123456789
  // under "0" is 1234567890123460000. The percent signs and scaling commas
  // scale the digits, not the double, so 0.07 shows as 7%.
  TDecimalDigits d = TDecimalDigits::Shortest(value);
  d.RoundToSignificant(15);
  if (!d.IsZero()) d.Exponent += 2 * std::min(PercentCount, 200) - 3 * std::min(ScaleCommas, 200);
  // Scaled past the largest double (10^308 and more): what the scaled double is, INF.
  if (d.Exponent > 309 && !d.IsZero()) {
    AppendGeneralNumberText(value * std::pow(100.0, PercentCount), decimalSeparator, text);
    return;
  }
  const bool scientific = ExponentAt < Chars.size();
  int exponent = 0;
  if (scientific && !d.IsZero()) {
    // The mantissa has as many integer digits as "0"s before the point (at
    // least one); "##0" and the like keep the exponent a multiple of the number
    // of integer places (123.5E+3).
    const bool engineering = IntegerPlaces > 1 && IntegerZeros < IntegerPlaces;
    auto place = [&] {
      int integerDigits = std::max(1, IntegerZeros);
      if (engineering) {
        const int lead = d.Exponent - 1;  // power of ten of the first digit
        const int floored =
            lead >= 0 ? lead / IntegerPlaces : -((-lead + IntegerPlaces - 1) / IntegerPlaces);
        integerDigits = lead - floored * IntegerPlaces + 1;
      }
      exponent += d.Exponent - integerDigits;
      d.Exponent = integerDigits;
    };
    place();
    const int placed = d.Exponent;
    d.RoundToDecimals(DecimalPlaces);
    if (d.Exponent != placed) place();  // 9.99 rounded to 10.0: 1.00 and the next power
  } else {
    d.RoundToDecimals(DecimalPlaces);
  }
  // The sign goes with the digits: a picture without digit places ("-" between
  // the parts of a date) shows none.
  if (d.Negative && !d.IsZero() && IntegerPlaces + DecimalPlaces > 0) text += u'-';

  // An integer place shows its digit; past the number's digits, a "0" place
  // shows a zero, a "?" place a space and a "#" place nothing.
  const int digits = d.IntegerDigits();
  auto appendPlace = [&](int place, char16_t kind) {
    if (place < digits)
      text += char16_t(u'0' + d.DigitAt(place));
    else if (kind == u'0')
      text += u'0';
    else if (kind == u'?')
      text += u' ';
    else
      return;
    if (Grouping && place > 0 && place % 3 == 0) text += thousandSeparator;
  };
  int lastDecimal = 0;  // last decimal place with a non-zero digit
  for (int i = 1; i <= DecimalPlaces; ++i)
    if (d.DigitAt(-i) != 0) lastDecimal = i;
  int placeholder = 0, decimal = 0;
  for (size_t i = 0; i < Chars.size(); ++i) {
    const TPictureChar& c = Chars[i];
    if (i >= ExponentAt && i < ExponentEnd) {
      if (i == ExponentAt) {
        text += c.Char;
        if (exponent < 0)
          text += u'-';
        else if (ExponentPlus)
          text += u'+';
        AppendUnsigned(std::abs(exponent), ExponentDigits, text);
      }
      continue;
    }
    if (i < MantissaEnd && IsPlaceholder(c)) {
      if (i < PointAt) {
        if (placeholder == 0)  // digits beyond the placeholders go before the first one
          for (int place = digits - 1; place >= IntegerPlaces; --place) appendPlace(place, u'0');
        appendPlace(IntegerPlaces - 1 - placeholder++, c.Char);
      } else {
        ++decimal;
        if (c.Char == u'0' || decimal <= lastDecimal)
          text += char16_t(u'0' + d.DigitAt(-decimal));
        else if (c.Char == u'?')
          text += u' ';
      }
      continue;
    }
    if (i == PointAt) {
      if (IntegerPlaces == 0)
        for (int place = digits - 1; place >= 0; --place) appendPlace(place, u'0');
      bool anyDecimal = false;
      for (size_t k = i + 1, j = 0; k < MantissaEnd && !anyDecimal; ++k)
        if (IsPlaceholder(Chars[k]))
          ++j, anyDecimal = Chars[k].Char != u'#' || int(j) <= lastDecimal;
      if (anyDecimal) text += decimalSeparator;
      continue;
    }
    if (!c.Literal && c.Char == u',') continue;
    text += c.Char;
  }
}

}  // namespace cells
