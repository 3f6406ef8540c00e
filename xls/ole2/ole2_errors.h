// The compound document layer's failures, each raised as core::EVarnelError
// with its fixed English text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace xls {

// UTF-8 for a message text; broken surrogates become U+FFFD. The layers above
// the container use it for their messages too.
std::string Utf16ToUtf8(std::u16string_view text);

// Not a compound document, or the requested stream is missing.
[[noreturn]] void RaiseOle2FileInvalid();
// Broken tables or chains: counts beyond their chains, loops, sector numbers
// beyond the file or the tables.
[[noreturn]] void RaiseOle2RecordsInvalid();
[[noreturn]] void RaiseOle2EndOfStream(int64_t bytesLeft);
// An operation the container's mode does not allow; name is the stream asked
// for, or empty.
[[noreturn]] void RaiseOle2InvalidOperation(std::u16string_view name);
[[noreturn]] void RaiseOle2SeekBackwards();

}  // namespace xls
