// The one form of the file layers' error messages:
//   Cannot open file "name". No such file or directory
// where the name is shown with U+FFFD for bytes that are not UTF-8 and the
// reason is the system's text for the error number.
#pragma once

#include <string>
#include <string_view>

namespace core {

// The message of what failed on the file, with the reason for error.
std::string FileErrorMessage(std::string_view what, std::string_view fileName, int error);
// Raises core::EVarnelError with that message.
[[noreturn]] void ThrowFileError(std::string_view what, std::string_view fileName, int error);

}  // namespace core
