#include "cells/typed_text/number_text.h"

#include <charconv>
#include <cstdint>
#include <iterator>
#include <string>

namespace cells {

namespace {

// Integers below this, times ten plus a digit, stay below 2^53: exact doubles.
constexpr uint64_t kExactLimit = 100'000'000'000'000;
// The powers of ten that are exact doubles.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool IsDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

// Whether the thousands separators of `s` sit where digit groups end, so that
// they may be dropped.
bool SeparatorsEndGroups(std::u16string_view s, char16_t decimal, char16_t thousands) {
  const size_t p = s.find(decimal);
  if (p != std::u16string_view::npos && s.find(thousands, p) != std::u16string_view::npos)
    return false;
  if (!s.empty() && s[0] == thousands) return false;
  const size_t length = p == std::u16string_view::npos ? s.size() : p;
  for (size_t i = 0; i < length; ++i) {
    // Positions length - 3, length - 7, ... (counted from 1) end a group.
    const bool groupEnd = (length - 1 - i) % 4 == 3;
    if (groupEnd ? s[i] != thousands && s[i] != u'-' : s[i] == thousands) return false;
  }
  return true;
}

}  // namespace

bool ParseTypedNumber(std::u16string_view s, const TLocaleSettings& locale, TTypedNumber& number) {
  const char16_t thousands = locale.ThousandSeparator;
  std::u16string withoutSeparators;
  if (s.find(thousands) != std::u16string_view::npos &&
      SeparatorsEndGroups(s, locale.DecimalSeparator, thousands)) {
    withoutSeparators.reserve(s.size());
    for (char16_t c : s)
      if (c != thousands) withoutSeparators += c;
    s = withoutSeparators;
  }

  // Most texts are short plain decimals: their digits, while at most 15
  // (below 2^53), make an exact integer that one correctly rounded division
  // by an exact power of ten turns into the very double std::from_chars
  // gives. Other numbers go through std::from_chars, in its notation.
  uint64_t mantissa = 0;
  bool exact = true;
  size_t i = 0;
  auto skipBlanks = [&] {
    while (i < s.size() && s[i] == u' ') ++i;
  };
  auto sign = [&] {
    const bool negative = i < s.size() && s[i] == u'-';
    if (negative || (i < s.size() && s[i] == u'+')) ++i;
    return negative;
  };
  // The digits from i on, as [first, i).
  auto digits = [&](size_t& first) {
    first = i;
    for (; i < s.size() && IsDigit(s[i]); ++i) {
      if (mantissa >= kExactLimit)
        exact = false;
      else
        mantissa = mantissa * 10 + static_cast<uint64_t>(s[i] - u'0');
    }
    return i - first;
  };

  skipBlanks();
  const bool negative = sign();
  size_t whole = 0, fraction = 0, exponent = 0;
  size_t decimals = 0;
  size_t mantissaDigits = digits(whole);
  const size_t wholeDigits = mantissaDigits;
  const bool hasPoint = i < s.size() && s[i] == locale.DecimalSeparator;
  if (hasPoint) {
    ++i;
    decimals = digits(fraction);
    mantissaDigits += decimals;
  }
  if (mantissaDigits == 0) return false;
  bool hasExponent = false, negativeExponent = false;
  size_t exponentDigits = 0;
  if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
    ++i;
    negativeExponent = sign();
    exponentDigits = digits(exponent);
    if (exponentDigits == 0) return false;
    hasExponent = true;
  }
  skipBlanks();
  if (i != s.size()) return false;

  double value = 0;
  if (exact && !hasExponent && decimals < std::size(kPowersOfTen)) {
    value = static_cast<double>(mantissa) / kPowersOfTen[decimals];
    if (negative) value = -value;
  } else {
    // "0" before the digits, so that ".5" and "5." read as well.
    std::string ascii = negative ? "-0" : "0";
    auto append = [&](size_t first, size_t count) {
      for (size_t k = first; k < first + count; ++k) ascii += char(s[k]);
    };
    append(whole, wholeDigits);
    if (hasPoint) ascii += '.';
    append(fraction, decimals);
    if (hasExponent) {
      ascii += negativeExponent ? "e-" : "e";
      append(exponent, exponentDigits);
    }
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (error != std::errc() || end != ascii.data() + ascii.size()) return false;
  }
  number.Value = value;
  number.HasExponent = hasExponent;
  return true;
}

}  // namespace cells
