#include "text/encoding.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/utf8.h"
#include "text/cp932_table.h"

namespace text {
namespace {

bool IsCp932Lead(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
bool IsCp932Trail(unsigned char b) {
  return b >= 0x40 && b <= 0xFC && b != 0x7F;
}

// The character of a lead and a trail byte; U+FFFD where none is assigned.
char16_t Cp932Pair(unsigned char lead, unsigned char trail) {
  const int column = trail < 0x7F ? trail - 0x40 : trail - 0x41;
  if (lead >= 0xF0 && lead <= 0xF9)  // the user-defined area, in order
    return static_cast<char16_t>(0xE000 + (lead - 0xF0) * cp932::TrailCount + column);
  const int row = lead <= 0x9F ? lead - 0x81 : lead <= 0xEF ? lead - 0xE0 + 31 : lead - 0xFA + 47;
  return cp932::DoubleByteRows[row][column];
}

// The single bytes above ASCII: half-width katakana, and the five codes that
// Windows maps to U+0080 and to private-use characters.
char16_t Cp932Single(unsigned char b) {
  if (b >= 0xA1 && b <= 0xDF) return static_cast<char16_t>(0xFF61 + (b - 0xA1));
  if (b == 0x80) return 0x80;
  if (b == 0xA0) return 0xF8F0;
  return static_cast<char16_t>(0xF8F1 + (b - 0xFD));  // 0xFD-0xFF
}

// Decodes the character at s[i] (not ASCII) and advances i past it. A lead
// byte without a trail that makes an assigned pair gives U+FFFD and only
// itself is consumed, so the next byte is read afresh (as Windows and
// python3's codec do).
char16_t DecodeCp932At(const unsigned char* s, size_t n, size_t& i, bool& valid) {
  const unsigned char b = s[i++];
  if (!IsCp932Lead(b)) return Cp932Single(b);
  if (i < n && IsCp932Trail(s[i])) {
    const char16_t c = Cp932Pair(b, s[i]);
    if (c != 0xFFFD) {
      ++i;
      return c;
    }
  }
  valid = false;
  return 0xFFFD;
}

// Code page 932's code for each BMP character, 0 where it has none (U+0000
// excepted, which is its own code). Where Windows reads two codes as one
// character, it writes the lower, except that the NEC-selected IBM extensions
// (0xED40-0xEEFC) give way to the IBM extensions (0xFA40-0xFC4B).
const std::vector<uint16_t>& Cp932Codes() {
  static const std::vector<uint16_t> codes = [] {
    std::vector<uint16_t> table(0x10000, 0);
    auto isNecSelected = [](uint16_t code) { return code >= 0xED40 && code <= 0xEEFC; };
    auto offer = [&](char16_t c, uint16_t code) {
      if (table[c] == 0 || (isNecSelected(table[c]) && !isNecSelected(code))) table[c] = code;
    };
    for (int b = 0x00; b < 0x80; ++b) table[b] = static_cast<uint16_t>(b);
    for (int b = 0x80; b <= 0xFF; ++b)
      if (!IsCp932Lead(static_cast<unsigned char>(b)))
        offer(Cp932Single(static_cast<unsigned char>(b)), static_cast<uint16_t>(b));
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
      if (!IsCp932Lead(static_cast<unsigned char>(lead))) continue;
      for (int trail = 0x40; trail <= 0xFC; ++trail) {
        if (trail == 0x7F) continue;
        const char16_t c =
            Cp932Pair(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail));
        if (c != 0xFFFD) offer(c, static_cast<uint16_t>(lead << 8 | trail));
      }
    }
    for (size_t k = 0; k < cp932::OneWayCount; ++k)
      offer(cp932::OneWay[k].Char, cp932::OneWay[k].Code);
    return table;
  }();
  return codes;
}

// The code of the character at text[i], advancing i past it (a surrogate pair
// is one character); "?" where code page 932 has none. Counts in changed the
// characters whose code reads back as something else.
uint16_t Cp932CodeAt(std::u16string_view text, size_t& i, const std::vector<uint16_t>& codes,
                     size_t& changed) {
  const char16_t c = text[i++];
  if (c < 0x80) return c;
  const uint16_t code = codes[c];
  if (code == 0) {
    if (c >= 0xD800 && c <= 0xDBFF && i < text.size() && text[i] >= 0xDC00 && text[i] <= 0xDFFF)
      ++i;
    ++changed;
    return '?';
  }
  if (code > 0xFF && Cp932Pair(code >> 8, code & 0xFF) != c) ++changed;  // a neighbour
  return code;
}

bool AllAscii(const unsigned char* s) {
  uint64_t word;
  std::memcpy(&word, s, 8);
  return (word & 0x8080808080808080ull) == 0;
}

// Counts the bytes that start no well-formed UTF-8 sequence (up to one past
// TEncodingEvidence::MaxInvalid) and the sequences longer than a byte.
void ScanUtf8(std::string_view bytes, size_t& invalid, size_t& multiByte) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  for (size_t i = 0; i < bytes.size();) {
    if (i + 8 <= bytes.size() && AllAscii(s + i)) {
      i += 8;
      continue;
    }
    const size_t length = core::Utf8SequenceLength(s + i, bytes.size() - i);
    if (length == 0) {
      if (++invalid > TEncodingEvidence::MaxInvalid) return;
      ++i;
      continue;
    }
    multiByte += length > 1;
    i += length;
  }
}

}  // namespace

TDetectedEncoding DetectEncoding(std::string_view bytes) {
  auto marked = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
  if (marked("\xEF\xBB\xBF")) return {TEncoding::Utf8, 3};
  if (marked("\xFF\xFE")) return {TEncoding::Utf16LE, 2};
  if (marked("\xFE\xFF")) return {TEncoding::Utf16BE, 2};
  TEncodingEvidence evidence;
  evidence.Add(bytes);
  return {evidence.Encoding(), 0};
}

void TEncodingEvidence::Add(std::string_view bytes) {
  if (Invalid <= MaxInvalid) ScanUtf8(bytes, Invalid, MultiByte);
}

void TEncodingEvidence::Add(const TEncodingEvidence& other) {
  Invalid += other.Invalid;
  MultiByte += other.MultiByte;
}

namespace {

// The decoders write into out, whose memory is reused: it is sized to the
// most code units the bytes can give and then cut to the units written.

size_t DecodeCp932Into(std::string_view bytes, std::u16string& out) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  out.resize(n);  // never more characters than bytes
  char16_t* o = out.data();
  size_t firstInvalid = std::u16string::npos;
  for (size_t i = 0; i < n;) {
    if (i + 8 <= n && AllAscii(s + i)) {
      for (int k = 0; k < 8; ++k) *o++ = s[i + k];
      i += 8;
    } else if (s[i] < 0x80) {
      *o++ = s[i++];
    } else {
      bool valid = true;
      *o++ = DecodeCp932At(s, n, i, valid);
      if (!valid && firstInvalid == std::u16string::npos) firstInvalid = o - out.data() - 1;
    }
  }
  out.resize(o - out.data());
  return firstInvalid;
}

bool DecodeUtf8Into(std::string_view bytes, std::u16string& out) {
  out.clear();
  return core::AppendUtf16(bytes, out);
}

// Each byte that starts no well-formed sequence becomes U+FFFD; returns the
// index in out of the first, npos without one. Valid text takes one pass.
size_t DecodeUtf8Replacing(std::string_view bytes, std::u16string& out) {
  if (DecodeUtf8Into(bytes, out)) return std::u16string::npos;
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t firstInvalid = std::u16string::npos, runStart = 0;
  for (size_t i = 0; i < bytes.size();) {
    if (const size_t length = core::Utf8SequenceLength(s + i, bytes.size() - i); length > 0) {
      i += length;
      continue;
    }
    core::AppendUtf16(bytes.substr(runStart, i - runStart), out);
    if (firstInvalid == std::u16string::npos) firstInvalid = out.size();
    out += u'\uFFFD';
    runStart = ++i;
  }
  core::AppendUtf16(bytes.substr(runStart), out);
  return firstInvalid;
}

// An odd last byte becomes U+FFFD; the index of that is returned (npos
// without one).
size_t DecodeUtf16Into(std::string_view bytes, bool bigEndian, std::u16string& out) {
  const size_t units = bytes.size() / 2;
  out.resize(units + bytes.size() % 2);
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  for (size_t i = 0; i < units; ++i) {
    const unsigned char first = s[2 * i], second = s[2 * i + 1];
    out[i] = static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first);
  }
  if (bytes.size() % 2 == 0) return std::u16string::npos;
  out[units] = 0xFFFD;
  return units;
}

// Copied to its size only when that frees a quarter or more of what the
// decoder sized it to: mostly ASCII text (one long line, say) then never
// exists twice.
std::u16string Trimmed(std::u16string out, size_t sized) {
  if (out.size() < sized - sized / 4) out.shrink_to_fit();
  return out;
}

}  // namespace

size_t DecodeInto(std::string_view bytes, TEncoding encoding, std::u16string& out) {
  switch (encoding) {
    case TEncoding::Utf8:
      return DecodeUtf8Replacing(bytes, out);
    case TEncoding::Utf16LE:
    case TEncoding::Utf16BE:
      return DecodeUtf16Into(bytes, encoding == TEncoding::Utf16BE, out);
    case TEncoding::Cp932:
      break;
  }
  return DecodeCp932Into(bytes, out);
}

std::optional<std::u16string> Decode(std::string_view bytes, TEncoding encoding) {
  if (encoding == TEncoding::Utf8) return DecodeUtf8(bytes);
  std::u16string out;
  if (encoding == TEncoding::Utf16LE || encoding == TEncoding::Utf16BE) {
    // The strict form leaves an odd last byte out.
    DecodeInto(bytes.substr(0, bytes.size() & ~size_t{1}), encoding, out);
    return out;
  }
  DecodeInto(bytes, encoding, out);
  return Trimmed(std::move(out), bytes.size());
}

std::u16string DecodeCp932(std::string_view bytes) {
  std::u16string out;
  DecodeCp932Into(bytes, out);
  return Trimmed(std::move(out), bytes.size());
}

std::optional<std::u16string> DecodeUtf8(std::string_view bytes) {
  std::u16string out;
  if (!DecodeUtf8Into(bytes, out)) return std::nullopt;
  return Trimmed(std::move(out), bytes.size());
}

size_t AppendCp932(std::u16string_view text, std::string& out) {
  const std::vector<uint16_t>& codes = Cp932Codes();
  size_t o = out.size();
  out.resize(o + 2 * text.size());  // no code unit takes more than two bytes
  char* p = out.data();
  size_t changed = 0;
  for (size_t i = 0; i < text.size();) {
    const uint16_t code = Cp932CodeAt(text, i, codes, changed);
    if (code > 0xFF) p[o++] = static_cast<char>(code >> 8);
    p[o++] = static_cast<char>(code & 0xFF);
  }
  out.resize(o);
  return changed;
}

size_t CountCp932Changes(std::u16string_view text) {
  const std::vector<uint16_t>& codes = Cp932Codes();
  size_t changed = 0;
  for (size_t i = 0; i < text.size();) Cp932CodeAt(text, i, codes, changed);
  return changed;
}

}  // namespace text
