// The number format codes of the format ids 0-58 that need no FORMAT record,
// as a Japanese spreadsheet shows them. Ids 14 and 22 follow the locale's
// short date format, 5-8 and 41-44 its currency.
#pragma once

#include <cstdint>
#include <string>

#include "cells/locale/locale_settings.h"

namespace cells {

inline constexpr int BuiltinFormatCount = 59;

// The code of a built-in id, the empty text for ids without one (0, 23-26)
// and for ids beyond 58.
std::u16string BuiltinFormat(int id, const TLocaleSettings& locale = DefaultLocale());

// Whether other readers know the id's code without a FORMAT record whatever
// their language: ids 0-4, 9-22 and 37-49. A writer names other codes by a
// FORMAT record of their own.
bool IsPortableBuiltinFormat(int id);

}  // namespace cells
