// The number format codes of the format ids 0-49 that need no FORMAT record.
// Ids 14 and 22 follow the locale's short date format.
#pragma once

#include <cstdint>
#include <string>

#include "xls/locale/locale_settings.h"

namespace xls {

inline constexpr int BuiltinFormatCount = 50;

// The code of a built-in id, the empty text for ids without one (0, 5-8,
// 23-36, 41-44) and for ids beyond 49.
std::u16string BuiltinFormat(int id, const TLocaleSettings& locale = DefaultLocale());

}  // namespace xls
