#include "app/file_io.h"

#include "app/platform.h"
#include "app/utf8.h"
#include "core/error.h"
#include "text/delimited_reader.h"
#include "text/delimited_writer.h"

namespace app {

bool IsSpreadsheetName(std::u16string_view name) {
  std::u16string_view last = name.substr(name.find_last_of(u'/') + 1);
  size_t dot = last.find_last_of(u'.');
  if (dot == std::u16string_view::npos) return false;
  std::u16string_view extension = last.substr(dot);
  if (extension.size() != 4) return false;
  std::u16string upper(extension);
  for (char16_t& c : upper)
    if (c >= u'a' && c <= u'z') c -= 0x20;
  return upper == u".XLS";
}

void ReadGridFile(core::Grid& grid, std::u16string_view name) {
  if (IsSpreadsheetName(name))
    throw core::EVarnelError(".xls files cannot be read yet: " + ToUtf8(name));
  text::LoadFromCSV(grid, FilePath(name).string(), -1);
}

void WriteGridFile(const core::Grid& grid, std::u16string_view name, bool unicode) {
  if (IsSpreadsheetName(name))
    throw core::EVarnelError(".xls files cannot be written yet: " + ToUtf8(name));
  text::SaveToCSV(grid, FilePath(name).string(), unicode);
}

}  // namespace app
