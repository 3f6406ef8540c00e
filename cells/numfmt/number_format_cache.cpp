/*
 * Hands out one parsed format per code text, parsing on a miss; a memo of the last code answers
 * repeats without a hash lookup.
 */
#include "cells/numfmt/number_format_cache.h"

namespace cells {

const TNumberFormat& TNumberFormatCache::Get(std::u16string_view code) {
  if (Last && code == LastCode) return *Last;
  auto found = Formats.find(std::u16string(code));
  if (found == Formats.end()) {
    // Clears before adding, so a code that would pass either limit starts a fresh cache holding
    // just itself.
    if (Formats.size() >= kMaxCodes || Chars + code.size() > kMaxChars) {
      Formats.clear();
      Chars = 0;
    }
    Chars += code.size();
    found = Formats.emplace(code, std::make_unique<TNumberFormat>(code, *Locale)).first;
  }
  LastCode = code;
  Last = found->second.get();
  return *Last;
}

}  // namespace cells
