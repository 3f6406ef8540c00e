// Parsed format codes kept by their text, for rendering many cells that share
// a handful of codes.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "xls/numfmt/number_format.h"

namespace xls {

class TNumberFormatCache {
 public:
  explicit TNumberFormatCache(const TLocaleSettings& locale = DefaultLocale()) : Locale(&locale) {}

  // The parsed form of `code`; valid until the cache is destroyed or holds
  // more than kMaxCodes codes, when it starts afresh.
  const TNumberFormat& Get(std::u16string_view code);

  static constexpr size_t kMaxCodes = 4096;

 private:
  const TLocaleSettings* Locale;
  std::unordered_map<std::u16string, std::unique_ptr<TNumberFormat>> Formats;
  std::u16string LastCode;
  const TNumberFormat* Last = nullptr;
};

}  // namespace xls
