#include "core/utf8.h"

namespace core {

size_t Utf8SequenceLength(const unsigned char* s, size_t n) {
  const unsigned char b = s[0];
  if (b < 0x80) return 1;
  auto cont = [&](size_t k) { return k < n && (s[k] & 0xC0) == 0x80; };
  if (b >= 0xC2 && b <= 0xDF) return cont(1) ? 2 : 0;
  if (b >= 0xE0 && b <= 0xEF) {  // E0 must not be overlong, ED must not encode a surrogate
    const unsigned char low = b == 0xE0 ? 0xA0 : 0x80, high = b == 0xED ? 0x9F : 0xBF;
    return n > 1 && s[1] >= low && s[1] <= high && cont(2) ? 3 : 0;
  }
  if (b >= 0xF0 && b <= 0xF4) {  // F0 must not be overlong, F4 must stay within U+10FFFF
    const unsigned char low = b == 0xF0 ? 0x90 : 0x80, high = b == 0xF4 ? 0x8F : 0xBF;
    return n > 1 && s[1] >= low && s[1] <= high && cont(2) && cont(3) ? 4 : 0;
  }
  return 0;
}

std::string ValidUtf8(std::string_view bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    const size_t length = Utf8SequenceLength(s + i, bytes.size() - i);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(bytes.substr(i, length));
      i += length;
    }
  }
  return out;
}

}  // namespace core
