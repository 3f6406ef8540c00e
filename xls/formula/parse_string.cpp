/*
 * Turns formula text into postfix BIFF8 token bytes by recursive descent, writing each token as
 * soon as its operands are written. Control runs from Parse through ParseBinary's five precedence
 * levels, then ParsePercent, ParseUnary, ParseRefOps and ParseOperand, which hands off to the
 * literal, reference, name and function readers. All of them append to FParsedData through
 * WriteSpace, AddToken and Add16. They share the 1-based ParsePos, which moves only through Step
 * so the length limit holds, the bracket stack DirectlyInFormula, and LastRefOp, which lets
 * SetLastClass retag the class bits of the token just finished. CheckComplete then replays the
 * bytes to confirm they form one expression.
 */
#include "xls/formula/parse_string.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "cells/coding.h"
#include "cells/workbook_facts.h"
#include "core/error.h"
#include "core/utf8.h"

namespace xls {

namespace {

using enum TFmReturnType;

// Token ids. Those of 0x20 and above carry a class in bits 5-6; they are
// written here in reference class.
enum : uint8_t {
  tAdd = 0x03,
  tSub = 0x04,
  tMul = 0x05,
  tDiv = 0x06,
  tPower = 0x07,
  tConcat = 0x08,
  tLT = 0x09,
  tLE = 0x0A,
  tEQ = 0x0B,
  tGE = 0x0C,
  tGT = 0x0D,
  tNE = 0x0E,
  tUnion = 0x10,
  tRange = 0x11,
  tUplus = 0x12,
  tUminus = 0x13,
  tPercent = 0x14,
  tParen = 0x15,
  tMissArg = 0x16,
  tStr = 0x17,
  tAttr = 0x19,
  tErr = 0x1C,
  tBool = 0x1D,
  tInt = 0x1E,
  tNum = 0x1F,
  tFunc = 0x21,
  tFuncVar = 0x22,
  tRef = 0x24,
  tArea = 0x25,
  // In another class only bits 5-6 of the id change: 0x3A in value class becomes (0x3A & ~0x60) |
  // 0x40 = 0x5A.
  tRef3d = 0x3A,
  tArea3d = 0x3B,
};

// Bits 5-6 of a token id: 0x20 reference, 0x40 value, 0x60 array; ids below 0x20 carry none.
constexpr uint8_t ClassMask = 0x60;
constexpr uint8_t AttrSpace = 0x40;  // the space attribute's option byte
// The Kind byte of a space attribute when the spaces stand before "(" or ")".
constexpr uint8_t SpaceBeforeOpen = 2, SpaceBeforeClose = 4;

struct TErrorLiteral {
  std::u16string_view Text;
  uint8_t Code;
};
constexpr TErrorLiteral ErrorLiterals[] = {
    {u"#NULL!", 0x00}, {u"#DIV/0!", 0x07}, {u"#VALUE!", 0x0F}, {u"#REF!", 0x17},
    {u"#NAME?", 0x1D}, {u"#NUM!", 0x24},   {u"#N/A", 0x2A}};
// ParseErrorLiteral gives up once it has taken more characters than this without a match.
constexpr size_t MaxErrorLen = 7;  // "#DIV/0!"

// fmValue gives 0x40, fmRef 0x20, and any other type the array bits 0x60.
uint8_t ClassBits(TFmReturnType type) {
  return type == fmValue ? 0x40 : type == fmRef ? 0x20 : 0x60;
}

bool IsDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}
bool IsAsciiLetter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
// Non-ASCII letters are judged by ICU, but ParseOperand refuses a first character above 0xFF, so
// such letters only continue a name.
bool IsLetter(char16_t c) {
  return IsAsciiLetter(c) || (c >= 0x80 && u_isalpha(c));
}
// Characters that start a name: letters, "_" and the backslash.
bool IsNameStart(char16_t c) {
  return IsLetter(c) || c == u'_' || c == u'\\';
}
// "." and ":" continue a name, so "ERROR.TYPE" and "Sheet1:Sheet2" are each read as one
// identifier.
bool IsNameChar(char16_t c) {
  return IsNameStart(c) || IsDigit(c) || c == u'.' || c == u':';
}
char16_t AsciiUpper(char16_t c) {
  return c >= u'a' && c <= u'z' ? c - (u'a' - u'A') : c;
}
std::u16string AsciiUpper(std::u16string_view text) {
  std::u16string upper(text);
  for (char16_t& c : upper) c = AsciiUpper(c);
  return upper;
}
bool EqualIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char16_t x, char16_t y) { return AsciiUpper(x) == AsciiUpper(y); });
}

// The binary operator of precedence `level` (0 comparison, 1 "&", 2 "+" "-",
// 3 "*" "/", 4 "^") at text[at], with its length in characters; 0 for none.
uint8_t BinaryOperatorAt(int level, std::u16string_view text, size_t at, size_t& length) {
  char16_t c = at < text.size() ? text[at] : u'\0';
  char16_t next = at + 1 < text.size() ? text[at + 1] : u'\0';
  length = 1;
  switch (level) {
    case 0:
      if (c == u'=') return tEQ;
      if (c == u'<') {
        // "<=" and "<>" take two characters; "<" followed by anything else is tLT with length 1.
        if (next == u'=' || next == u'>') length = 2;
        return next == u'=' ? tLE : next == u'>' ? tNE : tLT;
      }
      if (c == u'>') {
        if (next == u'=') length = 2;
        return next == u'=' ? tGE : tGT;
      }
      return 0;
    case 1:
      return c == u'&' ? tConcat : 0;
    case 2:
      return c == u'+' ? tAdd : c == u'-' ? tSub : 0;
    case 3:
      return c == u'*' ? tMul : c == u'/' ? tDiv : 0;
    default:
      return c == u'^' ? tPower : 0;
  }
}
constexpr int PercentLevel = 5;  // the first level above the binary ones

}  // namespace

// Both parts must be present, so a lone "A" or "1" is in the sheet only after CompleteArea has
// filled in the missing part.
bool TParseString::TRefEnd::InSheet() const {
  return HasRow && HasCol && Row >= 1 && Row <= cells::XlsRows && Col >= 1 &&
         Col <= cells::XlsColumns;
}

TParseString::TParseString(std::u16string_view aw, TFormulaSheets* sheets, TFmReturnType returnType)
    : Fw(aw), Sheets(sheets), InitialRefMode(returnType) {}

TParseString::TParseString(std::u16string_view aw, TFormulaSheets* sheets, bool force3d,
                           std::u16string_view default3DExternSheet, TFmReturnType returnType)
    : Fw(aw),
      Sheets(sheets),
      Default3DExternSheet(default3DExternSheet),
      Force3d(force3d),
      InitialRefMode(returnType) {}

void TParseString::Parse() {
  // Every piece of state is reset here, so a second call parses the text afresh instead of
  // appending to the first result.
  ParsePos = 1;
  LastRefOp = -1;
  DirectlyInFormula.clear();
  FParsedData.clear();
  FParsedData.reserve(32);
  if (Fw.empty() || Fw[0] != u'=') RaiseWithText("Formula must start with \"=\": \"");
  // Steps over the "="; ParsePos 2 is now the first character after it.
  Step(1);
  ParseBinary(0);
  // The root token takes the class asked for; if nothing was written this raises on the first
  // character, as "=)" shows.
  SetLastClass(InitialRefMode);
  // Text the grammar stopped before, such as the trailing space of "=A1 ", is reported at its
  // 1-based position.
  if (!AtEnd()) RaiseUnexpectedChar(ParsePos);
  CheckComplete();
}

void TParseString::CopyToPtr(uint8_t* ptr, size_t pos) const {
  // The 16-bit count goes low byte first, then the tokens; the caller must provide TotalSize bytes
  // from pos.
  ptr[pos] = static_cast<uint8_t>(FParsedData.size());
  ptr[pos + 1] = static_cast<uint8_t>(FParsedData.size() >> 8);
  CopyToPtrNoLen(ptr, pos + 2);
}

void TParseString::CopyToPtrNoLen(uint8_t* ptr, size_t destIndex) const {
  if (!FParsedData.empty()) std::memcpy(ptr + destIndex, FParsedData.data(), FParsedData.size());
}

// --- reading ---------------------------------------------------------------

// Every step forward passes here, so no text longer than the limit is read
// further than one character past it: this also bounds the nesting depth, as
// each level of nesting steps over a bracket or a sign.
void TParseString::Step(size_t count) {
  ParsePos += count;
  // ParsePos is 1-based and stands at Fw.size() + 1 at the end, so a 1023-character text ends at
  // 1024 and passes, while reaching 1025 raises.
  if (ParsePos > MaxFormulaLength + 1) RaiseWithText("Formula too long: \"");
}

size_t TParseString::SpacesAhead() const {
  // Counts the run of spaces at the current position without moving, so callers can peek at what
  // follows.
  size_t index = ParsePos - 1;
  while (index < Fw.size() && Fw[index] == u' ') ++index;
  return index - (ParsePos - 1);
}

TParseString::TWhiteSpace TParseString::SkipWhiteSpace() {
  size_t count = SpacesAhead();
  if (count == 0) return {};
  Step(count);
  char16_t next = Current();
  // The kind is chosen by the character after the run: in "( 1 )" the space before ")" gets kind
  // 4.
  uint8_t kind = next == u'(' ? SpaceBeforeOpen : next == u')' ? SpaceBeforeClose : 0;
  // A run longer than 255 is stepped over whole but recorded as 255.
  return {static_cast<uint8_t>(std::min<size_t>(count, 255)), kind};
}

// Binary operators, lowest precedence first; each level is left-associative.
void TParseString::ParseBinary(int level) {
  // Level 5 lies below every binary operator, so the operands of "^" come from ParsePercent.
  if (level == PercentLevel) return ParsePercent();
  ParseBinary(level + 1);
  for (bool first = true;; first = false) {
    size_t length;
    // Peeks past spaces without taking them, so spaces before a non-operator stay in place for the
    // caller, the leftover check or the ")".
    uint8_t op = BinaryOperatorAt(level, Fw, ParsePos - 1 + SpacesAhead(), length);
    if (op == 0) return;
    // The left operand becomes a value once; from the second operator on, the left side is the
    // previous operator token, which has no class bits.
    if (first) SetLastClass(fmValue);
    TWhiteSpace ws = SkipWhiteSpace();
    Step(length);
    // The right side is read one level higher, so equal operators group to the left: "1-2-3" gives
    // 1, 2, -, 3, -, and "^" groups the same way.
    ParseBinary(level + 1);
    SetLastClass(fmValue);
    // The spaces before the operator are written after its right operand, just before the
    // operator's own token, as postfix order requires.
    WriteSpace(ws);
    AddToken(op);
  }
}

void TParseString::ParsePercent() {
  // Percent sits above the signs, so "-A1%" gives A1, minus, percent.
  ParseUnary();
  for (bool first = true; CharAfterSpaces() == u'%'; first = false) {
    if (first) SetLastClass(fmValue);
    TWhiteSpace ws = SkipWhiteSpace();
    Step(1);
    WriteSpace(ws);
    AddToken(tPercent);
  }
}

// Prefix signs: all of them are read, then the operand, then one token per
// sign in the order the signs stand, each after the spaces in front of it.
void TParseString::ParseUnary() {
  const size_t first = ParsePos;
  // Takes each sign together with the spaces in front of it; nothing is written until the operand
  // has been.
  for (char16_t c; (c = CharAfterSpaces()) == u'+' || c == u'-';) Step(SpacesAhead() + 1);
  const size_t last = ParsePos;
  // Signs bind tighter than every binary operator: "-2^2" gives 2, minus, 2, power.
  ParseRefOps();
  if (first == last) return;
  SetLastClass(fmValue);
  // index walks the 0-based text of the signs read above; the inner loop counts the spaces in
  // front of each sign, whose attribute always has kind 0.
  for (size_t index = first - 1; index < last - 1; ++index) {
    size_t spaces = 0;
    while (Fw[index] == u' ') ++index, ++spaces;
    WriteSpace({static_cast<uint8_t>(std::min<size_t>(spaces, 255)), 0});
    AddToken(Fw[index] == u'-' ? tUminus : tUplus);
  }
}

// ":" between operands, and "," where it is no argument separator.
void TParseString::ParseRefOps() {
  ParseOperand();
  for (;;) {
    char16_t c = CharAfterSpaces();
    // Only a function's own argument list makes "," a separator; inside a parenthesis or at the
    // top level "," is union, so "SUM((A1,B1))" passes one union argument.
    bool inArguments = !DirectlyInFormula.empty() && DirectlyInFormula.back() == '1';
    // Range and union share one level and group to the left, and their operands keep the class
    // they were written with.
    uint8_t op = c == u':' ? tRange : c == u',' && !inArguments ? tUnion : 0;
    if (op == 0) return;
    TWhiteSpace ws = SkipWhiteSpace();
    Step(1);
    ParseOperand();
    WriteSpace(ws);
    AddToken(op);
  }
}

// Reads one operand; reads nothing (and keeps the position) when the text
// holds none there, which the class rules, the leftover check or the final
// check then report.
void TParseString::ParseOperand() {
  const size_t start = ParsePos;
  // Spaces are taken before it is known whether an operand follows; the last line gives them back
  // when none does.
  TWhiteSpace ws = SkipWhiteSpace();
  if (AtEnd()) RaiseWithText("Unexpected end of formula: \"");
  char16_t c = Current();
  // Only characters up to 0xFF may start an operand: "=日本" fails at position 2, and an emoji fails
  // on its lead surrogate.
  if (c > 0xFF) RaiseUnexpectedChar(ParsePos);
  switch (c) {
    case u'(':
      return ParseParenthesis(ws);
    case u'"':
      return ParseStringLiteral(ws);
    case u'{':
      throw core::EVarnelError("Writing array formulas is not yet supported");
    case u'#':
      return ParseErrorLiteral(ws);
  }
  // References are tried before numbers and names, so "1:1" is a whole row and "A1" a cell; text
  // that scans as no reference falls through.
  if (TryReference(ws)) return;
  if (IsDigit(c) || c == u'.') return ParseNumber(ws);
  if (IsNameStart(c)) return ParseIdentifier(ws);
  if (c == u'\'') return ParseQuotedSheet(ws);
  // When nothing is recognised, the position goes back before the spaces, and the caller's class
  // rule, the leftover check or CheckComplete reports it.
  ParsePos = start;
}

void TParseString::ParseParenthesis(TWhiteSpace ws) {
  // Inside the parenthesis "," is a union operator again, even within a function call.
  DirectlyInFormula.push_back('0');
  Step(1);
  ParseBinary(0);
  DirectlyInFormula.pop_back();
  TWhiteSpace closeWs = SkipWhiteSpace();
  if (AtEnd() || Current() != u')') RaiseWithText("Missing closing parentheses on formula: \"");
  // The closing spaces' attribute comes first, then the opening one, then tParen; "= ( 1 )" writes
  // kinds 4 and 2 in that order.
  WriteSpace(closeWs);
  Step(1);
  WriteSpace(ws);
  // Pushed directly, not through AddToken, so LastRefOp still names the inner expression's last
  // token and a later SetLastClass reaches through the brackets: "=(A1)" gives a value-class
  // reference.
  FParsedData.push_back(tParen);
}

// --- references --------------------------------------------------------------

// Scans "$A$1", "A", "$1" and the like from `index`: the column's letters are
// taken while the column is at most 256, the row's digits while it is at most
// 65536, so the numbers stay small whatever the text.
TParseString::TRefEnd TParseString::ScanEnd(size_t index) const {
  TRefEnd end;
  bool dollar = At(index) == u'$';
  if (dollar) ++index;
  // Each letter is a base-26 digit with A=1; the loop stops once Col exceeds the column count, so
  // "ZZZ" stops at ZZ = 26 * 26 + 26 = 702 with its third Z unread.
  for (char16_t c; end.Col <= cells::XlsColumns && IsAsciiLetter(c = At(index)); ++index)
    end.Col = end.Col * 26 + (AsciiUpper(c) - u'A' + 1), end.HasCol = true;
  // When no letters follow it, the "$" marks the row as absolute.
  if (dollar && !end.HasCol) {
    end.RowAbs = true;  // "$1": the "$" belongs to the row
  } else {
    end.ColAbs = dollar;
    if (At(index) == u'$') end.RowAbs = true, ++index;
  }
  // Digits likewise stop once Row exceeds the row count: "A65537" ends with Row 65537 and fails
  // InSheet.
  for (char16_t c; end.Row <= cells::XlsRows && IsDigit(c = At(index)); ++index)
    end.Row = end.Row * 10 + (c - u'0'), end.HasRow = true;
  end.End = index;
  return end;
}

// Makes an area of two scanned ends: two column-less ends span every column,
// two row-less ends every row. False when the ends make no area of the sheet.
bool TParseString::CompleteArea(TRefEnd& first, TRefEnd& second) const {
  // In "A:A" neither end has a row, so the area runs from row 1 to the last row.
  if (!first.HasCol && !second.HasCol) {
    first.Col = 1, second.Col = cells::XlsColumns;
    first.HasCol = second.HasCol = true;
  }
  if (!first.HasRow && !second.HasRow) {
    first.Row = 1, second.Row = cells::XlsRows;
    first.HasRow = second.HasRow = true;
  }
  // If one end has a row and the other has none, the ends stay incomplete and fail here, so "A1:B"
  // is no area.
  return first.InSheet() && second.InSheet();
}

bool TParseString::TryReference(TWhiteSpace ws) {
  TRefEnd first = ScanEnd(ParsePos - 1);
  // A lone column or row may still start an area; when both parts are present the cell must lie in
  // the sheet, so "IW1" (column 9 * 26 + 23 = 257) and "TRUE" fall through to names.
  bool candidate =
      (first.HasRow || first.HasCol) && (!first.HasRow || !first.HasCol || first.InSheet());
  if (!candidate) return false;
  // The ":" must follow with no space between; "A1 : B2" becomes two references and a range
  // operator.
  if (At(first.End) == u':') {
    TRefEnd second = ScanEnd(first.End + 1);
    // CompleteArea fills in the copy, so a failed area leaves first untouched for the single-cell
    // attempt below.
    TRefEnd areaFirst = first;
    if (CompleteArea(areaFirst, second)) {
      Step(second.End - (ParsePos - 1));
      WriteArea(areaFirst, second, {}, ws);
      return true;
    }
  }
  // "A1:B" writes A1 here and leaves ":B" to the range operator, whose "B" then raises as an
  // identifier.
  if (!first.InSheet()) return false;
  Step(first.End - (ParsePos - 1));
  WriteReference(first, {}, ws);
  return true;
}

// After "!": a cell or area of the sheet (or sheets "first:last") named.
void TParseString::ParseSheetReference(std::u16string_view sheetName, TWhiteSpace ws) {
  const size_t start = ParsePos - 1;
  TRefEnd first = ScanEnd(start);
  char16_t after = At(first.End);
  // Anything that starts no cell or area, or runs on into a name character, is taken as an
  // external name: "Sheet1!A1b" reports "A1B", and "Sheet1!" an empty name.
  if ((!first.HasRow && !first.HasCol) || first.Row > cells::XlsRows ||
      first.Col > cells::XlsColumns || (after > 0 && IsNameStart(after))) {
    size_t end = start;
    while (end < Fw.size() && IsNameChar(Fw[end])) ++end;
    throw core::EVarnelError("External names are not supported: " +
                             core::ToUtf8(AsciiUpper(Fw.substr(start, end - start))));
  }
  auto rowAndColumn = [&] {
    std::string text = std::to_string(first.Row) + ", " + std::to_string(first.Col);
    return std::u16string(text.begin(), text.end());
  };
  // A row of 0 with a column is reported as its numbers: "Sheet1!A0" gives "0, 1".
  if (first.HasRow && first.HasCol && first.Row == 0) RaiseUnexpectedIdentifier(rowAndColumn());
  if (after == u':') {
    TRefEnd second = ScanEnd(first.End + 1);
    TRefEnd areaFirst = first;
    if (CompleteArea(areaFirst, second)) {
      Step(second.End - start);
      WriteArea(areaFirst, second, sheetName, ws);
      return;
    }
  }
  // A lone column or row that forms no area is reported the same way: "Sheet1!B" gives "0, 2".
  if (!first.HasRow || !first.HasCol) RaiseUnexpectedIdentifier(rowAndColumn());
  Step(first.End - start);
  WriteReference(first, sheetName, ws);
}

int TParseString::FindSheet(std::u16string_view name) const {
  // Without a sheets object every name is unknown; the comparison ignores ASCII case only, and the
  // first match wins.
  int count = Sheets ? Sheets->SheetCount() : 0;
  for (int i = 0; i < count; ++i)
    if (EqualIgnoringAsciiCase(Sheets->SheetName(i), name)) return i;
  return -1;
}

uint16_t TParseString::ExternSheetIndex(std::u16string_view sheetName) {
  // The name splits at its first ":" into first and last sheet; without a colon both are the same
  // sheet.
  size_t colon = sheetName.find(u':');
  std::u16string_view firstName = sheetName.substr(0, colon);
  std::u16string_view lastName = colon == sheetName.npos ? firstName : sheetName.substr(colon + 1);
  int first = FindSheet(firstName);
  // Names read by ParseIdentifier are already upper-cased, so the message shows "SHEET9"; quoted
  // names keep their case.
  if (first < 0) throw core::EVarnelError("Invalid sheet: " + core::ToUtf8(firstName));
  int last = FindSheet(lastName);
  if (last < 0) throw core::EVarnelError("Invalid sheet: " + core::ToUtf8(lastName));
  // The returned number is the extern sheet index written into the 3-D token.
  return Sheets->AddExternSheet(first, last);
}

// A reference on the parser's own sheet has an empty sheet name (unless the
// parser forces 3-D references).
void TParseString::WriteReference(const TRefEnd& ref, std::u16string_view sheetName,
                                  TWhiteSpace ws) {
  // Forced parsing makes every reference 3-D, using the default sheet when none is named.
  bool is3d = !sheetName.empty() || Force3d;
  uint16_t sheet =
      is3d ? ExternSheetIndex(sheetName.empty() ? Default3DExternSheet : sheetName) : 0;
  // Forced references carry no relative bits, so "A1" and "$A$1" are written alike.
  bool relative = !Force3d;
  WriteSpace(ws);
  AddToken(is3d ? tRef3d : tRef);
  if (is3d) Add16(sheet);
  Add16(static_cast<uint16_t>(ref.Row - 1));
  // The low bits hold the 0-based column, 0x4000 marks a relative column and 0x8000 a relative
  // row: "A$1" gives 0x4000, written 00 40.
  Add16(static_cast<uint16_t>((ref.Col - 1) | (relative && !ref.ColAbs ? 0x4000 : 0) |
                              (relative && !ref.RowAbs ? 0x8000 : 0)));
}

void TParseString::WriteArea(const TRefEnd& first, const TRefEnd& last,
                             std::u16string_view sheetName, TWhiteSpace ws) {
  bool is3d = !sheetName.empty() || Force3d;
  uint16_t sheet =
      is3d ? ExternSheetIndex(sheetName.empty() ? Default3DExternSheet : sheetName) : 0;
  bool relative = !Force3d;
  auto column = [&](const TRefEnd& end) {
    return static_cast<uint16_t>((end.Col - 1) | (relative && !end.ColAbs ? 0x4000 : 0) |
                                 (relative && !end.RowAbs ? 0x8000 : 0));
  };
  WriteSpace(ws);
  AddToken(is3d ? tArea3d : tArea);
  if (is3d) Add16(sheet);
  // Both rows come before both columns, and the ends keep their typed order: "B2:A1" writes rows
  // 1, 0 and columns 1, 0.
  Add16(static_cast<uint16_t>(first.Row - 1));
  Add16(static_cast<uint16_t>(last.Row - 1));
  Add16(column(first));
  Add16(column(last));
}

// --- literals and names ------------------------------------------------------

void TParseString::ParseNumber(TWhiteSpace ws) {
  const size_t start = ParsePos - 1;
  size_t end = start;
  while (IsDigit(At(end)) || At(end) == u'.') ++end;
  // An "e" or "E" after the digits starts an exponent with an optional sign; a bare "e" is still
  // taken and then refused, as with "1e".
  if (At(end) == u'e' || At(end) == u'E') {
    ++end;
    if (At(end) == u'+' || At(end) == u'-') ++end;
    while (IsDigit(At(end))) ++end;
  }
  Step(end - start);
  std::string text(Fw.begin() + start, Fw.begin() + end);  // ASCII only
  double value = 0;
  // from_chars must consume the whole run: "1.2.3" stops early, "." has no digits and "1e999" is
  // out of range, so all three raise.
  auto [rest, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || rest != text.data() + text.size())
    throw core::EVarnelError("'" + text + "' は浮動小数点数ではありません");
  WriteSpace(ws);
  // Whole numbers from 0 to 65535 become a 2-byte tInt, "2.0" and "1e3" included; signs are
  // separate tokens, so the value is never negative here.
  if (value >= 0 && value <= 65535 && value == std::floor(value)) {
    AddToken(tInt);
    Add16(static_cast<uint16_t>(value));
    return;
  }
  AddToken(tNum);
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  // Any other value is written as the 8 bytes of the double, low byte first: 1.5 gives 00 00 00 00
  // 00 00 F8 3F.
  for (int i = 0; i < 8; ++i) FParsedData.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

void TParseString::ParseStringLiteral(TWhiteSpace ws) {
  std::u16string text;
  size_t index = ParsePos;  // 0-based, just after the opening quote
  for (;;) {
    if (index >= Fw.size()) {
      // Moving to the end first lets an over-long text report its length instead.
      Step(index - (ParsePos - 1));
      RaiseWithText("Unterminated string on formula: \"");
    }
    if (Fw[index] == u'"') {
      // A doubled quote stands for one quote and the scan goes on; a single quote ends the string.
      if (At(index + 1) != u'"') break;
      ++index;
    }
    text.push_back(Fw[index++]);
  }
  Step(index + 1 - (ParsePos - 1));
  // The length is one byte, so 255 characters is the limit.
  if (text.size() > 255) throw core::EVarnelError("Invalid String record");
  // When every character fits in one byte, each is written as one byte with flag 0; otherwise
  // every character takes two bytes, low byte first, with flag 1.
  bool compressed = std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x100; });
  WriteSpace(ws);
  AddToken(tStr);
  FParsedData.push_back(static_cast<uint8_t>(text.size()));
  FParsedData.push_back(compressed ? 0 : 1);
  for (char16_t c : text) {
    FParsedData.push_back(static_cast<uint8_t>(c));
    if (!compressed) FParsedData.push_back(static_cast<uint8_t>(c >> 8));
  }
}

void TParseString::ParseErrorLiteral(TWhiteSpace ws) {
  std::u16string taken(1, u'#');
  Step(1);
  for (;;) {
    if (AtEnd()) RaiseUnexpectedIdentifier(taken);
    // Each character is upper-cased and the text compared after each one, so "#n/a" matches once
    // four characters are in, and anything after it is left to the caller.
    taken.push_back(AsciiUpper(Current()));
    Step(1);
    // Eight characters without a match stop the scan: "#abcdefgh" reports "#ABCDEFG".
    if (taken.size() > MaxErrorLen) RaiseUnexpectedIdentifier(taken);
    for (const TErrorLiteral& literal : ErrorLiterals) {
      if (literal.Text != taken) continue;
      WriteSpace(ws);
      AddToken(tErr);
      FParsedData.push_back(literal.Code);
      return;
    }
  }
}

void TParseString::ParseIdentifier(TWhiteSpace ws) {
  const size_t start = ParsePos - 1;
  size_t end = start;
  while (end < Fw.size() && IsNameChar(Fw[end])) ++end;
  Step(end - start);
  // The name is upper-cased before any lookup, so functions, sheet names and TRUE/FALSE match in
  // any case.
  std::u16string name = AsciiUpper(Fw.substr(start, end - start));
  char16_t next = At(end);
  // The "(" must follow directly, so "SUM (1)" is an unknown identifier.
  if (next == u'(') return ParseFunction(name, ws);
  if (next == u'!') {
    Step(1);
    return ParseSheetReference(name, ws);
  }
  if (name != u"TRUE" && name != u"FALSE") RaiseUnexpectedIdentifier(name);
  WriteSpace(ws);
  AddToken(tBool);
  FParsedData.push_back(name == u"TRUE" ? 1 : 0);
}

// 'My Sheet'!A1: the name as written, "''" standing for one quote.
void TParseString::ParseQuotedSheet(TWhiteSpace ws) {
  std::u16string name;
  size_t index = ParsePos;  // just after the opening quote
  for (;;) {
    if (index >= Fw.size()) {
      Step(index - (ParsePos - 1));
      RaiseWithText("Unterminated string on formula: \"");
    }
    if (Fw[index] == u'\'') {
      if (At(index + 1) != u'\'') break;
      ++index;
    }
    name.push_back(Fw[index++]);
  }
  Step(index + 1 - (ParsePos - 1));
  if (AtEnd()) RaiseWithText("Unexpected end of formula: \"");
  if (Current() != u'!') RaiseUnexpectedChar(ParsePos);
  Step(1);
  ParseSheetReference(name, ws);
}

void TParseString::ParseFunction(std::u16string_view name, TWhiteSpace ws) {
  int index = FindFunction(name);
  if (index < 0)
    throw core::EVarnelError("Function not found: \"" + core::ToUtf8(name) + "\" on formula \"" +
                             core::ToUtf8(Fw) + "\"");
  const TFunctionEntry& function = FunctionTable()[index];
  // Marks the argument list so that ParseRefOps reads "," as a separator here.
  DirectlyInFormula.push_back('1');
  Step(1);
  int count = 0;
  for (;;) {
    const size_t before = ParsePos;
    ParseBinary(0);
    if (ParsePos == before) {
      TWhiteSpace argWs = SkipWhiteSpace();
      WriteSpace(argWs);
      // An empty argument counts only if another came before it or a "," follows, so "SUM()" has
      // no arguments while "SUM(,)" has two tMissArg tokens.
      if (count > 0 || Current() == u',') {
        AddToken(tMissArg);
        ++count;
      }
    } else {
      // count is still the 0-based argument number, so each argument gets the class its position
      // asks for.
      SetLastClass(function.ParamClass(count));
      ++count;
    }
    // Spaces before a "," are skipped and dropped; only those before ")" are written, with kind 4.
    TWhiteSpace afterWs = SkipWhiteSpace();
    if (AtEnd()) RaiseWithText("Unexpected end of formula: \"");
    if (Current() == u')') {
      WriteSpace(afterWs);
      break;
    }
    if (Current() != u',') RaiseUnexpectedChar(ParsePos);
    Step(1);
    if (AtEnd()) RaiseWithText("Unexpected end of formula: \"");
  }
  DirectlyInFormula.pop_back();
  Step(1);
  // A wrong count reports MinArgs as the expected number.
  if (count < function.MinArgs || count > function.MaxArgs)
    throw core::EVarnelError("Invalid number of parameters to function \"" + core::ToUtf8(name) +
                             "\": Expected " + std::to_string(function.MinArgs) + " and found " +
                             std::to_string(count));
  WriteSpace(ws);
  uint8_t classBits = ClassBits(function.ReturnClass);
  // A fixed count is implied by the function, so tFunc carries only the index; variable ones
  // record the count in one byte.
  if (function.MinArgs == function.MaxArgs) {
    AddToken((tFunc & ~ClassMask) | classBits);
  } else {
    AddToken((tFuncVar & ~ClassMask) | classBits);
    FParsedData.push_back(static_cast<uint8_t>(count));
  }
  // The function's position in FunctionTable() is written as its number, and CheckComplete reads
  // it back the same way.
  Add16(static_cast<uint16_t>(index));
}

// --- writing and checking ----------------------------------------------------

void TParseString::WriteSpace(TWhiteSpace ws) {
  if (ws.Count == 0) return;
  FParsedData.insert(FParsedData.end(), {tAttr, AttrSpace, ws.Kind, ws.Count});
}

void TParseString::AddToken(uint8_t id) {
  // Records the token's offset so SetLastClass can retag it; space attributes and tParen bypass
  // this and are never retagged.
  LastRefOp = static_cast<ptrdiff_t>(FParsedData.size());
  FParsedData.push_back(id);
}

void TParseString::Add16(uint16_t value) {
  // The two bytes go low byte first, as the "01 00" written for 1 shows.
  cells::AppendU16(FParsedData, value);
}

// Gives the last token written a class; tokens without class bits keep none,
// and a value never turns an array token into a value token.
void TParseString::SetLastClass(TFmReturnType returnType) {
  // A LastRefOp of -1 means no operand was written before the operator or bracket ahead, as in
  // "=*2".
  if (LastRefOp < 0) {
    // Nothing written yet: the operator or bracket ahead has no operand
    // before it, and the message names it.
    const size_t next = ParsePos + SpacesAhead();
    if (next > Fw.size()) RaiseWithText("Unexpected end of formula: \"");
    RaiseUnexpectedChar(next);
  }
  uint8_t& id = FParsedData[LastRefOp];
  // Reference class leaves the token as it was written.
  if ((id & ClassMask) == 0 || returnType == fmRef) return;
  // "=TRANSPOSE(A1:B2)" thus keeps its array-class 0x61 function token at the root.
  if (returnType == fmValue && (id & ClassMask) == ClassBits(fmArray)) return;
  // For example, tRef 0x24 asked for as a value becomes 0x44.
  id = static_cast<uint8_t>((id & ~ClassMask) | ClassBits(returnType));
}

// The token list must be one complete postfix expression: walks it counting
// the operands waiting on the stack.
void TParseString::CheckComplete() const {
  auto fail = [&] { RaiseWithText("Formula can't be evaluated: \""); };
  const std::vector<uint8_t>& data = FParsedData;
  // pending counts the operands on the evaluation stack.
  size_t pending = 0;
  auto consume = [&](size_t needed) {
    if (pending < needed) fail();
    // An operator pops its operands and pushes one result.
    pending = pending - needed + 1;
  };
  for (size_t at = 0; at < data.size();) {
    uint8_t id = data[at];
    // A classed token maps to its reference-class id, so one case covers 0x24, 0x44 and 0x64.
    uint8_t base = id & ClassMask ? (id & ~ClassMask) | 0x20 : id;
    switch (base) {
      case tStr:
        pending++;
        // tStr is the id, the length and the flag, then that many characters of one or two bytes
        // each.
        at += 3 + data[at + 1] * (data[at + 2] & 1 ? 2 : 1);
        break;
      case tAttr:
        // A space attribute neither pushes nor pops.
        at += 4;
        break;
      case tErr:
      case tBool:
        pending++;
        at += 2;
        break;
      case tInt:
        pending++;
        at += 3;
        break;
      case tNum:
        pending++;
        at += 9;
        break;
      case tMissArg:
        pending++;
        at += 1;
        break;
      case tRef:
        pending++;
        at += 5;
        break;
      case tArea:
        pending++;
        at += 9;
        break;
      case tRef3d:
        pending++;
        at += 7;
        break;
      case tArea3d:
        pending++;
        at += 11;
        break;
      case tUplus:
      case tUminus:
      case tPercent:
      case tParen:
        // These take one operand and leave one.
        consume(1);
        at += 1;
        break;
      case tFunc:
        // tFunc carries no count, so the fixed one comes from the table entry of its 16-bit index.
        consume(FunctionTable()[data[at + 1] | data[at + 2] << 8].MinArgs);
        at += 3;
        break;
      case tFuncVar:
        consume(data[at + 1]);
        at += 4;
        break;
      default:  // the binary operators 0x03-0x0E, 0x10, 0x11
        consume(2);
        at += 1;
        break;
    }
  }
  // "=(1+)" yields the tokens 1, +, paren: "+" finds only one operand, and the check fails.
  if (pending != 1) fail();
}

// --- messages ----------------------------------------------------------------

void TParseString::RaiseWithText(std::string_view before, std::string_view after) const {
  // The message holds the whole formula text between before and after, which is a closing quote by
  // default.
  throw core::EVarnelError(std::string(before) + core::ToUtf8(Fw) + std::string(after));
}

// The character at 1-based `pos` (both halves of a surrogate pair).
void TParseString::RaiseUnexpectedChar(size_t pos) const {
  // pos is 1-based, so At(pos - 1) is the character itself; a lead surrogate followed by a trail
  // surrogate is reported as one character.
  size_t length = U16_IS_LEAD(At(pos - 1)) && U16_IS_TRAIL(At(pos)) ? 2 : 1;
  throw core::EVarnelError("Unexpected char \"" + core::ToUtf8(Fw.substr(pos - 1, length)) +
                           "\" at pos " + std::to_string(pos) + " on formula: \"" +
                           core::ToUtf8(Fw) + "\"");
}

void TParseString::RaiseUnexpectedIdentifier(std::u16string_view identifier) const {
  throw core::EVarnelError("Unexpected Identifier: \"" + core::ToUtf8(identifier) +
                           "\" on formula \"" + core::ToUtf8(Fw) + "\"");
}

}  // namespace xls
