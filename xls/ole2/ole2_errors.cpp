/*
 * Builds the compound document layer's fixed messages and throws each as core::EVarnelError;
 * stream names reach a message through Utf16ToUtf8, which converts with ICU.
 */
#include "xls/ole2/ole2_errors.h"

#include <unicode/ustring.h>

#include <string>

#include "core/error.h"

namespace xls {

std::string Utf16ToUtf8(std::u16string_view text) {
  // Three bytes per UTF-16 unit is always enough: a surrogate pair is two units and takes only
  // four bytes.
  std::string out(text.size() * 3, '\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, text.data(),
                     static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
  // A failed conversion gives an empty string rather than partial text.
  out.resize(U_SUCCESS(status) ? length : 0);
  return out;
}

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
  throw core::EVarnelError("Invalid OLE Stream operation on stream: \"" + Utf16ToUtf8(name) + "\"");
}

void RaiseOle2SeekBackwards() {
  throw core::EVarnelError("Tabulon can't read the properties of this file.");
}

}  // namespace xls
