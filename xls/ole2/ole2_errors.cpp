#include "xls/ole2/ole2_errors.h"

#include <string>

#include "core/error.h"
#include "core/utf8.h"

namespace xls {

void RaiseOle2FileInvalid() {
  throw core::EVarnelError("The file \"\" is invalid");
}

void RaiseOle2RecordsInvalid() {
  throw core::EVarnelError("Error reading Excel records. File invalid");
}

void RaiseOle2EndOfStream(int64_t bytesLeft) {
  throw core::EVarnelError("End of stream reached with " + std::to_string(bytesLeft) +
                           " bytes left to read");
}

void RaiseOle2InvalidOperation(std::u16string_view name) {
  throw core::EVarnelError("Invalid OLE Stream operation on stream: \"" + core::ToUtf8(name) + "\"");
}

void RaiseOle2SeekBackwards() {
  throw core::EVarnelError("Tabulon can't read the properties of this file.");
}

}  // namespace xls
