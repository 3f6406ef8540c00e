#include "text/encoding.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <cstring>
#include <memory>
#include <stdexcept>

namespace text {
namespace {

struct TConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using TConverter = std::unique_ptr<UConverter, TConverterCloser>;

// Invalid and unassigned byte sequences all become U+FFFD; ICU's default
// would give U+001A (a control character) for some of them.
void ReplaceWithFffd(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                     UConverterCallbackReason reason, UErrorCode* error) {
  if (reason > UCNV_IRREGULAR) return;
  *error = U_ZERO_ERROR;
  const UChar replacement = 0xFFFD;
  ucnv_cbToUWriteUChars(args, &replacement, 1, 0, error);
}

TConverter OpenCp932() {
  UErrorCode error = U_ZERO_ERROR;
  TConverter converter(ucnv_open("windows-31j", &error));
  if (U_FAILURE(error)) throw std::runtime_error("code page 932 converter missing");
  ucnv_setToUCallBack(converter.get(), ReplaceWithFffd, nullptr, nullptr, nullptr, &error);
  ucnv_setSubstChars(converter.get(), "?", 1, &error);
  // Windows' best-fit mappings: U+301C to 0x8160 and the like.
  ucnv_setFallback(converter.get(), true);
  if (U_FAILURE(error)) throw std::runtime_error("code page 932 converter setup failed");
  return converter;
}

bool IsCp932Lead(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
bool IsCp932Trail(unsigned char b) {
  return b >= 0x40 && b <= 0xFC && b != 0x7F;
}

// At least the number of code units the bytes decode to: a valid two-byte
// pair gives one unit, every other byte at most one.
size_t Cp932UnitBound(std::string_view bytes) {
  size_t units = 0;
  for (size_t i = 0; i < bytes.size(); ++i, ++units)
    if (IsCp932Lead(bytes[i]) && i + 1 < bytes.size() && IsCp932Trail(bytes[i + 1])) ++i;
  return units;
}

bool AllAscii(const unsigned char* s) {
  uint64_t word;
  std::memcpy(&word, s, 8);
  return (word & 0x8080808080808080ull) == 0;
}

}  // namespace

TDetectedEncoding DetectEncoding(std::string_view bytes) {
  auto marked = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
  if (marked("\xEF\xBB\xBF")) return {TEncoding::Utf8, 3};
  if (marked("\xFF\xFE")) return {TEncoding::Utf16LE, 2};
  if (marked("\xFE\xFF")) return {TEncoding::Utf16BE, 2};
  return {TEncoding::Cp932, 0};
}

std::optional<std::u16string> Decode(std::string_view bytes, TEncoding encoding) {
  switch (encoding) {
    case TEncoding::Utf8:
      return DecodeUtf8(bytes);
    case TEncoding::Utf16LE:
      return DecodeUtf16(bytes, false);
    case TEncoding::Utf16BE:
      return DecodeUtf16(bytes, true);
    case TEncoding::Cp932:
      break;
  }
  return DecodeCp932(bytes);
}

std::u16string DecodeCp932(std::string_view bytes) {
  TConverter converter = OpenCp932();
  std::u16string out(Cp932UnitBound(bytes), u'\0');
  UChar* target = reinterpret_cast<UChar*>(out.data());
  const char* source = bytes.data();
  UErrorCode error = U_ZERO_ERROR;
  ucnv_toUnicode(converter.get(), &target, target + out.size(), &source,
                 bytes.data() + bytes.size(), nullptr, true, &error);
  if (U_FAILURE(error)) throw std::runtime_error("code page 932 decoding failed");
  out.resize(target - reinterpret_cast<UChar*>(out.data()));
  return out;
}

std::optional<std::u16string> DecodeUtf8(std::string_view bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  // Never more code units than bytes: the text is decoded in place and trimmed.
  std::u16string out(n, u'\0');
  char16_t* o = out.data();
  auto cont = [&](size_t i) { return i < n && (s[i] & 0xC0) == 0x80; };
  for (size_t i = 0; i < n;) {
    if (i + 8 <= n && AllAscii(s + i)) {
      for (int k = 0; k < 8; ++k) *o++ = s[i + k];
      i += 8;
      continue;
    }
    const unsigned char b = s[i];
    if (b < 0x80) {
      *o++ = b;
      i += 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
      if (!cont(i + 1)) return std::nullopt;
      *o++ = static_cast<char16_t>((b & 0x1F) << 6 | (s[i + 1] & 0x3F));
      i += 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      // E0 must not be overlong, ED must not encode a surrogate.
      const unsigned char low = b == 0xE0 ? 0xA0 : 0x80, high = b == 0xED ? 0x9F : 0xBF;
      if (i + 1 >= n || s[i + 1] < low || s[i + 1] > high || !cont(i + 2)) return std::nullopt;
      *o++ = static_cast<char16_t>((b & 0x0F) << 12 | (s[i + 1] & 0x3F) << 6 | (s[i + 2] & 0x3F));
      i += 3;
    } else if (b >= 0xF0 && b <= 0xF4) {
      // F0 must not be overlong, F4 must stay within U+10FFFF.
      const unsigned char low = b == 0xF0 ? 0x90 : 0x80, high = b == 0xF4 ? 0x8F : 0xBF;
      if (i + 1 >= n || s[i + 1] < low || s[i + 1] > high || !cont(i + 2) || !cont(i + 3))
        return std::nullopt;
      const char32_t c =
          (b & 0x07) << 18 | (s[i + 1] & 0x3F) << 12 | (s[i + 2] & 0x3F) << 6 | (s[i + 3] & 0x3F);
      *o++ = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      *o++ = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
      i += 4;
    } else {
      return std::nullopt;
    }
  }
  out.resize(o - out.data());
  // Copied to its size only when that frees a quarter or more: mostly ASCII
  // text (one long line, say) then never exists twice.
  if (out.size() < n - n / 4) out.shrink_to_fit();
  return out;
}

std::u16string DecodeUtf16(std::string_view bytes, bool bigEndian) {
  std::u16string out(bytes.size() / 2, u'\0');
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  for (size_t i = 0; i < out.size(); ++i) {
    const unsigned char first = s[2 * i], second = s[2 * i + 1];
    out[i] = static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first);
  }
  return out;
}

void AppendCp932(std::u16string_view text, std::string& out) {
  if (text.empty()) return;
  TConverter converter = OpenCp932();
  const size_t start = out.size();
  out.resize(start +
             UCNV_GET_MAX_BYTES_FOR_STRING(text.size(), ucnv_getMaxCharSize(converter.get())));
  char* target = out.data() + start;
  const UChar* source = reinterpret_cast<const UChar*>(text.data());
  UErrorCode error = U_ZERO_ERROR;
  ucnv_fromUnicode(converter.get(), &target, out.data() + out.size(), &source, source + text.size(),
                   nullptr, true, &error);
  if (U_FAILURE(error)) throw std::runtime_error("code page 932 encoding failed");
  out.resize(target - out.data());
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
      if (c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        p[o++] = static_cast<char>(0xF0 | c >> 18);
        p[o++] = static_cast<char>(0x80 | (c >> 12 & 0x3F));
        p[o++] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
        p[o++] = static_cast<char>(0x80 | (c & 0x3F));
        continue;
      }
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

}  // namespace text
