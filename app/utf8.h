// UTF-8 bytes (file names, messages) as the UI's UTF-16 text. The other way
// is text::ToUtf8.
#pragma once

#include <string>
#include <string_view>

namespace app {

// A malformed or overlong sequence, a surrogate or a value beyond U+10FFFF
// becomes U+FFFD, one per offending byte.
std::u16string FromUtf8(std::string_view text);

}  // namespace app
