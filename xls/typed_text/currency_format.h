// The number format a currency amount receives, built from the locale's
// currency notation the way Windows writes amounts.
#pragma once

#include <string>

#include "xls/locale/locale_settings.h"

namespace xls {

// A two-section format: the positive part placed by the locale's currency
// format (0-3), then a red negative part placed by its negative currency
// format (0-15); values out of range place as 0. The number is "###,###",
// followed by "." and the locale's currency decimals as zeros when
// `withDecimals` and the locale has such decimals.
std::u16string CurrencyNumberFormat(const TLocaleSettings& locale, bool withDecimals);

}  // namespace xls
