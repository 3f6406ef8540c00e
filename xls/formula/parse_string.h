// TParseString turns a formula as a person types it (=SUM(A1:B2)*2) into the
// token list of a BIFF8 FORMULA record: a recursive-descent parser that writes
// the tokens in postfix order while it reads. It knows cell references, areas,
// whole rows and columns, references to other sheets of the same workbook,
// numbers, strings, Booleans, error literals, the operators and the built-in
// functions; it refuses array constants, other workbooks and defined names.
//
// One parser serves one text: create it, Parse (which raises
// core::EVarnelError with the message a user sees), then hand the result on
// with TotalSize and CopyToPtr.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "xls/formula/formula_sheets.h"
#include "xls/formula/function_table.h"

namespace xls {

class TParseString {
 public:
  // A formula text may have at most this many characters, "=" included.
  static constexpr size_t MaxFormulaLength = 1023;

  // A parser for the text `aw` on a sheet of the workbook behind `sheets`
  // (may be null: then every sheet name is unknown); both must outlive it. `returnType` is the
  // class of the formula's last token; fmValue for cell formulas.
  TParseString(std::u16string_view aw, TFormulaSheets* sheets,
               TFmReturnType returnType = TFmReturnType::fmValue);
  // The same, writing every reference and area in its 3-D form on the sheet
  // (or "first:last" sheets) `default3DExternSheet` when `force3d` is set; used
  // for the formulas of defined names.
  TParseString(std::u16string_view aw, TFormulaSheets* sheets, bool force3d,
               std::u16string_view default3DExternSheet,
               TFmReturnType returnType = TFmReturnType::fmValue);

  void Parse();

  // The tokens alone.
  const std::vector<uint8_t>& Tokens() const { return FParsedData; }
  // Bytes of the parsed formula: the 2-byte token length and the tokens.
  size_t TotalSize() const { return FParsedData.size() + 2; }
  // Writes the token length and the tokens at ptr + pos.
  void CopyToPtr(uint8_t* ptr, size_t pos) const;
  // Writes the tokens alone at ptr + destIndex.
  void CopyToPtrNoLen(uint8_t* ptr, size_t destIndex) const;

 private:
  // A run of spaces in front of an element, written as a space attribute
  // directly before that element's token.
  struct TWhiteSpace {
    uint8_t Count = 0;  // the run's length, up to 255
    uint8_t Kind = 0;   // 2 before "(", 4 before ")", else 0
  };
  // One end of a cell reference or area as typed; Row and Col are 1-based.
  struct TRefEnd {
    int Row = 0, Col = 0;
    bool HasRow = false, HasCol = false, RowAbs = false, ColAbs = false;
    size_t End = 0;  // 0-based index just after it
    bool InSheet() const;
  };

  char16_t At(size_t index) const { return index < Fw.size() ? Fw[index] : u'\0'; }
  bool AtEnd() const { return ParsePos > Fw.size(); }
  char16_t Current() const { return At(ParsePos - 1); }
  void Step(size_t count);
  size_t SpacesAhead() const;
  char16_t CharAfterSpaces() const { return At(ParsePos - 1 + SpacesAhead()); }
  TWhiteSpace SkipWhiteSpace();

  void ParseBinary(int level);
  void ParsePercent();
  void ParseUnary();
  void ParseRefOps();
  void ParseOperand();
  void ParseParenthesis(TWhiteSpace ws);
  bool TryReference(TWhiteSpace ws);
  void ParseNumber(TWhiteSpace ws);
  void ParseStringLiteral(TWhiteSpace ws);
  void ParseErrorLiteral(TWhiteSpace ws);
  void ParseIdentifier(TWhiteSpace ws);
  void ParseQuotedSheet(TWhiteSpace ws);
  void ParseFunction(std::u16string_view name, TWhiteSpace ws);
  void ParseSheetReference(std::u16string_view sheetName, TWhiteSpace ws);
  uint16_t ExternSheetIndex(std::u16string_view sheetName);
  int FindSheet(std::u16string_view name) const;
  TRefEnd ScanEnd(size_t index) const;
  bool CompleteArea(TRefEnd& first, TRefEnd& second) const;
  void WriteReference(const TRefEnd& ref, std::u16string_view sheetName, TWhiteSpace ws);
  void WriteArea(const TRefEnd& first, const TRefEnd& last, std::u16string_view sheetName,
                 TWhiteSpace ws);

  void WriteSpace(TWhiteSpace ws);
  void AddToken(uint8_t id);  // a token that may be the last one a class is given to
  void Add16(uint16_t value);
  void SetLastClass(TFmReturnType returnType);
  void CheckComplete() const;

  [[noreturn]] void RaiseWithText(std::string_view before, std::string_view after = "\"") const;
  [[noreturn]] void RaiseUnexpectedChar(size_t pos) const;
  [[noreturn]] void RaiseUnexpectedIdentifier(std::u16string_view identifier) const;

  std::u16string_view Fw;
  size_t ParsePos = 1;  // 1-based
  std::vector<uint8_t> FParsedData;
  // One character per open bracket, innermost last: "0" a parenthesis, "1" a
  // function's argument list.
  std::string DirectlyInFormula;
  ptrdiff_t LastRefOp = -1;  // the last token that is no parenthesis or space attribute
  TFormulaSheets* Sheets;
  std::u16string_view Default3DExternSheet;
  bool Force3d = false;
  TFmReturnType InitialRefMode;
};

}  // namespace xls
