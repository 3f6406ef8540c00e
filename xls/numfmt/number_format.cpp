/*
 * Parses a number format code into per-section token lists and renders a cell value with them. The
 * constructor splits the code into sections and records, for each one, its condition, leading
 * colour and long date or time marker. It then parses each section twice: into number tokens
 * (literals, locale switches, elapsed times, date runs and number pictures) and into text tokens
 * (literals and '@'). Render takes the number path, where ChooseSection picks the section, or the
 * text path, according to the value's kind. A parse that meets a character it cannot place sets a
 * fallback flag, and rendering then shows general text.
 */
#include "xls/numfmt/number_format.h"

#include <cmath>

#include "xls/numfmt/char_classes.h"
#include "xls/numfmt/decimal_digits.h"
#include "xls/numfmt/general_text.h"

namespace xls {

namespace {

// Shown in place of a number when no section applies to it.
constexpr std::u16string_view kNoSection = u"###################";

// A colour name in brackets at the very start of a section, in exact case.
// Returns the position after it, or 0 when the section does not start with one.
size_t ParseColour(std::u16string_view s, uint32_t& colour) {
  static constexpr struct {
    std::u16string_view Name;
    uint32_t Rgb;
  } colours[] = {{u"[Black]", 0x000000}, {u"[Cyan]", 0x00FFFF},    {u"[Blue]", 0x0000FF},
                 {u"[Green]", 0x008000}, {u"[Magenta]", 0xFF00FF}, {u"[Red]", 0xFF0000},
                 {u"[White]", 0xFFFFFF}, {u"[Yellow]", 0xFFFF00}};
  // Matched only at offset 0 and in exact case, so "[red]" is not a colour; "[Red]0.0" returns 5
  // and sets red.
  for (const auto& c : colours)
    if (s.starts_with(c.Name)) {
      colour = c.Rgb;
      return c.Name.size();
    }
  return 0;
}

bool ContainsUpper(std::u16string_view s, std::u16string_view upperNeedle) {
  if (s.size() < upperNeedle.size()) return false;
  // Every offset is tried, comparing upper-cased characters of s with a needle that is already
  // upper case, so "[$-f800]" matches "[$-F800]".
  for (size_t i = 0; i + upperNeedle.size() <= s.size(); ++i) {
    size_t k = 0;
    while (k < upperNeedle.size() && UpperAscii(s[i + k]) == upperNeedle[k]) ++k;
    if (k == upperNeedle.size()) return true;
  }
  return false;
}

bool EqualsUpper(std::u16string_view s, std::u16string_view upper) {
  // With equal lengths, offset 0 is the only one tried, so this is a case-insensitive equality.
  return s.size() == upper.size() && ContainsUpper(s, upper);
}

bool IsHexDigit(char16_t c) {
  return (c >= u'0' && c <= u'9') || (UpperAscii(c) >= u'A' && UpperAscii(c) <= u'F');
}

// Where the bracket opened at `open` closes, or the end of the section when it
// is never closed.
size_t BracketEnd(std::u16string_view s, size_t open) {
  size_t close = s.find(u']', open + 1);
  return close == s.npos ? s.size() : close;
}

// The text of a "[$...]" bracket that shows: from after "$" up to "-" or "]".
std::u16string_view CurrencyText(std::u16string_view s, size_t open, size_t close) {
  // "[$abc-1]" gives "abc"; a bare "[$]" closes at open + 2 and gives the empty text.
  std::u16string_view inner = s.substr(open + 2, close > open + 2 ? close - open - 2 : 0);
  return inner.substr(0, inner.find(u'-'));
}

// The locale named by the last one to four characters before the "]" of a
// "[$...-id]" bracket, when they are hexadecimal digits and we know that locale.
const TLocaleSettings* BracketLocale(std::u16string_view s, size_t open, size_t close) {
  std::u16string_view inner = s.substr(open + 2, close - open - 2);
  size_t dash = inner.find(u'-');
  // No dash, or a bracket that is never closed, names no locale.
  if (dash == inner.npos || close == s.size()) return nullptr;
  std::u16string_view id = inner.substr(dash + 1);
  if (id.empty()) return nullptr;
  // Longer ids keep their last four characters, so "-12345" reads as hex 2345, and "-1A" gives 26.
  if (id.size() > 4) id = id.substr(id.size() - 4);
  uint16_t localeId = 0;
  for (char16_t c : id) {
    if (!IsHexDigit(c)) return nullptr;
    localeId = uint16_t(localeId * 16 + (c <= u'9' ? c - u'0' : UpperAscii(c) - u'A' + 10));
  }
  return FindLocale(localeId);
}

// The literal step: a literal character, "\x" or "*x" (x shown once), "_x" (a
// space), or text in double quotes. Returns false when the step takes nothing.
bool TakeLiteral(std::u16string_view s, size_t& pos, std::u16string& literal) {
  const char16_t c = s[pos];
  if (IsLiteralChar(c)) {
    literal += c;
    ++pos;
  } else if (c == u'\\' || c == u'*') {
    // An escape at the very end takes no character but still counts as a step, moving pos to the
    // end.
    if (pos + 1 < s.size()) literal += s[pos + 1];
    pos = std::min(pos + 2, s.size());
  } else if (c == u'_') {
    literal += u' ';
    pos = std::min(pos + 2, s.size());
  } else if (c == u'"') {
    size_t close = s.find(u'"', pos + 1);
    // An unclosed quote takes the rest of the section.
    if (close == s.npos) close = s.size();
    literal.append(s.substr(pos + 1, close - pos - 1));
    pos = std::min(close + 1, s.size());
  } else {
    return false;
  }
  return true;
}

}  // namespace

TNumberFormat::TNumberFormat(std::u16string_view code, const TLocaleSettings& locale)
    : Locale(&locale), EmptyCode(code.empty()) {
  if (EmptyCode) return;
  std::vector<std::u16string_view> parts = SplitSections(code);
  SectionCount = int(parts.size());
  for (int i = 0; i < SectionCount; ++i) {
    std::u16string_view s = parts[i];
    TSection& section = Sections[i];
    section.Condition = FindCondition(s);
    size_t start = ParseColour(s, section.Colour);
    section.HasColour = start > 0;
    // The markers are found anywhere in the section and in any case; when one is present,
    // RenderNumber ignores the section's tokens.
    if (ContainsUpper(s, u"[$-F800]"))
      section.Special = TSection::TSpecial::LongDate;
    else if (ContainsUpper(s, u"[$-F400]"))
      section.Special = TSection::TSpecial::LongTime;
    section.HasAt = s.find(u'@') != s.npos;
    // True when everything after the leading colour is the word General in any case; RenderString
    // then leaves strings uncoloured.
    section.RestIsGeneral = EqualsUpper(s.substr(start), u"GENERAL");
    ParseNumberSection(s, start, section);
    ParseTextSection(s, start, section);
  }
}

void TNumberFormat::ParseNumberSection(std::u16string_view s, size_t pos, TSection& section) {
  std::vector<TToken>& tokens = section.NumberTokens;
  // Literal steps append to the last token when it is already literal, so adjacent text merges
  // into one token.
  auto literal = [&]() -> std::u16string& {
    if (tokens.empty() || tokens.back().Kind != TToken::TKind::Literal)
      tokens.push_back({TToken::TKind::Literal, {}});
    return tokens.back().Text;
  };
  bool afterHours = false;  // the previous step was an elapsed-hours bracket
  while (pos < s.size()) {
    const char16_t c = s[pos];
    const bool followsHours = afterHours;
    afterHours = false;
    if (c == u'[') {
      const size_t close = BracketEnd(s, pos);
      // Needs at least four characters from the "[" onward. The Locale token affects only the date
      // runs that come after it.
      if (s.size() - pos >= 4 && s[pos + 1] == u'$') {  // currency text and locale
        literal().append(CurrencyText(s, pos, close));
        if (const TLocaleSettings* locale = BracketLocale(s, pos, close))
          tokens.push_back({TToken::TKind::Locale, {}, locale});
        pos = std::min(close + 1, s.size());
        continue;
      }
      // Elapsed time: one letter, H, M or S, repeated, and more of the section after "]".
      const char16_t unit = pos + 1 < s.size() ? UpperAscii(s[pos + 1]) : 0;
      // The bracket must hold at least one letter and have something after "]". "[h]:mm" is
      // elapsed hours with one digit, while "[mm]" at the end of a section, or a mixed "[hm]", is
      // skipped.
      bool elapsed =
          close + 1 < s.size() && close > pos + 1 && (unit == u'H' || unit == u'M' || unit == u'S');
      for (size_t i = pos + 1; elapsed && i < close; ++i) elapsed = UpperAscii(s[i]) == unit;
      if (elapsed) {
        tokens.push_back({TToken::TKind::Elapsed, {}, nullptr, unit, int(close - pos - 1)});
        // Only hours make the next date run read a leading "m" as minutes.
        afterHours = unit == u'H';
      } else if (pos + 1 < s.size() && s[pos + 1] == u'$') {  // "[$" too short for a locale
        literal().append(CurrencyText(s, pos, close));
      }
      // Other brackets, such as conditions and colours that are not at the start, produce nothing.
      pos = std::min(close + 1, s.size());
      continue;
    }
    std::u16string taken;
    if (TakeLiteral(s, pos, taken)) {
      literal() += taken;
      continue;
    }
    // Date run: date characters, a backslash keeping the character after it.
    std::vector<TDatePattern::TPatternChar> dateChars;
    while (pos < s.size() && IsDateChar(s[pos])) {
      if (s[pos] == u'\\') {
        if (pos + 1 < s.size()) dateChars.push_back({s[pos + 1], true});
        pos += 2;
      } else {
        dateChars.push_back({s[pos++], false});
      }
    }
    // A backslash as the last character moved pos one past the end; this brings it back.
    pos = std::min(pos, s.size());
    if (!dateChars.empty()) {
      // followsHours holds only for the step right after the bracket, so "[h]" must directly
      // precede the run.
      section.Dates.emplace_back(dateChars, followsHours);
      tokens.push_back({TToken::TKind::Date, {}, nullptr, 0, 0, section.Dates.size() - 1});
      continue;
    }
    // Number run: number characters; quoted text, "\x" and "*x" inside it stay as text.
    std::vector<TNumberPicture::TPictureChar> picture;
    while (pos < s.size() && IsNumberChar(s[pos])) {
      const char16_t r = s[pos];
      if (r == u'"') {
        size_t close = s.find(u'"', pos + 1);
        if (close == s.npos) close = s.size();
        for (size_t i = pos + 1; i < close; ++i) picture.push_back({s[i], true});
        pos = std::min(close + 1, s.size());
      } else if (r == u'\\' || r == u'*') {
        if (pos + 1 < s.size()) picture.push_back({s[pos + 1], true});
        pos = std::min(pos + 2, s.size());
      } else {
        picture.push_back({r == u'?' ? u'#' : r, false});
        ++pos;
      }
    }
    if (!picture.empty()) {
      section.Pictures.emplace_back(std::move(picture));
      tokens.push_back({TToken::TKind::Number, {}, nullptr, 0, 0, section.Pictures.size() - 1});
      continue;
    }
    // A character in no class, such as '@' or 'x', stops the parse: the tokens are dropped, and
    // numbers in this section show as general text.
    section.NumberFallback = true;
    tokens.clear();
    return;
  }
}

void TNumberFormat::ParseTextSection(std::u16string_view s, size_t pos, TSection& section) {
  std::vector<TToken>& tokens = section.TextTokens;
  auto literal = [&]() -> std::u16string& {
    if (tokens.empty() || tokens.back().Kind != TToken::TKind::Literal)
      tokens.push_back({TToken::TKind::Literal, {}});
    return tokens.back().Text;
  };
  while (pos < s.size()) {
    if (s[pos] == u'[') {
      const size_t close = BracketEnd(s, pos);
      // Unlike the number parse, any "[$" gives currency text here, however short; other brackets
      // are skipped.
      if (pos + 1 < s.size() && s[pos + 1] == u'$') literal().append(CurrencyText(s, pos, close));
      pos = std::min(close + 1, s.size());
    } else if (s[pos] == u'@') {
      tokens.push_back({TToken::TKind::At, {}});
      ++pos;
    } else {
      std::u16string taken;
      // A digit, a date letter or any other non-literal character makes strings in this section
      // show unchanged.
      if (!TakeLiteral(s, pos, taken)) {
        section.TextFallback = true;
        tokens.clear();
        return;
      }
      literal() += taken;
    }
  }
}

void TNumberFormat::Render(const TFormatValue& value, bool is1904, std::u16string& text,
                           TRenderInfo& info) const {
  text.clear();
  // Resetting first means an empty value leaves text empty and info uncoloured.
  info = TRenderInfo{};
  if (value.Kind == TFormatValue::TKind::Empty) return;
  if (EmptyCode) {
    AppendGeneralText(value, *Locale, text);
    return;
  }
  switch (value.Kind) {
    case TFormatValue::TKind::Number:
      RenderNumber(value.Number, is1904, text, info);
      break;
    case TFormatValue::TKind::String:
      RenderString(value.String, text, info);
      break;
    case TFormatValue::TKind::Boolean:
      // Booleans show "TRUE" or "FALSE" here, but "True" or "False" through general text, which is
      // used when the code is empty.
      text = value.Boolean ? u"TRUE" : u"FALSE";
      break;
    case TFormatValue::TKind::Empty:
      break;
  }
}

void TNumberFormat::RenderNumber(double value, bool is1904, std::u16string& text,
                                 TRenderInfo& info) const {
  TCondition conditions[4];
  for (int i = 0; i < SectionCount; ++i) conditions[i] = Sections[i].Condition;
  const TSectionChoice choice = ChooseSection(conditions, SectionCount, value);
  // A negative index means no section applies.
  if (choice.Section < 0) {
    text = kNoSection;
    return;
  }
  const TSection& section = Sections[choice.Section];
  info.HasColour = section.HasColour;
  info.Colour = section.Colour;
  // Only date rendering uses the 1904 shift; elapsed times and pictures take the unshifted value.
  const double dateNumber = is1904 ? value + Days1900To1904 : value;
  if (section.Special != TSection::TSpecial::None) {
    const bool longDate = section.Special == TSection::TSpecial::LongDate;
    bool ignored = false;
    // The pattern's own date and time flags are discarded, and only the one matching the marker is
    // set.
    TDatePattern::FromLocaleFormat(longDate ? Locale->LongDateFormat : Locale->LongTimeFormat)
        .Render(dateNumber, *Locale, text, ignored, ignored);
    (longDate ? info.IsDate : info.IsTime) = true;
    return;
  }
  // When the section suppresses the sign, pictures and general text get the magnitude, so -2 is
  // rendered from 2.
  const double shown = choice.Suppress ? std::fabs(value) : value;
  if (section.NumberFallback) {
    AppendGeneralNumberText(shown, Locale->DecimalSeparator, text);
    return;
  }
  // A Locale token switches the locale of later date runs only; pictures keep the format's
  // separators.
  const TLocaleSettings* dateLocale = Locale;
  double runDate = dateNumber;
  for (const TToken& t : section.NumberTokens) {
    switch (t.Kind) {
      case TToken::TKind::Literal:
        text += t.Text;
        break;
      case TToken::TKind::Locale:
        dateLocale = t.Locale;
        break;
      case TToken::TKind::Elapsed: {
        // 1.5 days gives 36 for "[h]", 2160 for "[m]" and 129600 for "[s]"; the digits show the
        // truncated magnitude.
        const double scaled = value * (t.Unit == u'H' ? 24 : t.Unit == u'M' ? 1440 : 86400);
        const double whole = std::trunc(std::fabs(scaled));
        if (!(whole < 1e18)) {  // also not a number
          text += u"##";
          break;
        }
        // The minus shows only when the truncated magnitude is non-zero: -0.01 with "[h]" scales
        // to -0.24 and shows no minus.
        if (scaled < 0 && whole > 0) text += u'-';
        AppendUnsigned(static_cast<unsigned long long>(whole), t.Digits, text);
        // The minutes and seconds after an elapsed time belong to its magnitude.
        runDate = std::fabs(value);
        break;
      }
      case TToken::TKind::Date:
        section.Dates[t.Index].Render(runDate, *dateLocale, text, info.IsDate, info.IsTime);
        break;
      case TToken::TKind::Number:
        section.Pictures[t.Index].Render(shown, Locale->DecimalSeparator, Locale->ThousandSeparator,
                                         text);
        break;
      case TToken::TKind::At:
        break;
    }
  }
}

void TNumberFormat::RenderString(std::u16string_view value, std::u16string& text,
                                 TRenderInfo& info) const {
  // Strings use the fourth section when there are four sections, and the first otherwise.
  const TSection& section = Sections[SectionCount == 4 ? 3 : 0];
  // With fewer than four sections and no '@', the string shows unchanged. "[Red]0" still colours
  // it red, but "[Red]General" does not.
  if (SectionCount < 4 && !section.HasAt) {
    if (section.HasColour && !section.RestIsGeneral) {
      info.HasColour = true;
      info.Colour = section.Colour;
    }
    text = value;
    return;
  }
  info.HasColour = section.HasColour;
  info.Colour = section.Colour;
  if (section.TextFallback) {
    text = value;
    return;
  }
  // Each '@' inserts the whole string, so "\"Name: \"@" with "Bob" gives "Name: Bob".
  for (const TToken& t : section.TextTokens) text += t.Kind == TToken::TKind::At ? value : t.Text;
}

void RenderCellText(const TFormatValue& value, std::u16string_view code, bool is1904,
                    std::u16string& text, uint32_t& colour, bool& isDate, bool& isTime) {
  TRenderInfo info;
  // The code is parsed anew on every call, with the locale TNumberFormat takes when none is given.
  TNumberFormat(code).Render(value, is1904, text, info);
  // colour changes only when the chosen section has one, so the caller's value stays otherwise;
  // isDate and isTime are always overwritten.
  if (info.HasColour) colour = info.Colour;
  isDate = info.IsDate;
  isTime = info.IsTime;
}

// Appends to text without clearing it.
void AppendGeneralText(const TFormatValue& value, const TLocaleSettings& locale,
                       std::u16string& text) {
  switch (value.Kind) {
    case TFormatValue::TKind::Empty:
      break;
    case TFormatValue::TKind::Number:
      AppendGeneralNumberText(value.Number, locale.DecimalSeparator, text);
      break;
    case TFormatValue::TKind::String:
      text += value.String;
      break;
    case TFormatValue::TKind::Boolean:
      text += value.Boolean ? u"True" : u"False";
      break;
  }
}

}  // namespace xls
