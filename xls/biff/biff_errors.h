// The record layer's failures, each raised as core::EVarnelError with its
// fixed English text. A damaged stream (a record out of place, counts or
// sizes beyond the data) ends in RaiseRecordsInvalid or RaiseErrorReadingRecord.
#pragma once

#include <cstdint>
#include <string>

namespace xls {

// "Error reading Excel records. File invalid"
[[noreturn]] void RaiseRecordsInvalid();
// "Error reading record": a read beyond a record and its CONTINUE chain.
[[noreturn]] void RaiseErrorReadingRecord();
// "Record with ID 0x%x is invalid"
[[noreturn]] void RaiseRecordInvalid(uint16_t id);
[[noreturn]] void RaisePasswordProtected();
[[noreturn]] void RaiseInvalidExcelVersion();
[[noreturn]] void RaiseSecondContinue();
// "A section of the workbook is not loaded"
[[noreturn]] void RaiseSectionNotLoaded();
// A programming fault: a record wrote another size than it reported.
[[noreturn]] void RaiseInternal(const std::string& what);

}  // namespace xls
