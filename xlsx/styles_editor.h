// TStylesEditor: the cell formats the grid's cells need, appended to a
// workbook's styles part. Existing number formats and cell formats keep their
// numbers, as the other sheets' cells refer to them by number; new ones go
// after them, each (number format, wrap) pair once.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "xlsx/sheet_part_writer.h"

namespace xlsx {

class TStylesEditor final : public TCellStyles {
 public:
  // `styles`: the styles part's text; empty for a package without one, which
  // then gets a minimal part of its own. A part without a list of cell
  // formats raises core::EVarnelError.
  explicit TStylesEditor(std::string styles);

  uint32_t Style(std::u16string_view code, bool wrap) override;

  // Whether the part is new or has new formats, and its text with them.
  bool Changed() const { return changed_; }
  std::string Result() const;

 private:
  std::string xml_;
  bool changed_ = false;
  uint32_t cellFormatCount_ = 0;   // the cellXfs entries before ours
  int nextNumberFormat_ = 164;     // custom number formats take ids from 164
  std::map<std::string, int> numberFormats_;  // by escaped code, existing and ours
  // The existing cell formats by their text, so that a save over an earlier
  // save's workbook uses the formats that save added.
  std::map<std::string, uint32_t> cellFormats_;
  std::string newNumberFormats_, newCellFormats_;
  int newNumberFormatCount_ = 0;
  std::map<std::pair<std::u16string, bool>, uint32_t> styles_;  // ours
  uint32_t added_ = 0;  // cell formats appended
  std::string prefix_;  // the namespace prefix of the part's elements
};

}  // namespace xlsx
