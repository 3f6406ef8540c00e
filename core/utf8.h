// Well-formed UTF-8, as the readers check it and as file names are shown, and
// the conversion from UTF-16.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace core {

// The length (1-4) of the well-formed UTF-8 sequence at s, n bytes being
// available; 0 when there is none there: overlong forms, surrogates, values
// above U+10FFFF and cut-off sequences are not well-formed.
size_t Utf8SequenceLength(const unsigned char* s, size_t n);

// The bytes with every byte that starts no well-formed sequence replaced by
// U+FFFD: how a file name that is not UTF-8 is shown.
std::string ValidUtf8(std::string_view bytes);

// The program's one converter from UTF-8 to UTF-16: appends the text of
// bytes to out; false, with out as it was, when bytes are not well-formed
// UTF-8 (see Utf8SequenceLength).
bool AppendUtf16(std::string_view bytes, std::u16string& out);

// The program's one converter from UTF-16 to UTF-8. An unpaired surrogate
// becomes U+FFFD, so that the output stays valid UTF-8.
void AppendUtf8(std::u16string_view text, std::string& out);
std::string ToUtf8(std::u16string_view text);

}  // namespace core
