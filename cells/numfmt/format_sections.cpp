/*
 * Splits a format code into sections, reads the first valid comparison bracket of each section,
 * and picks the section that renders a value. Sections end at semicolons that are not quoted,
 * bracketed or escaped. ChooseSection takes the first section whose condition holds; if none
 * holds, it falls back on the positive, negative and zero layout. It also reports whether the
 * chosen section renders the absolute value.
 */
#include "cells/numfmt/format_sections.h"

#include <charconv>
#include <string>

namespace cells {

std::vector<std::u16string_view> SplitSections(std::u16string_view code) {
  std::vector<std::u16string_view> sections;
  bool quoted = false, bracketed = false;
  size_t start = 0;
  for (size_t i = 0; i < code.size(); ++i) {
    char16_t c = code[i];
    if (quoted) {
      quoted = c != u'"';
    } else if (bracketed) {
      bracketed = c != u']';
    } else if (c == u'"') {
      quoted = true;
    } else if (c == u'[') {
      bracketed = true;
    } else if (c == u'\\') {
      // Skips the escaped character, so "\;" stays inside the section.
      ++i;
    } else if (c == u';') {
      sections.push_back(code.substr(start, i - start));
      start = i + 1;
      if (sections.size() == 4) return sections;
    }
  }
  // A trailing ";" leaves an empty last section: "0;" gives "0" and "".
  sections.push_back(code.substr(std::min(start, code.size())));
  return sections;
}

namespace {

// "<", "<=", "<>", "=", ">", ">=" then a number in invariant notation, filling
// the whole bracket text.
bool ParseCondition(std::u16string_view text, TCondition& condition) {
  using Op = TCondition::TOperator;
  size_t n = 0;
  // Two-character operators are tested before their one-character prefixes, so "<=5" is not read
  // as "<" and "=5".
  if (text.starts_with(u"<="))
    condition.Operator = Op::LessEqual, n = 2;
  else if (text.starts_with(u"<>"))
    condition.Operator = Op::NotEqual, n = 2;
  else if (text.starts_with(u">="))
    condition.Operator = Op::GreaterEqual, n = 2;
  else if (text.starts_with(u"<"))
    condition.Operator = Op::Less, n = 1;
  else if (text.starts_with(u">"))
    condition.Operator = Op::Greater, n = 1;
  else if (text.starts_with(u"="))
    condition.Operator = Op::Equal, n = 1;
  else
    return false;
  text.remove_prefix(n);
  if (text.empty() || text.size() > 64) return false;
  char ascii[65];
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    bool allowed =
        (c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+' || c == u'e' || c == u'E';
    if (!allowed) return false;
    ascii[i] = char(c);
  }
  // from_chars accepts no leading '+', so one is skipped. The whole text must be consumed:
  // "[>=100]" gives 100, while "[=1-2]" is no condition.
  const char* begin = ascii + (ascii[0] == '+');
  auto [end, error] = std::from_chars(begin, ascii + text.size(), condition.Operand);
  return error == std::errc() && end == ascii + text.size();
}

}  // namespace

TCondition FindCondition(std::u16string_view section) {
  TCondition condition;
  // Tries each bracket in turn, so in "[Red][<0]" the first bracket is passed over and "<0" is
  // found.
  for (size_t open = section.find(u'['); open != section.npos;
       open = section.find(u'[', open + 1)) {
    size_t close = section.find(u']', open);
    if (close == section.npos) break;
    if (ParseCondition(section.substr(open + 1, close - open - 1), condition)) {
      condition.Assigned = true;
      return condition;
    }
  }
  return TCondition{};
}

TResultCondition Evaluate(const TCondition& condition, double value) {
  using Op = TCondition::TOperator;
  TResultCondition result;
  if (!condition.Assigned) return result;
  result.Assigned = true;
  const double v = condition.Operand;
  bool holds = false;
  // SupressNeg says the values that match need no minus, and SupressNegComp says the same of the
  // values that fail. With "[<0]" every match is negative, and with "[>=0]" every failure is.
  switch (condition.Operator) {
    case Op::Less:
      holds = value < v, result.SupressNeg = v <= 0, result.SupressNegComp = true;
      break;
    case Op::LessEqual:
      holds = value <= v, result.SupressNeg = v <= 0, result.SupressNegComp = true;
      break;
    case Op::NotEqual:
      holds = value != v, result.SupressNegComp = true;
      break;
    case Op::Equal:
      holds = value == v, result.SupressNeg = true;
      break;
    case Op::Greater:
      holds = value > v, result.SupressNegComp = v <= 0;
      break;
    case Op::GreaterEqual:
      holds = value >= v, result.SupressNegComp = v <= 0;
      break;
  }
  result.Complement = !holds;
  return result;
}

TSectionChoice ChooseSection(const TCondition* conditions, int count, double value) {
  TResultCondition results[4];
  for (int i = 0; i < count; ++i) {
    results[i] = Evaluate(conditions[i], value);
    if (results[i].Assigned && !results[i].Complement) return {i, results[i].SupressNeg};
  }
  auto hasCondition = [&](int i) { return i < count && results[i].Assigned; };
  int chosen;
  bool suppress = false;
  // No condition held. Section 0 takes positive values, any value when it is the only section, and
  // zero when there are at most two sections. Example: with "0;(0)", -5 goes to section 1 with the
  // sign suppressed and shows "(5)"; with "0;-0;"zero"", 0 goes to section 2.
  if (!hasCondition(0) && (value > 0 || count == 1 || (value == 0 && count <= 2))) {
    chosen = 0;
  } else if (hasCondition(1) || (value >= 0 && count > 2)) {
    chosen = hasCondition(2) ? 3 : 2;
  } else {
    chosen = 1;
    // With two sections after a condition in the first, section 1 keeps the sign unless the failed
    // condition covers only negatives: "[>=100]0;0" renders -5 with its sign.
    suppress = count == 2 && hasCondition(0) ? results[0].SupressNegComp : true;
  }
  // Example: "[>100]0;[<-100]0" with the value 5 picks section 2, which does not exist, so no
  // section applies.
  if (chosen >= count) return {-1, false};
  return {chosen, suppress};
}

}  // namespace cells
