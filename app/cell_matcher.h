// The search bar's match test: the search text occurs anywhere in the cell
// text, both upper-cased by Unicode rules; the text made of two double quotes
// matches the empty cells, and the empty text matches nothing.
#pragma once

#include <string>
#include <string_view>

namespace app {

class TCellMatcher {
 public:
  explicit TCellMatcher(std::u16string_view searchText);
  bool Matches(std::u16string_view cellText) const;

 private:
  bool matchEmpty_ = false;
  std::u16string upperText_;
};

// Unicode upper case of the root locale (ß becomes SS, so the length may grow).
std::u16string ToUpper(std::u16string_view text);

}  // namespace app
