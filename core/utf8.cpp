/*
 * Checks UTF-8 one sequence at a time with Utf8SequenceLength, which both the decoder and the name
 * cleaner call. Each conversion between UTF-8 and UTF-16 runs in one pass, sizing its output up
 * front and cutting it down to what was written.
 */
#include "core/utf8.h"

#include <cstdint>
#include <cstring>

namespace core {

size_t Utf8SequenceLength(const unsigned char* s, size_t n) {
  const unsigned char b = s[0];
  if (b < 0x80) return 1;
  auto cont = [&](size_t k) { return k < n && (s[k] & 0xC0) == 0x80; };
  // C0 and C1 could only start overlong two-byte forms, so two-byte leads start at C2.
  if (b >= 0xC2 && b <= 0xDF) return cont(1) ? 2 : 0;
  if (b >= 0xE0 && b <= 0xEF) {  // E0 must not be overlong, ED must not encode a surrogate
    const unsigned char low = b == 0xE0 ? 0xA0 : 0x80, high = b == 0xED ? 0x9F : 0xBF;
    // For example, E0 80 80 is rejected because after E0 the second byte must be at least A0, and
    // ED A0 80 (U+D800) is rejected because after ED the second byte must stay below A0.
    return n > 1 && s[1] >= low && s[1] <= high && cont(2) ? 3 : 0;
  }
  if (b >= 0xF0 && b <= 0xF4) {  // F0 must not be overlong, F4 must stay within U+10FFFF
    const unsigned char low = b == 0xF0 ? 0x90 : 0x80, high = b == 0xF4 ? 0x8F : 0xBF;
    // F4 90 80 80 would be U+110000, above the limit, so after F4 the second byte must stay below
    // 90.
    return n > 1 && s[1] >= low && s[1] <= high && cont(2) && cont(3) ? 4 : 0;
  }
  return 0;
}

namespace {

// Whether the 8 bytes at s are all ASCII.
bool AllAscii(const unsigned char* s) {
  uint64_t word;
  // memcpy reads the 8 bytes without assuming any alignment.
  std::memcpy(&word, s, 8);
  return (word & 0x8080808080808080ull) == 0;
}

}  // namespace

bool AppendUtf16(std::string_view bytes, std::u16string& out) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  const size_t start = out.size();
  out.resize(start + n);  // never more code units than bytes
  char16_t* o = out.data() + start;
  for (size_t i = 0; i < n;) {
    // Eight ASCII bytes at a time are widened without a check for each one.
    if (i + 8 <= n && AllAscii(s + i)) {
      for (int k = 0; k < 8; ++k) *o++ = s[i + k];
      i += 8;
      continue;
    }
    const unsigned char b = s[i];
    switch (Utf8SequenceLength(s + i, n - i)) {
      case 1:
        *o++ = b;
        i += 1;
        break;
      case 2:
        *o++ = static_cast<char16_t>((b & 0x1F) << 6 | (s[i + 1] & 0x3F));
        i += 2;
        break;
      case 3:
        *o++ = static_cast<char16_t>((b & 0x0F) << 12 | (s[i + 1] & 0x3F) << 6 | (s[i + 2] & 0x3F));
        i += 3;
        break;
      case 4: {
        // For example, U+1F600: c - 0x10000 is 0xF600, whose upper ten bits 0x3D give D83D and
        // whose lower ten bits 0x200 give DE00.
        const char32_t c =
            (b & 0x07) << 18 | (s[i + 1] & 0x3F) << 12 | (s[i + 2] & 0x3F) << 6 | (s[i + 3] & 0x3F);
        *o++ = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        *o++ = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        i += 4;
        break;
      }
      default:
        // Drops whatever was appended so far, leaving out as it was.
        out.resize(start);
        return false;
    }
  }
  // Cuts off the unused tail of the worst-case size.
  out.resize(o - out.data());
  return true;
}

std::string ValidUtf8(std::string_view bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    const size_t length = Utf8SequenceLength(s + i, bytes.size() - i);
    if (length == 0) {
      // Each byte that starts no sequence becomes one U+FFFD, and the scan resumes at the next
      // byte.
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(bytes.substr(i, length));
      i += length;
    }
  }
  return out;
}

std::string ToUtf8(std::u16string_view text) {
  std::string out;
  AppendUtf8(text, out);
  return out;
}

void AppendUtf8(std::u16string_view text, std::string& out) {
  const size_t n = text.size();
  size_t o = out.size();
  out.resize(o + 3 * n);  // no code unit takes more than three bytes
  char* p = out.data();
  for (size_t i = 0; i < n; ++i) {
    char32_t c = text[i];
    if (c < 0x80) {
      p[o++] = static_cast<char>(c);
      continue;
    }
    if (c >= 0xD800 && c <= 0xDFFF) {
      // Only a high surrogate followed by a low one forms a pair; its two units give four bytes,
      // which fit within the six reserved.
      if (c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        p[o++] = static_cast<char>(0xF0 | c >> 18);
        p[o++] = static_cast<char>(0x80 | (c >> 12 & 0x3F));
        p[o++] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
        p[o++] = static_cast<char>(0x80 | (c & 0x3F));
        continue;
      }
      // Any other surrogate is written as U+FFFD, which takes three bytes.
      c = 0xFFFD;
    }
    if (c < 0x800) {
      p[o++] = static_cast<char>(0xC0 | c >> 6);
    } else {
      p[o++] = static_cast<char>(0xE0 | c >> 12);
      p[o++] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
    }
    p[o++] = static_cast<char>(0x80 | (c & 0x3F));
  }
  out.resize(o);
}

}  // namespace core
