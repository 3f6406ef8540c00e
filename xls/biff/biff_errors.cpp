/*
 * Raises each failure of the record layer as a core::EVarnelError carrying its fixed text, and
 * none of these functions returns.
 */
#include "xls/biff/biff_errors.h"

#include <cstdio>

#include "core/error.h"
#include "xls/ole2/ole2_errors.h"

namespace xls {

// This failure is handed to the OLE2 layer's raiser rather than thrown here.
void RaiseRecordsInvalid() {
  RaiseOle2RecordsInvalid();
}

void RaiseErrorReadingRecord() {
  throw core::EVarnelError("Error reading record");
}

void RaiseRecordInvalid(uint16_t id) {
  char text[64];
  // snprintf keeps the text within the 64-byte buffer, and the id prints in lowercase hex, so a
  // NOTE record (0x001C) gives "0x1c".
  std::snprintf(text, sizeof text, "Record with ID 0x%x is invalid", id);
  throw core::EVarnelError(text);
}

void RaisePasswordProtected() {
  throw core::EVarnelError("File is password protected");
}

void RaiseInvalidExcelVersion() {
  throw core::EVarnelError("Template file is saved with an invalid Excel version");
}

void RaiseSecondContinue() {
  throw core::EVarnelError("Trying to add more than one CONTINUE record to the same record");
}

void RaiseSectionNotLoaded() {
  throw core::EVarnelError("A section of the workbook is not loaded");
}

void RaiseInternal(const std::string& what) {
  throw core::EVarnelError("Internal error: " + what);
}

}  // namespace xls
