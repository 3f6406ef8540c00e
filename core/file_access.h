// The one form of the file layers' error messages:
//   Cannot open file "name". No such file or directory
// where the name is shown with U+FFFD for bytes that are not UTF-8 and the
// reason is the system's text for the error number.
#pragma once

#include <new>
#include <string>
#include <string_view>

#include "core/error.h"

namespace core {

// The message of what failed on the file, with the reason for error.
std::string FileErrorMessage(std::string_view what, std::string_view fileName, int error);
// Raises core::EVarnelError with that message.
[[noreturn]] void ThrowFileError(std::string_view what, std::string_view fileName, int error);

// The folder that holds path: "." for a bare name, "/" for one in the root.
std::string FolderOf(const std::string& path);

// A failure's message that names the file: unchanged when it does already,
// the name put between empty quotes (The file "" is invalid), else the name
// added after it: ... (file "name").
std::string NamingFile(std::string_view message, std::string_view fileName);

// Runs work on the file (action: "open", "save"), naming the file in any
// core::EVarnelError it raises, and raising "Not enough memory to open
// file "name"" in place of std::bad_alloc.
template <class TWork>
void WorkOnFile(std::string_view fileName, std::string_view action, TWork&& work) {
  std::string message;
  try {
    work();
    return;
  } catch (const EVarnelError& e) {
    message = NamingFile(e.what(), fileName);
  } catch (const std::bad_alloc&) {
    message = NamingFile("Not enough memory to " + std::string(action) + " file \"\"", fileName);
  }
  throw EVarnelError(message);
}

}  // namespace core
