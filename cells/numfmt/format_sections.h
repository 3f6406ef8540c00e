// Splitting a format code into its sections and choosing the section that
// renders a number, with the conditions ("[<0]", "[>=100]") that sections carry.
#pragma once

#include <string_view>
#include <vector>

namespace cells {

// A section's condition, as written.
struct TCondition {
  enum class TOperator { Less, LessEqual, NotEqual, Equal, Greater, GreaterEqual };
  bool Assigned = false;  // the section has a condition
  TOperator Operator = TOperator::Equal;
  double Operand = 0;
};

// A condition evaluated for one value.
struct TResultCondition {
  bool SupressNeg = false;      // the section shows the minus sign itself
  bool SupressNegComp = false;  // so does the section chosen when the condition fails
  bool Complement = false;      // the condition is false
  bool Assigned = false;
};

// At most four sections, split at ";" outside quotes and brackets and not after
// a backslash; what follows a fourth ";" is dropped.
std::vector<std::u16string_view> SplitSections(std::u16string_view code);

// The first bracket of the form "[" operator number "]" in a section.
TCondition FindCondition(std::u16string_view section);

TResultCondition Evaluate(const TCondition& condition, double value);

struct TSectionChoice {
  int Section;    // 0-based; -1 when no section applies
  bool Suppress;  // render number parts from the absolute value
};

// Chooses among `count` (1-4) sections with the given conditions.
TSectionChoice ChooseSection(const TCondition* conditions, int count, double value);

}  // namespace cells
