// The UTF-16 text of a fuzz input: a byte 0xFF takes the two bytes after it as
// one UTF-16 unit (low byte first), any other byte is the character of that
// number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline std::u16string Utf16Input(const uint8_t* data, size_t size) {
  std::u16string text;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0xFF && i + 2 < size) {
      text += char16_t(data[i + 1] | data[i + 2] << 8);
      i += 2;
    } else {
      text += char16_t(data[i]);
    }
  }
  return text;
}
