// Conversions between the bytes of a text file and the grid's UTF-16 text:
// code page 932 with Microsoft's mapping (windows-31j: NEC and IBM extensions,
// 0x8160 as U+FF5E), strict UTF-8, and UTF-16 chosen by byte-order mark.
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
// little-endian, FE FF UTF-16 big-endian; without a mark, code page 932.
TDetectedEncoding DetectEncoding(std::string_view bytes);

// nullopt only for invalid UTF-8. An odd last byte of UTF-16 is ignored.
std::optional<std::u16string> Decode(std::string_view bytes, TEncoding encoding);

// Bytes that are not valid code page 932 become U+FFFD.
std::u16string DecodeCp932(std::string_view bytes);
// nullopt when any byte sequence is not well-formed UTF-8 (overlong forms,
// surrogates and values above U+10FFFF included).
std::optional<std::u16string> DecodeUtf8(std::string_view bytes);
std::u16string DecodeUtf16(std::string_view bytes, bool bigEndian);

// Characters that code page 932 cannot hold become "?", except those that
// Windows maps to a close neighbour (U+301C WAVE DASH to 0x8160, U+2212 to
// 0x817C and the like), which take that neighbour.
void AppendCp932(std::u16string_view text, std::string& out);
// An unpaired surrogate becomes U+FFFD, so that the output stays valid UTF-8.
void AppendUtf8(std::u16string_view text, std::string& out);

}  // namespace text
