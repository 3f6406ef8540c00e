// A minimal BIFF8 workbook for tests, until the engine saves workbooks: the
// globals (code page, window, a font, the 16 standard XFs, the BOUNDSHEETs,
// the own SUPBOOK and EXTERNSHEET when formulas refer to other sheets) and one
// worksheet section per sheet with NUMBER, LABEL and FORMULA cells, wrapped
// in a compound document as its "Workbook" stream. It takes formula tokens as
// given and keeps the EXTERNSHEET entries the formula parser asks for.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "xls/formula/formula_sheets.h"
#include "xls/ole2/ole2_builder.h"

namespace xls::testing {

class TBiff8Workbook : public TFormulaSheets {
 public:
  // One cell map per sheet name, so the setters take sheet indexes 0 to SheetCount() - 1.
  explicit TBiff8Workbook(std::vector<std::u16string> sheetNames)
      : names_(std::move(sheetNames)), cells_(names_.size()) {}

  void SetNumber(int sheet, uint16_t row, uint16_t col, double value) {
    std::vector<uint8_t> body = CellHeader(row, col);
    // The body is row, column, XF index, then the double's 8 bytes, low 32 bits first.
    Put64(body, value);
    cells_[sheet][{row, col}] = Record(0x0203, body);  // NUMBER
  }
  void SetText(int sheet, uint16_t row, uint16_t col, std::u16string_view text) {
    std::vector<uint8_t> body = CellHeader(row, col);
    // A LABEL holds a 16-bit character count, then the option byte and the UTF-16 characters.
    Put16(body, static_cast<uint16_t>(text.size()));
    PutChars(body, text);
    cells_[sheet][{row, col}] = Record(0x0204, body);  // LABEL
  }
  // A formula cell with the token list `tokens` (without its length), its
  // cached result marked stale so that readers recalculate it.
  void SetFormula(int sheet, uint16_t row, uint16_t col, const std::vector<uint8_t>& tokens) {
    std::vector<uint8_t> body = CellHeader(row, col);
    body.insert(body.end(), {0x02, 0, 0, 0, 0, 0, 0xFF, 0xFF});  // result: error #NULL!
    Put16(body, 0x0002);                                         // calculate on load
    // Four zero bytes, then the token list's 16-bit length and the tokens themselves.
    Put32(body, 0);
    Put16(body, static_cast<uint16_t>(tokens.size()));
    body.insert(body.end(), tokens.begin(), tokens.end());
    cells_[sheet][{row, col}] = Record(0x0006, body);  // FORMULA
  }

  int SheetCount() const override { return static_cast<int>(names_.size()); }
  std::u16string SheetName(int index) const override { return names_[index]; }
  // Returns the index of an equal (first, last) pair or appends a new one, so asking twice for one
  // range gives one number; the first pair gets 0.
  uint16_t AddExternSheet(int firstSheet, int lastSheet) override {
    for (size_t i = 0; i < externSheets_.size(); ++i)
      if (externSheets_[i] == std::pair(firstSheet, lastSheet)) return static_cast<uint16_t>(i);
    externSheets_.emplace_back(firstSheet, lastSheet);
    return static_cast<uint16_t>(externSheets_.size() - 1);
  }

  std::vector<uint8_t> WorkbookStream() const {
    std::vector<uint8_t> globals = Bof(0x0005);
    Append(globals, Record(0x0042, {0xB0, 0x04}));  // CODEPAGE 1200
    Append(globals, Record(0x003D, {0, 0, 0, 0, 0x00, 0x40, 0x00, 0x20, 0x38, 0, 0, 0, 0, 0, 1, 0,
                                    0x58, 0x02}));  // WINDOW1
    std::vector<uint8_t> font{200, 0, 0, 0, 0xFF, 0x7F, 0x90, 0x01, 0, 0, 0, 0, 0, 0};
    font.push_back(5);
    PutChars(font, u"Arial");
    // Four copies of the same font record.
    for (int i = 0; i < 4; ++i) Append(globals, Record(0x0031, font));
    // XFs 0 to 14 are style XFs; 15 is the one cell XF that CellHeader refers to.
    for (int i = 0; i < 16; ++i) {
      bool style = i < 15;
      std::vector<uint8_t> xf{0, 0, 0, 0};
      Put16(xf, style ? 0xFFF5 : 0x0001);
      xf.insert(xf.end(), {0x20, 0, 0, static_cast<uint8_t>(style ? 0xF4 : 0), 0, 0, 0, 0, 0, 0, 0,
                           0, 0xC0, 0x20});
      Append(globals, Record(0x00E0, xf));
    }
    Append(globals, Record(0x0293, {0x00, 0x80, 0x00, 0xFF}));  // STYLE: Normal
    // Where each BOUNDSHEET's 4-byte stream offset field lies, just past its 4-byte record header;
    // the field stays zero until that sheet's section is placed below.
    std::vector<size_t> offsetAt;
    for (const std::u16string& name : names_) {
      std::vector<uint8_t> body{0, 0, 0, 0, 0, 0, static_cast<uint8_t>(name.size())};
      PutChars(body, name);
      offsetAt.push_back(globals.size() + 4);
      Append(globals, Record(0x0085, body));  // BOUNDSHEET
    }
    // SUPBOOK and EXTERNSHEET are written only after AddExternSheet was called, so a workbook
    // without references to other sheets has neither.
    if (!externSheets_.empty()) {
      std::vector<uint8_t> supbook;
      // The sheet count, followed by a fixed two-byte marker.
      Put16(supbook, static_cast<uint16_t>(names_.size()));
      supbook.insert(supbook.end(), {0x01, 0x04});
      Append(globals, Record(0x01AE, supbook));
      std::vector<uint8_t> entries;
      Put16(entries, static_cast<uint16_t>(externSheets_.size()));
      for (auto [first, last] : externSheets_) {
        // Each entry names SUPBOOK 0, the only one written, then the range's first and last sheet.
        Put16(entries, 0);
        Put16(entries, static_cast<uint16_t>(first));
        Put16(entries, static_cast<uint16_t>(last));
      }
      Append(globals, Record(0x0017, entries));  // EXTERNSHEET
    }
    // 0x000A ends the globals, as it ends each sheet section below.
    Append(globals, Record(0x000A, {}));

    std::vector<uint8_t> stream = globals;
    for (size_t sheet = 0; sheet < names_.size(); ++sheet) {
      // The sheet's BOF starts at the current stream size; that offset is patched into its
      // BOUNDSHEET's field.
      uint32_t offset = static_cast<uint32_t>(stream.size());
      std::memcpy(&stream[offsetAt[sheet]], &offset, 4);
      Append(stream, Bof(0x0010));
      // rows and cols end one past the last used row and column, 0 for a sheet with no cells:
      // cells at (2, 0) and (0, 4) give rows 3 and cols 5.
      uint16_t rows = 0, cols = 0;
      for (const auto& [at, record] : cells_[sheet]) {
        rows = std::max<uint16_t>(rows, at.first + 1);
        cols = std::max<uint16_t>(cols, at.second + 1);
      }
      std::vector<uint8_t> dimensions;
      // DIMENSIONS: first row 0 and the end row as 32-bit values, then first column 0, the end
      // column and a zero.
      Put32(dimensions, 0);
      Put32(dimensions, rows);
      Put16(dimensions, 0);
      Put16(dimensions, cols);
      Put16(dimensions, 0);
      Append(stream, Record(0x0200, dimensions));
      for (const auto& [at, record] : cells_[sheet]) Append(stream, record);
      // Only the first sheet's WINDOW2 carries the selected flags.
      uint8_t selected = sheet == 0 ? 0x06 : 0x00;
      Append(stream, Record(0x023E, {0xB6, selected, 0, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                     0}));  // WINDOW2
      Append(stream, Record(0x000A, {}));
    }
    return stream;
  }

  std::vector<uint8_t> Build() const {
    // The workbook stream becomes the compound document's only named stream.
    return TOle2Builder::Flat({{u"Workbook", WorkbookStream()}}).Build().Bytes;
  }

 private:
  static void Put16(std::vector<uint8_t>& out, uint16_t value) {
    // Low byte first.
    out.insert(out.end(), {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)});
  }
  static void Put32(std::vector<uint8_t>& out, uint32_t value) {
    Put16(out, static_cast<uint16_t>(value));
    Put16(out, static_cast<uint16_t>(value >> 16));
  }
  static void Put64(std::vector<uint8_t>& out, double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    Put32(out, static_cast<uint32_t>(bits));
    Put32(out, static_cast<uint32_t>(bits >> 32));
  }
  // The option byte and the characters of a BIFF8 string, always as UTF-16.
  static void PutChars(std::vector<uint8_t>& out, std::u16string_view text) {
    out.push_back(1);
    for (char16_t c : text) Put16(out, c);
  }
  static std::vector<uint8_t> Record(uint16_t id, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> out;
    Put16(out, id);
    // The 16-bit length counts the body only, not the 4-byte header.
    Put16(out, static_cast<uint16_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
  }
  static std::vector<uint8_t> Bof(uint16_t type) {
    std::vector<uint8_t> body;
    // type is 0x0005 for the globals and 0x0010 for a worksheet, as WorkbookStream passes them.
    for (uint16_t v : {0x0600, int(type), 0x0DBB, 0x07CC}) Put16(body, v);
    Put32(body, 0);
    Put32(body, 6);
    return Record(0x0809, body);
  }
  static std::vector<uint8_t> CellHeader(uint16_t row, uint16_t col) {
    std::vector<uint8_t> body;
    Put16(body, row);
    Put16(body, col);
    Put16(body, 15);  // the default cell XF
    return body;
  }
  static void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& more) {
    out.insert(out.end(), more.begin(), more.end());
  }

  std::vector<std::u16string> names_;
  // Keyed by (row, col), so setting a cell again replaces its record, and each sheet lists its
  // cells by row, then by column.
  std::vector<std::map<std::pair<uint16_t, uint16_t>, std::vector<uint8_t>>> cells_;
  // In the order AddExternSheet added them; a pair's index here is the number a formula uses.
  std::vector<std::pair<int, int>> externSheets_;
};

}  // namespace xls::testing
