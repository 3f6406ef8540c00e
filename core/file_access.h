// Reading a whole file, and the one form of the file layers' error messages:
//   Cannot open file "name". No such file or directory
// where the name is shown with U+FFFD for bytes that are not UTF-8 and the
// reason is the system's text for the error number.
#pragma once

#include <string>
#include <string_view>

namespace core {

// Raises core::EVarnelError with what, the file's name and the reason.
[[noreturn]] void ThrowFileError(std::string_view what, std::string_view fileName, int error);

// The file's bytes; it is opened for reading only. A folder, or a file that
// cannot be opened or read, raises "Cannot open file" or "Cannot read file".
std::string ReadWholeFile(const std::string& fileName);

}  // namespace core
