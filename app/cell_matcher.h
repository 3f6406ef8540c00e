// The search bar's match test: the search text occurs anywhere in the cell
// text, both compared as the same-word level (同一視) reads them: upper-cased
// by Unicode rules at the exact level, folded for kana and width above it,
// and at the reading level also the cell's reading against the search text's.
// The text made of two double quotes matches the empty cells, and the empty
// text matches nothing.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "text/fold.h"

namespace app {

class TCellMatcher {
 public:
  // searchReading: the search text's reading, read only at the reading level.
  explicit TCellMatcher(std::u16string_view searchText, text::TFold fold = text::TFold::Exact,
                        std::u16string_view searchReading = {});
  // cellReading gives the cell's reading at the reading level; it is asked
  // only when the cell's text alone does not match.
  bool Matches(std::u16string_view cellText,
               const std::function<std::u16string()>& cellReading = nullptr) const;

 private:
  // The text as this level compares it.
  std::u16string Compared(std::u16string_view text) const;

  text::TFold fold_;
  bool matchEmpty_ = false;
  std::u16string searchText_;     // as compared
  std::u16string searchReading_;  // folded; the reading level only
};

// Unicode upper case of the root locale (ß becomes SS, so the length may grow).
std::u16string ToUpper(std::u16string_view text);

}  // namespace app
