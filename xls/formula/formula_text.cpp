#include "xls/formula/formula_text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "cells/cell_name.h"
#include "cells/workbook_facts.h"
#include "xls/formula/function_table.h"
#include "xls/formula/parse_string.h"

namespace xls {

namespace {

// How tightly an expression binds, in the parser's order: comparisons
// loosest, then "&", "+" "-", "*" "/", "^", "%", the signs, ":" and ",",
// and single operands tightest.
enum TPrecedence : int {
  Comparison = 1,
  Concat,
  Additive,
  Multiplicative,
  Power,
  Percent,
  Sign,
  RefOp,
  Operand
};

// One rendered subexpression on the stack.
struct TPiece {
  std::u16string Text;
  int Precedence = Operand;
  size_t SignsEnd = 0;  // a chain of leading signs: the length of the signs and their spaces
  bool Union = false;   // "a,b", which an argument list must enclose in parentheses
};

// Space attributes wait for the token they stand before: spaces before the
// element (kinds 0 and 2) and spaces before its closing parenthesis (kind 4).
struct TPendingSpaces {
  std::u16string Before, BeforeClose;
  void Clear() { Before.clear(), BeforeClose.clear(); }
};

struct TBinary {
  uint8_t Id;
  std::u16string_view Text;
  int Precedence;
};
constexpr TBinary Binaries[] = {
    {0x03, u"+", Additive},       {0x04, u"-", Additive},    {0x05, u"*", Multiplicative},
    {0x06, u"/", Multiplicative}, {0x07, u"^", Power},       {0x08, u"&", Concat},
    {0x09, u"<", Comparison},     {0x0A, u"<=", Comparison}, {0x0B, u"=", Comparison},
    {0x0C, u">=", Comparison},    {0x0D, u">", Comparison},  {0x0E, u"<>", Comparison},
    {0x10, u",", RefOp},          {0x11, u":", RefOp}};

std::optional<std::u16string_view> ErrorText(uint8_t code) {
  switch (code) {
    case 0x00:
      return u"#NULL!";
    case 0x07:
      return u"#DIV/0!";
    case 0x0F:
      return u"#VALUE!";
    case 0x17:
      return u"#REF!";
    case 0x1D:
      return u"#NAME?";
    case 0x24:
      return u"#NUM!";
    case 0x2A:
      return u"#N/A";
    default:
      return std::nullopt;
  }
}

std::u16string Ascii(std::string_view text) {
  return std::u16string(text.begin(), text.end());
}

std::u16string ColumnLetters(int col) {  // 0-based
  std::string letters;
  cells::AppendColumnName(col + 1, letters);
  return Ascii(letters);
}

constexpr int LastRow = cells::XlsRows - 1, LastCol = cells::XlsColumns - 1;

// One end of a reference from its row and column fields; a column beyond
// the sheet gives nothing.
struct TEnd {
  int Row, Col;
  bool RowRel, ColRel;
};
std::optional<TEnd> End(uint16_t row, uint16_t colField) {
  const int col = colField & 0x3FFF;
  if (col > LastCol) return std::nullopt;
  return TEnd{row, col, (colField & 0x8000) != 0, (colField & 0x4000) != 0};
}
std::u16string Col(const TEnd& e) {
  return (e.ColRel ? u"" : u"$") + ColumnLetters(e.Col);
}
std::u16string Row(const TEnd& e) {
  return (e.RowRel ? u"" : u"$") + Ascii(std::to_string(e.Row + 1));
}

// "A:B" for whole columns and "1:3" for whole rows, as the parser reads
// them back into the same area; else "A1:B2".
std::u16string AreaText(const TEnd& a, const TEnd& b) {
  if (a.Row == 0 && b.Row == LastRow && a.RowRel && b.RowRel) return Col(a) + u":" + Col(b);
  if (a.Col == 0 && b.Col == LastCol && a.ColRel && b.ColRel) return Row(a) + u":" + Row(b);
  return Col(a) + Row(a) + u":" + Col(b) + Row(b);
}

bool IsAsciiLetter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
bool IsDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

// A sheet name as a reference's prefix: plain when the parser reads it as a
// name (ASCII letters, digits, "_" and ".", not starting like a cell
// reference or a digit), else in single quotes with each quote doubled.
std::u16string SheetText(std::u16string_view name) {
  bool plain = !name.empty() && (IsAsciiLetter(name[0]) || name[0] == u'_');
  for (char16_t c : name)
    plain = plain && (IsAsciiLetter(c) || IsDigit(c) || c == u'_' || c == u'.');
  if (plain) {
    // Letters then a digit ("AB12") scan as a cell; so does a lone column
    // ("ABC") or a name an R1C1 reader would take. Such names are quoted.
    size_t letters = 0;
    while (letters < name.size() && IsAsciiLetter(name[letters])) ++letters;
    if (letters <= 3 && (letters == name.size() || IsDigit(name[letters]))) plain = false;
    if (name[0] == u'R' || name[0] == u'r' || name[0] == u'C' || name[0] == u'c') {
      if (letters <= 3) plain = false;
    }
  }
  if (plain) return std::u16string(name);
  std::u16string quoted = u"'";
  for (char16_t c : name) {
    quoted += c;
    if (c == u'\'') quoted += c;
  }
  return quoted + u"'";
}

std::u16string SheetPrefix(const TSheetSpan& span) {
  if (span.First == span.Last) return SheetText(span.First) + u"!";
  // The parser splits "first:last" at the colon, quoted or not.
  const std::u16string both = span.First + u":" + span.Last;
  const std::u16string first = SheetText(span.First), last = SheetText(span.Last);
  if (first == span.First && last == span.Last) return both + u"!";
  return SheetText(both) + u"!";
}

// The shortest text that reads back as the same double.
std::optional<std::u16string> NumberText(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  char buffer[32];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (error != std::errc()) return std::nullopt;
  return Ascii(std::string_view(buffer, static_cast<size_t>(end - buffer)));
}

class TRenderer {
 public:
  TRenderer(std::span<const uint8_t> tokens, const TExternSheetNames& sheets)
      : tokens_(tokens), sheets_(sheets) {}

  std::optional<std::u16string> Run() {
    while (at_ < tokens_.size()) {
      if (!Step()) return std::nullopt;
      // A text longer than the parser takes cannot be typed again; stopping
      // there also bounds the work hostile tokens can cause.
      if (pending_.Before.size() + pending_.BeforeClose.size() > TParseString::MaxFormulaLength ||
          (!stack_.empty() && stack_.back().Text.size() > TParseString::MaxFormulaLength))
        return std::nullopt;
    }
    if (stack_.size() != 1 || !pending_.Before.empty() || !pending_.BeforeClose.empty())
      return std::nullopt;
    return u"=" + stack_.back().Text;
  }

 private:
  bool Has(size_t count) const { return tokens_.size() - at_ >= count; }
  uint8_t U8(size_t offset) const { return tokens_[at_ + offset]; }
  uint16_t U16(size_t offset) const {
    return static_cast<uint16_t>(tokens_[at_ + offset] | tokens_[at_ + offset + 1] << 8);
  }

  void Push(std::u16string text, int precedence = Operand) {
    stack_.push_back({pending_.Before + text, precedence});
    pending_.Clear();
  }
  static std::u16string Enclosed(const TPiece& piece, bool enclose) {
    return enclose ? u"(" + piece.Text + u")" : piece.Text;
  }

  bool Step() {
    const uint8_t id = U8(0);
    // Tokens of 0x20 and above carry a class in bits 5-6, which the text
    // does not show.
    const uint8_t base = id >= 0x20 ? static_cast<uint8_t>((id & 0x1F) | 0x20) : id;
    switch (base) {
      case 0x12:  // unary plus
      case 0x13:  // unary minus
        return Sign(base == 0x13 ? u'-' : u'+');
      case 0x14:  // percent
        return Percent();
      case 0x15:  // parenthesis
        return Parenthesis();
      case 0x16:  // missing argument
        ++at_;
        Push(pending_.BeforeClose.empty() ? u"" : pending_.BeforeClose);
        return true;
      case 0x17:
        return String();
      case 0x19:
        return Attribute();
      case 0x1C: {  // error
        if (!Has(2)) return false;
        const auto text = ErrorText(U8(1));
        if (!text) return false;
        at_ += 2;
        Push(std::u16string(*text));
        return true;
      }
      case 0x1D:  // Boolean
        if (!Has(2)) return false;
        Push(U8(1) ? u"TRUE" : u"FALSE");
        at_ += 2;
        return true;
      case 0x1E:  // integer
        if (!Has(3)) return false;
        Push(Ascii(std::to_string(U16(1))));
        at_ += 3;
        return true;
      case 0x1F: {  // number
        if (!Has(9)) return false;
        double value;
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits |= uint64_t{U8(1 + i)} << (8 * i);
        std::memcpy(&value, &bits, sizeof value);
        const auto text = NumberText(value);
        if (!text) return false;
        at_ += 9;
        Push(*text);
        return true;
      }
      case 0x21:    // function, fixed argument count
      case 0x22: {  // function, variable argument count
        const bool variable = base == 0x22;
        if (!Has(variable ? 4 : 3)) return false;
        const uint16_t index = U16(variable ? 2 : 1);
        const auto table = FunctionTable();
        if (index >= table.size() || table[index].Name.empty()) return false;
        const int count = variable ? U8(1) & 0x7F : table[index].MinArgs;
        at_ += variable ? 4 : 3;
        return Function(table[index].Name, count);
      }
      case 0x24:  // reference
      case 0x25:  // area
      case 0x3A:  // 3-D reference
      case 0x3B:  // 3-D area
        return Reference(base == 0x25 || base == 0x3B, base >= 0x3A);
      case 0x26:  // cached area markers: the subexpression follows as usual
      case 0x27:
      case 0x28:
        if (!Has(7)) return false;
        at_ += 7;
        return true;
      case 0x29:
      case 0x2E:
        if (!Has(3)) return false;
        at_ += 3;
        return true;
      default:
        for (const TBinary& binary : Binaries)
          if (binary.Id == base) return Binary(binary);
        return false;  // arrays, names, shared formulas, invalid references
    }
  }

  bool Binary(const TBinary& op) {
    if (stack_.size() < 2) return false;
    ++at_;
    TPiece right = std::move(stack_.back());
    stack_.pop_back();
    TPiece& left = stack_.back();
    // Left to right within a level: the right operand of the same level
    // needs parentheses, the left one does not.
    left.Text = Enclosed(left, left.Precedence < op.Precedence) + pending_.Before +
                std::u16string(op.Text) + Enclosed(right, right.Precedence <= op.Precedence);
    pending_.Clear();
    left.Precedence = op.Precedence;
    left.SignsEnd = 0;
    left.Union = op.Id == 0x10;
    return true;
  }

  // The parser writes the signs of "-+A1" in the order they stand, each
  // applied after the one before: a sign on a chain of signs goes behind it.
  bool Sign(char16_t sign) {
    if (stack_.empty()) return false;
    ++at_;
    TPiece& operand = stack_.back();
    std::u16string signText = pending_.Before + sign;
    pending_.Clear();
    if (operand.Precedence == TPrecedence::Sign) {
      operand.Text.insert(operand.SignsEnd, signText);
      operand.SignsEnd += signText.size();
      return true;
    }
    operand.Text = signText + Enclosed(operand, operand.Precedence < TPrecedence::Sign);
    operand.Precedence = TPrecedence::Sign;
    operand.SignsEnd = signText.size();
    operand.Union = false;
    return true;
  }

  bool Percent() {
    if (stack_.empty()) return false;
    ++at_;
    TPiece& operand = stack_.back();
    operand.Text =
        Enclosed(operand, operand.Precedence < TPrecedence::Percent) + pending_.Before + u"%";
    pending_.Clear();
    operand.Precedence = TPrecedence::Percent;
    operand.SignsEnd = 0;
    operand.Union = false;
    return true;
  }

  bool Parenthesis() {
    if (stack_.empty()) return false;
    ++at_;
    TPiece& inner = stack_.back();
    inner.Text = pending_.Before + u"(" + inner.Text + pending_.BeforeClose + u")";
    pending_.Clear();
    inner.Precedence = Operand;
    inner.SignsEnd = 0;
    inner.Union = false;
    return true;
  }

  bool String() {
    if (!Has(3)) return false;
    const size_t count = U8(1);
    const bool wide = U8(2) & 1;
    if (!Has(3 + count * (wide ? 2 : 1))) return false;
    std::u16string text = u"\"";
    for (size_t i = 0; i < count; ++i) {
      const char16_t c = wide ? U16(3 + 2 * i) : U8(3 + i);
      text += c;
      if (c == u'"') text += c;
    }
    at_ += 3 + count * (wide ? 2 : 1);
    Push(text + u"\"");
    return true;
  }

  bool Attribute() {
    if (!Has(4)) return false;
    const uint8_t options = U8(1);
    if (options & 0x04) {  // CHOOSE's jump table: a count and count + 1 offsets
      const size_t size = 4 + 2 * (size_t{U16(2)} + 1);
      if (!Has(size)) return false;
      at_ += size;
      return true;
    }
    if (options & 0x10) {  // SUM of one argument
      at_ += 4;
      return Function(u"SUM", 1);
    }
    if (options & 0x40) {  // spaces (0x41: and volatile)
      const uint8_t kind = U8(2), count = U8(3);
      at_ += 4;
      if (kind == 0 || kind == 2) pending_.Before.append(count, u' ');
      if (kind == 4) pending_.BeforeClose.append(count, u' ');
      // Line breaks and spaces before "=" have no place in a typed formula.
      return kind <= 6;
    }
    at_ += 4;  // volatile, IF's and CHOOSE's jumps, BASIC-style assignment
    return true;
  }

  bool Function(std::u16string_view name, int count) {
    if (static_cast<int>(stack_.size()) < count) return false;
    std::u16string text = pending_.Before + std::u16string(name) + u"(";
    const std::u16string beforeClose = pending_.BeforeClose;
    pending_.Clear();
    const size_t first = stack_.size() - static_cast<size_t>(count);
    for (size_t i = first; i < stack_.size(); ++i) {
      if (i > first) text += u',';
      // Inside an argument list "," separates: a union needs its parentheses.
      text += Enclosed(stack_[i], stack_[i].Union);
    }
    stack_.resize(first);
    stack_.push_back({text + beforeClose + u")", Operand});
    return true;
  }

  bool Reference(bool area, bool is3d) {
    const size_t size = 1 + (is3d ? 2 : 0) + (area ? 8 : 4);
    if (!Has(size)) return false;
    size_t offset = 1;
    std::u16string prefix;
    if (is3d) {
      const std::optional<TSheetSpan> span = sheets_ ? sheets_(U16(1)) : std::nullopt;
      if (!span) return false;
      prefix = SheetPrefix(*span);
      offset = 3;
    }
    std::u16string text;
    if (area) {
      const auto first = End(U16(offset), U16(offset + 4));
      const auto last = End(U16(offset + 2), U16(offset + 6));
      if (!first || !last) return false;
      text = AreaText(*first, *last);
    } else {
      const auto end = End(U16(offset), U16(offset + 2));
      if (!end) return false;
      text = Col(*end) + Row(*end);
    }
    at_ += size;
    Push(prefix + text);
    return true;
  }

  std::span<const uint8_t> tokens_;
  const TExternSheetNames& sheets_;
  size_t at_ = 0;
  std::vector<TPiece> stack_;
  TPendingSpaces pending_;
};

}  // namespace

std::optional<std::u16string> GetFormula(std::span<const uint8_t> tokens,
                                         const TExternSheetNames& sheets) {
  if (tokens.empty()) return std::nullopt;
  return TRenderer(tokens, sheets).Run();
}

}  // namespace xls
