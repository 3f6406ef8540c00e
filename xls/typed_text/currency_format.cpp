#include "xls/typed_text/currency_format.h"

#include <algorithm>
#include <string_view>

namespace xls {

namespace {

// "¤" stands for the currency string and "#" for the number; "\ " is an
// escaped blank, "\(" and "\)" escaped brackets, "_)" a gap as wide as ")".
constexpr std::u16string_view kPositive[4] = {u"¤#", u"#¤", u"¤\\ #", u"#\\ ¤"};
constexpr std::u16string_view kNegative[16] = {
    u"_);[Red]\\(¤#\\)", u";[Red]-¤#",    u";[Red]¤-#",           u";[Red]¤#-",
    u"_);[Red]\\(#¤\\)", u";[Red]-#¤",    u";[Red]#-¤",           u";[Red]#¤-",
    u";[Red]-#\\ ¤",     u";[Red]-¤\\ #", u";[Red]#\\ ¤-",        u";[Red]¤\\ #-",
    u";[Red]¤\\ -#",     u";[Red]#-\\ ¤", u"_);[Red]\\(¤\\ #\\)", u"_);[Red]\\(#\\ ¤\\)",
};

void Expand(std::u16string_view pattern, std::u16string_view currency, std::u16string_view number,
            std::u16string& format) {
  for (char16_t c : pattern) {
    if (c == u'¤') {
      format += currency;
    } else if (c == u'#') {
      format += number;
    } else {
      format += c;
    }
  }
}

}  // namespace

std::u16string CurrencyNumberFormat(const TLocaleSettings& locale, bool withDecimals) {
  std::u16string number = u"###,###";
  if (withDecimals && locale.CurrencyDecimals > 0) {
    number += u'.';
    number.append(size_t(locale.CurrencyDecimals), u'0');
  }
  const int positive =
      locale.CurrencyFormat >= 0 && locale.CurrencyFormat < 4 ? locale.CurrencyFormat : 0;
  const int negative =
      locale.NegCurrFormat >= 0 && locale.NegCurrFormat < 16 ? locale.NegCurrFormat : 0;
  std::u16string format;
  // Room for both parts: each pattern character stands for at most the
  // longer of the currency string and the number.
  format.reserve((kPositive[positive].size() + kNegative[negative].size()) *
                 std::max(locale.CurrencyString.size(), number.size()));
  Expand(kPositive[positive], locale.CurrencyString, number, format);
  Expand(kNegative[negative], locale.CurrencyString, number, format);
  return format;
}

}  // namespace xls
