// Parsed format codes kept by their text, for rendering many cells that share
// a handful of codes.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "cells/numfmt/number_format.h"

namespace cells {

class TNumberFormatCache {
 public:
  explicit TNumberFormatCache(const TLocaleSettings& locale = DefaultLocale()) : Locale(&locale) {}

  // The parsed form of `code`; valid until the next Get. The cache starts
  // afresh when it would hold more than kMaxCodes codes or kMaxChars characters
  // of codes, so that codes made up by a file cannot fill the memory.
  const TNumberFormat& Get(std::u16string_view code);

  static constexpr size_t kMaxCodes = 4096;
  static constexpr size_t kMaxChars = 1 << 18;

 private:
  const TLocaleSettings* Locale;
  std::unordered_map<std::u16string, std::unique_ptr<TNumberFormat>> Formats;
  size_t Chars = 0;  // characters of the codes held
  std::u16string LastCode;
  const TNumberFormat* Last = nullptr;
};

}  // namespace cells
