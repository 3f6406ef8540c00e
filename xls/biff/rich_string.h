// A text with its formatting runs, the value form of a rich-text cell.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace xls {

struct TRTFRun {
  uint16_t FirstChar = 0;
  uint16_t FontIndex = 0;
  bool operator==(const TRTFRun&) const = default;
};

struct TRichString {
  std::u16string Value;
  std::vector<TRTFRun> RTFRuns;
  bool operator==(const TRichString&) const = default;
};

}  // namespace xls
