/*
 * Converts a UTF-16 name to a file-system path through its UTF-8 bytes.
 */
#include "app/platform.h"

#include "app/utf8.h"

namespace app {

std::filesystem::path FilePath(std::u16string_view name) {
  std::string utf8 = ToUtf8(name);
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace app
