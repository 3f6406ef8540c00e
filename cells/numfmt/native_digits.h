// Japanese numerals of the "[DBNum1]"-"[DBNum3]" brackets: kanji (1234 as
// 千二百三十四), the formal kanji of documents (壱阡弐百参拾四) and full-width
// digits (１２３４).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cells {

enum class TNativeDigits : uint8_t { None, Kanji, Formal, FullWidth };

// Appends n with its powers of ten (十, 百, 千 and every four places 万, 億,
// 兆, 京); full-width digits have none.
void AppendNativeNumber(unsigned long long n, TNativeDigits style, std::u16string& text);

// Appends each ASCII digit of `digits` as one numeral: 2024 as 二〇二四.
void AppendNativeDigits(std::u16string_view digits, TNativeDigits style, std::u16string& text);

// Rewrites the ASCII digits of text from `from` on: each run of digits, with
// the thousands separators inside it, as a number; the digits after a decimal
// separator, and runs of `digitwiseFrom` digits or more (a year), one by one.
void ToNativeDigits(std::u16string& text, size_t from, char16_t decimalSeparator,
                    char16_t thousandSeparator, size_t digitwiseFrom, TNativeDigits style);

}  // namespace cells
