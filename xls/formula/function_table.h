// The built-in worksheet functions of BIFF8: position in the table = the
// function index stored in function tokens.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace xls {

// The class of a token's result: which of the class bits (5-6 of the token
// id) it carries. fmRef 0x20, fmValue 0x40, fmArray 0x60.
enum class TFmReturnType : uint8_t { fmValue = 0, fmRef = 1, fmArray = 2 };

struct TFunctionEntry {
  std::u16string_view Name;  // upper case; empty where the index is unused
  uint8_t MinArgs = 0, MaxArgs = 0;
  TFmReturnType ReturnClass = TFmReturnType::fmValue;
  // One letter per argument: "V" value, "R" reference, "A" array, "-" none;
  // the last letter holds for every further argument.
  std::string_view ParamClasses;

  // The class an argument at 0-based `position` is given.
  TFmReturnType ParamClass(int position) const;
};

// All 368 entries, indices 0-367.
std::span<const TFunctionEntry> FunctionTable();

// The index of the function named `upperName` (exact comparison), or -1.
int FindFunction(std::u16string_view upperName);

}  // namespace xls
