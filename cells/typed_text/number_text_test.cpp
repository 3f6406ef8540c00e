// Plain decimals are read without std::from_chars where their digits allow
// it; every value must still be the very double std::from_chars reads.
#include "cells/typed_text/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <random>
#include <string>

namespace cells {
namespace {

TEST(TypedNumber, DecimalsReadAsFromCharsReadsThem) {
  std::mt19937 random(17);
  const TLocaleSettings& locale = DefaultLocale();
  // Up to 18 digits in all: the short ones take the exact path, the long
  // ones (beyond 15 digits) std::from_chars itself.
  for (int round = 0; round < 200000; ++round) {
    const int whole = static_cast<int>(random() % 10);
    const int decimals = static_cast<int>(random() % 9);
    if (whole + decimals == 0) continue;
    std::string text = random() % 4 == 0 ? "-" : "";
    for (int k = 0; k < whole; ++k) text += char('0' + random() % 10);
    if (decimals > 0 || random() % 8 == 0) text += '.';
    for (int k = 0; k < decimals; ++k) text += char('0' + random() % 10);

    TTypedNumber number;
    ASSERT_TRUE(ParseTypedNumber(std::u16string(text.begin(), text.end()), locale, number)) << text;
    // std::from_chars wants a digit before the point: "-.5" is read as "-0.5".
    std::string literal = text;
    literal.insert(literal[0] == '-' ? 1 : 0, "0");
    double expected = 0;
    std::from_chars(literal.data(), literal.data() + literal.size(), expected);
    ASSERT_EQ(std::bit_cast<uint64_t>(number.Value), std::bit_cast<uint64_t>(expected)) << text;
  }
}

TEST(TypedNumber, LongAndExponentNumbersKeepTheirValue) {
  struct TCase {
    std::u16string_view Text;
    double Value;
  };
  for (const TCase& c : std::initializer_list<TCase>{
           {u"999999999999999", 999999999999999.0},         // 15 digits: exact path
           {u"9007199254740993", 9007199254740992.0},       // beyond 2^53: rounded to even
           {u"0.1000000000000000055511151231257827", 0.1},  // many decimals
           {u"0.00000000000000000000001", 1e-23},           // beyond the exact powers
           {u"-0", -0.0},
           {u"1.5E+3", 1500.0},
       }) {
    TTypedNumber number;
    ASSERT_TRUE(ParseTypedNumber(c.Text, DefaultLocale(), number));
    EXPECT_EQ(std::bit_cast<uint64_t>(number.Value), std::bit_cast<uint64_t>(c.Value));
  }
}

}  // namespace
}  // namespace cells
