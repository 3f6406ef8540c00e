// What the formula parser needs of the workbook to write references to other
// sheets: the sheet names, and the EXTERNSHEET entry for a range of sheets.
// The workbook model implements it over its globals (sheet count and names)
// and its references (TReferences.AddSheet).
#pragma once

#include <cstdint>
#include <string_view>

namespace xls {

class TFormulaSheets {
 public:
  virtual int SheetCount() const = 0;
  // The name of the sheet at 0-based `index`, as stored.
  virtual std::u16string_view SheetName(int index) const = 0;
  // The index of the EXTERNSHEET entry (the workbook's own SUPBOOK,
  // firstSheet, lastSheet), adding the own SUPBOOK and the entry when missing.
  virtual uint16_t AddExternSheet(int firstSheet, int lastSheet) = 0;

 protected:
  ~TFormulaSheets() = default;
};

}  // namespace xls
