// Conversions between the bytes of a text file and the grid's UTF-16 text:
// code page 932 exactly as Windows has it (0x00-0x7F as ASCII, Microsoft's
// double-byte table with the NEC and IBM extensions, 0x8160 as U+FF5E),
// strict UTF-8, and UTF-16 chosen by byte-order mark.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace text {

enum class TEncoding { Cp932, Utf8, Utf16LE, Utf16BE };

struct TDetectedEncoding {
  TEncoding Encoding;
  size_t MarkLength;  // bytes of the byte-order mark, not part of the text
};

// The encoding of a file's bytes: EF BB BF marks UTF-8, FF FE UTF-16
// little-endian, FE FF UTF-16 big-endian. Without a mark: UTF-8 when the
// bytes are valid UTF-8 and hold a multi-byte sequence; otherwise code page
// 932 (see TEncodingEvidence for UTF-8 with a damaged byte). Real code page
// 932 text is almost never valid UTF-8 (its lead bytes 0x81-0x9F are UTF-8
// continuation bytes), while much UTF-8 Japanese text is also valid code page
// 932, so validity as UTF-8 decides.
TDetectedEncoding DetectEncoding(std::string_view bytes);

// What the bytes of a text tell of its encoding, gathered from pieces that
// each end just after a line feed (so no character spans two): DetectEncoding
// decides a text without a mark by Encoding() over all of its bytes.
struct TEncodingEvidence {
  // Bad sequences past this many say code page 932; counting stops there.
  static constexpr size_t MaxInvalid = 4;
  size_t Invalid = 0;    // bytes that start no well-formed UTF-8 sequence
  size_t MultiByte = 0;  // well-formed UTF-8 sequences longer than a byte
  void Add(std::string_view bytes);
  void Add(const TEncodingEvidence& other);
  // UTF-8 when it holds multi-byte sequences and no bad one, or a few bad
  // ones among hundreds of good ones each (UTF-8 with a damaged byte, read
  // with U+FFFD for it); code page 932 otherwise. Real code page 932 text
  // has a bad sequence in almost every Japanese character.
  TEncoding Encoding() const {
    if (MultiByte == 0) return TEncoding::Cp932;
    return Invalid == 0 || (Invalid <= MaxInvalid && MultiByte >= 256 * Invalid)
               ? TEncoding::Utf8
               : TEncoding::Cp932;
  }
};

// nullopt only for invalid UTF-8. An odd last byte of UTF-16 is ignored.
std::optional<std::u16string> Decode(std::string_view bytes, TEncoding encoding);
// The same into out, whose memory is reused, never failing: bytes that are no
// character of the encoding become U+FFFD (in UTF-8 one for each byte that
// starts no well-formed sequence, in UTF-16 one for an odd last byte).
// Returns the index in out of the first such U+FFFD, npos when there is none.
size_t DecodeInto(std::string_view bytes, TEncoding encoding, std::u16string& out);

// A lead byte that starts no assigned pair becomes U+FFFD, and the byte after
// it is read afresh.
std::u16string DecodeCp932(std::string_view bytes);
// nullopt when any byte sequence is not well-formed UTF-8 (overlong forms,
// surrogates and values above U+10FFFF included).
std::optional<std::u16string> DecodeUtf8(std::string_view bytes);

// Characters that code page 932 cannot hold become "?" (a surrogate pair one
// "?"), except the JIS forms that Windows writes as a Microsoft neighbour
// (U+301C WAVE DASH as 0x8160, U+2212 as 0x817C and the like). Returns the
// number of characters that do not read back as themselves.
size_t AppendCp932(std::u16string_view text, std::string& out);
// That number without the bytes.
size_t CountCp932Changes(std::u16string_view text);
}  // namespace text
