// Well-formed UTF-8, as the readers check it and as file names are shown.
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

}  // namespace core
