#include "app/cell_matcher.h"

#include <unicode/ustring.h>

namespace app {

std::u16string ToUpper(std::u16string_view text) {
  if (text.empty()) return {};
  std::u16string out(text.size(), u'\0');
  for (;;) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = u_strToUpper(out.data(), static_cast<int32_t>(out.size()), text.data(),
                                  static_cast<int32_t>(text.size()), "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.resize(length);
      continue;
    }
    // Upper-casing cannot fail otherwise; keep the text as it is if it does.
    if (U_FAILURE(status)) return std::u16string(text);
    out.resize(length);
    return out;
  }
}

TCellMatcher::TCellMatcher(std::u16string_view searchText)
    : matchEmpty_(searchText == u"\"\""), upperText_(ToUpper(searchText)) {}

bool TCellMatcher::Matches(std::u16string_view cellText) const {
  if (matchEmpty_) return cellText.empty();
  if (upperText_.empty()) return false;
  return ToUpper(cellText).find(upperText_) != std::u16string::npos;
}

}  // namespace app
