#include "core/file_access.h"

#include <cstring>

#include "core/error.h"
#include "core/utf8.h"

namespace core {

std::string FileErrorMessage(std::string_view what, std::string_view fileName, int error) {
  return std::string(what) + " \"" + ValidUtf8(fileName) + "\". " + std::strerror(error);
}

void ThrowFileError(std::string_view what, std::string_view fileName, int error) {
  throw EVarnelError(FileErrorMessage(what, fileName, error));
}

}  // namespace core
