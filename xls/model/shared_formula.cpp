#include "xls/model/shared_formula.h"

#include "xls/biff/biff_errors.h"
#include "xls/model/sheet_errors.h"

namespace xls {

namespace {

constexpr size_t FormulaTokensOffset = 22;
constexpr size_t SharedTokensOffset = 10;

// Token ids with the class bits folded away (0x20-0x3F for the classed ones).
constexpr uint8_t BaseToken(uint8_t token) {
  return token >= 0x20 && token < 0x80 ? static_cast<uint8_t>((token & 0x1F) | 0x20) : token;
}

// A relative row (16 bits) or column (8 bits) offset made absolute for the cell.
struct TCell {
  uint16_t Row, Column;
};

// A row u16 and a column u16 whose bit 15 marks a relative row, bit 14 a
// relative column, bits 0-7 the column: offsets become positions.
void MakeAbsolute(uint8_t* rowField, uint8_t* columnField, TCell cell) {
  const uint16_t column = cells::GetU16(columnField);
  if (column & 0x8000)
    cells::SetU16(rowField,
                  static_cast<uint16_t>(cell.Row + static_cast<int16_t>(cells::GetU16(rowField))));
  if (column & 0x4000) {
    const auto offset = static_cast<int8_t>(column & 0xFF);
    cells::SetU16(columnField,
                  static_cast<uint16_t>((column & 0xFF00) | ((cell.Column + offset) & 0xFF)));
  }
}

// Rewrites the tokens in [p, end) in place for the cell.
void ConvertTokens(uint8_t* p, uint8_t* end, TCell cell) {
  auto need = [&](size_t n) {
    if (static_cast<size_t>(end - p) < n) RaiseRecordsInvalid();
  };
  while (p < end) {
    const uint8_t token = *p;
    const uint8_t base = BaseToken(token);
    ++p;
    size_t size = 0;
    switch (base) {
      case 0x01:  // ptgExp
      case 0x02:  // ptgTbl
        size = 4;
        break;
      case 0x03:
      case 0x04:
      case 0x05:
      case 0x06:
      case 0x07:
      case 0x08:
      case 0x09:
      case 0x0A:
      case 0x0B:
      case 0x0C:
      case 0x0D:
      case 0x0E:
      case 0x0F:
      case 0x10:
      case 0x11:
      case 0x12:
      case 0x13:
      case 0x14:
      case 0x15:
      case 0x16:
        size = 0;  // operators, parentheses, missing argument
        break;
      case 0x17:  // ptgStr: count u8, option byte, characters
        need(2);
        size = 2 + static_cast<size_t>(p[0]) * ((p[1] & 1) ? 2 : 1);
        break;
      case 0x19:  // ptgAttr: kind u8, data u16; a choose carries (data + 1) jump offsets
        need(3);
        size = 3 + ((p[0] & 0x04) ? (cells::GetU16(p + 1) + 1u) * 2 : 0);
        break;
      case 0x1C:
      case 0x1D:
        size = 1;
        break;  // error, Boolean
      case 0x1E:
        size = 2;
        break;  // integer
      case 0x1F:
        size = 8;
        break;  // number
      case 0x20:
        size = 7;
        break;  // array (values follow the tokens)
      case 0x21:
        size = 2;
        break;  // function
      case 0x22:
        size = 3;
        break;  // function with argument count
      case 0x23:
        size = 4;
        break;  // name
      case 0x24:
      case 0x2A:
        size = 4;
        break;  // reference, deleted reference
      case 0x25:
      case 0x2B:
        size = 8;
        break;  // area, deleted area
      case 0x26:
      case 0x27:
      case 0x28:
        size = 6;
        break;  // memory areas
      case 0x29:
        size = 2;
        break;  // memory function
      case 0x39:
        size = 6;
        break;  // external name
      case 0x3C:
        size = 6;
        break;  // deleted 3-D reference
      case 0x3D:
        size = 10;
        break;    // deleted 3-D area
      case 0x2C:  // ptgRefN: row, column -> ptgRef
        need(4);
        MakeAbsolute(p, p + 2, cell);
        p[-1] = static_cast<uint8_t>(token - 8);
        size = 4;
        break;
      case 0x2D:  // ptgAreaN: rows, columns -> ptgArea
        need(8);
        MakeAbsolute(p, p + 4, cell);
        MakeAbsolute(p + 2, p + 6, cell);
        p[-1] = static_cast<uint8_t>(token - 8);
        size = 8;
        break;
      case 0x3A:  // ptgRef3d: sheet u16, row, column (relative in a shared formula)
        need(6);
        MakeAbsolute(p + 2, p + 4, cell);
        size = 6;
        break;
      case 0x3B:  // ptgArea3d: sheet u16, rows, columns
        need(10);
        MakeAbsolute(p + 2, p + 6, cell);
        MakeAbsolute(p + 4, p + 8, cell);
        size = 10;
        break;
      default:
        RaiseFormulaNotSupported(cell.Row + 1, cell.Column + 1, token);
    }
    need(size);
    p += size;
  }
}

}  // namespace

std::optional<std::pair<uint16_t, uint16_t>> SharedFormulaKey(const std::vector<uint8_t>& formula) {
  if (formula.size() != 27 || cells::GetU16(formula.data() + 20) != 5 || formula[22] != 0x01)
    return std::nullopt;
  return std::make_pair(cells::GetU16(formula.data() + 23), cells::GetU16(formula.data() + 25));
}

std::vector<uint8_t> ExpandSharedFormula(const std::vector<uint8_t>& formula,
                                         const TBaseRecord& shrfmla) {
  const std::vector<uint8_t>& shared = shrfmla.Data;
  if (formula.size() < FormulaTokensOffset || shared.size() < SharedTokensOffset)
    RaiseRecordsInvalid();
  const TCell cell{cells::GetU16(formula.data()), cells::GetU16(formula.data() + 2)};
  if (cell.Row < cells::GetU16(shared.data()) || cell.Row > cells::GetU16(shared.data() + 2) ||
      cell.Column < shared[4] || cell.Column > shared[5])
    RaiseRecordsInvalid();
  const size_t tokens = cells::GetU16(shared.data() + 8);
  if (SharedTokensOffset + tokens > shared.size()) RaiseRecordsInvalid();

  std::vector<uint8_t> data(formula.begin(), formula.begin() + 20);
  data.insert(data.end(), shared.begin() + 8, shared.end());
  ConvertTokens(data.data() + FormulaTokensOffset, data.data() + FormulaTokensOffset + tokens,
                cell);
  return data;
}

}  // namespace xls
