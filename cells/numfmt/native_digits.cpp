/*
 * Turns ASCII digits into the Japanese numerals of a TNativeDigits style. AppendNativeNumber
 * writes a whole number with its place and group markers, AppendNativeDigits maps digits one for
 * one, and ToNativeDigits walks a rendered text choosing one of the two for each run of digits.
 * The tables below are indexed by int(style), so their order follows the enum: None, Kanji,
 * Formal, FullWidth.
 */
#include "cells/numfmt/native_digits.h"

#include <algorithm>

#include "cells/numfmt/decimal_digits.h"

namespace cells {

namespace {

constexpr std::u16string_view kDigits[] = {u"", u"〇一二三四五六七八九", u"〇壱弐参四伍六七八九",
                                           u"０１２３４５６７８９"};
// 十, 百, 千 within a group of four places; the formal ones for "[DBNum2]".
constexpr std::u16string_view kPlaces[] = {u"", u"十百千", u"拾百阡"};
constexpr std::u16string_view kGroups[] = {u"", u"万億兆京", u"萬億兆京"};

bool IsDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

}  // namespace

void AppendNativeNumber(unsigned long long n, TNativeDigits style, std::u16string& text) {
  const int s = int(style);
  if (style == TNativeDigits::None) return;
  // Full-width numbers are written digit by digit, so kPlaces and kGroups, which have no
  // full-width entry, are never reached for them.
  if (style == TNativeDigits::FullWidth) {
    std::u16string digits;
    AppendUnsigned(n, 1, digits);
    AppendNativeDigits(digits, style, text);
    return;
  }
  if (n == 0) {
    text += kDigits[s][0];
    return;
  }
  // Groups of four places, the highest first (at most five for 64 bits).
  unsigned groups[5] = {};
  int count = 0;
  while (n > 0) groups[count++] = unsigned(n % 10000), n /= 10000;
  for (int g = count - 1; g >= 0; --g) {
    const unsigned group = groups[g];
    // An all-zero group writes nothing, not even its group marker: 100000000 gives 一億.
    if (group == 0) continue;
    for (int place = 3; place >= 0; --place) {
      static constexpr unsigned powers[] = {1, 10, 100, 1000};
      const unsigned digit = group / powers[place] % 10;
      if (digit == 0) continue;
      // A lone 一 before 十, 百 and 千 is left out, except in formal numerals.
      if (digit != 1 || place == 0 || style == TNativeDigits::Formal) text += kDigits[s][digit];
      if (place > 0) text += kPlaces[s][place - 1];
    }
    if (g > 0) text += kGroups[s][g - 1];
  }
}

void AppendNativeDigits(std::u16string_view digits, TNativeDigits style, std::u16string& text) {
  for (char16_t c : digits) text += IsDigit(c) ? kDigits[int(style)][c - u'0'] : c;
}

void ToNativeDigits(std::u16string& text, size_t from, char16_t decimalSeparator,
                    char16_t thousandSeparator, size_t digitwiseFrom, TNativeDigits style) {
  if (style == TNativeDigits::None || from >= text.size()) return;
  std::u16string out(text, 0, from);
  bool decimals = false;  // the digits just after a decimal separator
  for (size_t i = from; i < text.size();) {
    if (!IsDigit(text[i])) {
      decimals = text[i] == decimalSeparator && i + 1 < text.size() && IsDigit(text[i + 1]);
      out += text[i++];
      continue;
    }
    size_t end = i;
    std::u16string digits;
    // Thousands separators inside a run are stepped over but not kept, so "1,234" becomes 千二百三十四.
    while (end < text.size() &&
           (IsDigit(text[end]) || (!decimals && text[end] == thousandSeparator &&
                                   end + 1 < text.size() && IsDigit(text[end + 1])))) {
      if (IsDigit(text[end])) digits += text[end];
      ++end;
    }
    // Runs of 20 or more digits always go digit by digit, which keeps the sum below from
    // overflowing 64 bits.
    if (decimals || digits.size() >= std::min<size_t>(digitwiseFrom, 20)) {
      AppendNativeDigits(digits, style, out);
    } else {
      unsigned long long n = 0;
      for (char16_t c : digits) n = n * 10 + (c - u'0');
      AppendNativeNumber(n, style, out);
    }
    // Only the first run after a decimal separator counts as decimals.
    decimals = false;
    i = end;
  }
  text = std::move(out);
}

}  // namespace cells
