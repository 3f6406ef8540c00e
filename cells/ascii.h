// Case of the ASCII letters: format codes, typed forms ("TRUE", "AM", "E") and
// the like compare only these without regard to case.
#pragma once

namespace cells {

inline char16_t UpperAscii(char16_t c) {
  return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
}

}  // namespace cells
