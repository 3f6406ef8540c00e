/*
 * Implements the search bar's match test. The constructor stores the search text already in its
 * level's compared form, and Matches brings each cell's text to that same form and looks for it as
 * a substring. Only at the reading level, and only when the text misses, is the cell's reading
 * fetched and folded. ToUpper gives the compared form at the exact level.
 */
#include "app/cell_matcher.h"

#include <unicode/ustring.h>

namespace app {

std::u16string ToUpper(std::u16string_view text) {
  if (text.empty()) return {};
  std::u16string out(text.size(), u'\0');
  // u_strToUpper reports the length it needs on overflow, so the loop retries once with that size.
  // For example, "ß" starts with a buffer of 1, overflows with a length of 2, and fits as "SS" on
  // the second pass.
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

TCellMatcher::TCellMatcher(std::u16string_view searchText, text::TFold fold,
                           std::u16string_view searchReading)
    : fold_(fold), matchEmpty_(searchText == u"\"\""), searchText_(Compared(searchText)) {
  if (fold == text::TFold::Reading) searchReading_ = text::KanaWidthFold(searchReading);
}

std::u16string TCellMatcher::Compared(std::u16string_view text) const {
  return fold_ == text::TFold::Exact ? ToUpper(text) : text::KanaWidthFold(text);
}

bool TCellMatcher::Matches(std::u16string_view cellText,
                           const std::function<std::u16string()>& cellReading) const {
  // The two-quote text is settled here, before any comparison as text.
  if (matchEmpty_) return cellText.empty();
  if (searchText_.empty()) return false;
  if (Compared(cellText).find(searchText_) != std::u16string::npos) return true;
  return fold_ == text::TFold::Reading && !searchReading_.empty() && cellReading &&
         text::KanaWidthFold(cellReading()).find(searchReading_) != std::u16string::npos;
}

}  // namespace app
