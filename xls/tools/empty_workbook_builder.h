// Builds the built-in empty workbook from its records and streams: a compound
// document of 13,824 bytes holding a 4,096-byte "Workbook" stream (globals and
// one empty worksheet "Sheet1") and the two summary information property sets.
// Only the generator (which writes it into empty_workbook.cpp as a byte array)
// and the test that compares that array with a fresh build use it.
#pragma once

#include <cstdint>
#include <vector>

namespace xls {

std::vector<uint8_t> BuildEmptyWorkbook();

}  // namespace xls
