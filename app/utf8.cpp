/*
 * Decodes UTF-8 to UTF-16. Each unbroken run of valid sequences is decoded in one call, and a
 * U+FFFD is written for each byte that starts no valid sequence.
 */
#include "app/utf8.h"

#include "core/utf8.h"
#include "text/encoding.h"

namespace app {

std::u16string FromUtf8(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  std::u16string out;
  out.reserve(text.size());
  size_t validFrom = 0;  // the well-formed run not yet decoded
  auto decodeValid = [&](size_t end) {
    if (end > validFrom) out += *text::DecodeUtf8(text.substr(validFrom, end - validFrom));
  };
  for (size_t i = 0; i < text.size();) {
    if (const size_t length = core::Utf8SequenceLength(s + i, text.size() - i)) {
      i += length;
      continue;
    }
    decodeValid(i);
    out += u'\uFFFD';
    // For "a\xE6\x97b", both \xE6 and \x97 fail, giving a, U+FFFD, U+FFFD, b.
    validFrom = ++i;
  }
  decodeValid(text.size());
  return out;
}

}  // namespace app
