// Conversions between the UI's UTF-16 and UTF-8 (file names, messages, output).
#pragma once

#include <string>
#include <string_view>

namespace app {

// A lone surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);
// A malformed or overlong sequence, a surrogate or a value beyond U+10FFFF
// becomes U+FFFD, one per offending byte.
std::u16string FromUtf8(std::string_view text);

}  // namespace app
