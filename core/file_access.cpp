/*
 * Builds the file layers' error messages. Every file name passes through ValidUtf8 before it is
 * quoted. NamingFile puts a name into a message at most once, and FolderOf splits a path at its
 * last slash.
 */
#include "core/file_access.h"

#include <cstring>

#include "core/error.h"
#include "core/utf8.h"

namespace core {

std::string FileErrorMessage(std::string_view what, std::string_view fileName, int error) {
  return std::string(what) + " \"" + ValidUtf8(fileName) + "\". " + std::strerror(error);
}

std::string NamingFile(std::string_view message, std::string_view fileName) {
  const std::string quoted = "\"" + ValidUtf8(fileName) + "\"";
  std::string named(message);
  // A message that already quotes this name is returned unchanged, so rethrowing through
  // WorkOnFile again does not name the file twice.
  if (named.find(quoted) != std::string::npos) return named;
  // The first empty pair of quotes takes the name: The file "" is invalid becomes The file
  // "a/b.xls" is invalid.
  if (const size_t empty = named.find("\"\""); empty != std::string::npos)
    return named.replace(empty, 2, quoted);
  return named + " (file " + quoted + ")";
}

void ThrowFileError(std::string_view what, std::string_view fileName, int error) {
  throw EVarnelError(FileErrorMessage(what, fileName, error));
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // "/a" gives "/", and "a/b/c" gives "a/b".
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace core
