#include "cells/numfmt/number_format.h"

#include <cmath>
#include <cstdint>

#include "cells/numfmt/char_classes.h"
#include "cells/numfmt/decimal_digits.h"
#include "cells/numfmt/general_text.h"

namespace cells {

namespace {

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
  for (const auto& c : colours)
    if (s.starts_with(c.Name)) {
      colour = c.Rgb;
      return c.Name.size();
    }
  return 0;
}

bool ContainsUpper(std::u16string_view s, std::u16string_view upperNeedle) {
  if (s.size() < upperNeedle.size()) return false;
  for (size_t i = 0; i + upperNeedle.size() <= s.size(); ++i) {
    size_t k = 0;
    while (k < upperNeedle.size() && UpperAscii(s[i + k]) == upperNeedle[k]) ++k;
    if (k == upperNeedle.size()) return true;
  }
  return false;
}

bool EqualsUpper(std::u16string_view s, std::u16string_view upper) {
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
  std::u16string_view inner = s.substr(open + 2, close > open + 2 ? close - open - 2 : 0);
  return inner.substr(0, inner.find(u'-'));
}

// The locale a "[$...-id]" bracket names: a language tag ("[$-ja-JP]",
// "[$-ja]", "[$-en-US]") or the last one to four characters before the "]",
// when they are hexadecimal digits ("[$-411]", "[$-30411]" with a calendar).
// Either may end in "-x-gannen", which sets `gannen`. Null when the bracket
// names no locale we know.
const TLocaleSettings* BracketLocale(std::u16string_view s, size_t open, size_t close,
                                     bool& gannen) {
  std::u16string_view inner = s.substr(open + 2, close - open - 2);
  size_t dash = inner.find(u'-');
  if (dash == inner.npos || close == s.size()) return nullptr;
  std::u16string_view id = inner.substr(dash + 1);
  static constexpr std::u16string_view gannenTag = u"-X-GANNEN";
  const bool firstYearGannen =
      id.size() > gannenTag.size() && EqualsUpper(id.substr(id.size() - gannenTag.size()), gannenTag);
  if (firstYearGannen) id.remove_suffix(gannenTag.size());
  if (id.empty()) return nullptr;
  const TLocaleSettings* named = nullptr;
  static constexpr struct {
    std::u16string_view Tag;
    uint16_t Id;
  } tags[] = {{u"JA-JP", 0x0411}, {u"JA", 0x0411}, {u"EN-US", 0x0409}};
  for (const auto& t : tags)  // also with a calendar or other subtags after them
    if (!named && id.size() >= t.Tag.size() && EqualsUpper(id.substr(0, t.Tag.size()), t.Tag) &&
        (id.size() == t.Tag.size() || id[t.Tag.size()] == u'-'))
      named = FindLocale(t.Id);
  if (!named) {
    if (id.size() > 4) id = id.substr(id.size() - 4);
    uint16_t localeId = 0;
    for (char16_t c : id) {
      if (!IsHexDigit(c)) return nullptr;
      localeId = uint16_t(localeId * 16 + (c <= u'9' ? c - u'0' : UpperAscii(c) - u'A' + 10));
    }
    named = FindLocale(localeId);
  }
  if (named && firstYearGannen) gannen = true;
  return named;
}

// The literal step: a literal character, any character from U+0080 on that
// is no code (kanji, kana, "¥", "€"), "\x" (x itself), "*x" (a fill, which a
// grid text leaves out), "_x" (a space), or text in double quotes. Returns
// false when the step takes nothing.
bool TakeLiteral(std::u16string_view s, size_t& pos, std::u16string& literal) {
  const char16_t c = s[pos];
  if (IsLiteralChar(c) || c >= 0x80) {
    literal += c;
    ++pos;
  } else if (c == u'\\') {
    if (pos + 1 < s.size()) literal += s[pos + 1];
    pos = std::min(pos + 2, s.size());
  } else if (c == u'*') {
    pos = std::min(pos + 2, s.size());
  } else if (c == u'_') {
    literal += u' ';
    pos = std::min(pos + 2, s.size());
  } else if (c == u'"') {
    size_t close = s.find(u'"', pos + 1);
    if (close == s.npos) close = s.size();
    literal.append(s.substr(pos + 1, close - pos - 1));
    pos = std::min(close + 1, s.size());
  } else {
    return false;
  }
  return true;
}

// Whether the section holds an "@" outside quotes and escapes.
bool HasUnquotedAt(std::u16string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == u'"') {
      i = s.find(u'"', i + 1);
      if (i == s.npos) return false;
    } else if (s[i] == u'\\') {
      ++i;
    } else if (s[i] == u'@') {
      return true;
    }
  }
  return false;
}

// Whether s[pos...] spells `upper` (upper-case ASCII) in either case.
bool SpellsAt(std::u16string_view s, size_t pos, std::u16string_view upper) {
  return pos + upper.size() <= s.size() && EqualsUpper(s.substr(pos, upper.size()), upper);
}

// The number of letters of an elapsed-time bracket "[h]", "[mm]", "[ss]"
// opened at `open`, or 0 when it is none.
size_t ElapsedLetters(std::u16string_view s, size_t open, size_t close) {
  if (close == s.size() || close <= open + 1) return 0;
  const char16_t unit = UpperAscii(s[open + 1]);
  if (unit != u'H' && unit != u'M' && unit != u'S') return 0;
  for (size_t i = open + 1; i < close; ++i)
    if (UpperAscii(s[i]) != unit) return 0;
  return close - open - 1;
}

// The numerals a "[DBNum1]"-"[DBNum3]" bracket asks for, or None.
TNativeDigits BracketNativeDigits(std::u16string_view s, size_t open, size_t close) {
  const std::u16string_view inner = s.substr(open + 1, close - open - 1);
  if (inner.size() != 6 || !SpellsAt(inner, 0, u"DBNUM")) return TNativeDigits::None;
  switch (inner[5]) {
    case u'1':
      return TNativeDigits::Kanji;
    case u'2':
      return TNativeDigits::Formal;
    case u'3':
      return TNativeDigits::FullWidth;
    default:
      return TNativeDigits::None;
  }
}

// Whether a section shows dates and times: outside quotes, escapes and
// brackets it holds a date or time letter (y m d h s g e n c t, "aaa",
// AM/PM, A/P, 午前/午後; an "E" followed by "+" or "-" is an exponent), or an
// elapsed-time bracket.
bool IsDateSection(std::u16string_view s, size_t pos) {
  while (pos < s.size()) {
    const char16_t c = s[pos];
    if (c == u'[') {
      const size_t close = BracketEnd(s, pos);
      if (ElapsedLetters(s, pos, close)) return true;
      pos = close + 1;
    } else if (c == u'"') {
      const size_t close = s.find(u'"', pos + 1);
      pos = close == s.npos ? s.size() : close + 1;
    } else if (c == u'\\' || c == u'*' || c == u'_') {
      pos += 2;
    } else if (SpellsAt(s, pos, u"GENERAL")) {
      pos += 7;
    } else {
      const bool exponent =
          UpperAscii(c) == u'E' && pos + 1 < s.size() && (s[pos + 1] == u'+' || s[pos + 1] == u'-');
      if (IsDateLetter(c) && !exponent) return true;
      switch (UpperAscii(c)) {
        case u'A':
          if (SpellsAt(s, pos, u"AM/PM") || SpellsAt(s, pos, u"A/P") || SpellsAt(s, pos, u"AAA"))
            return true;
          break;
        case u'午':
          if (s.substr(pos).starts_with(u"午前/午後")) return true;
          break;
        default:
          break;
      }
      ++pos;
    }
  }
  return false;
}

// The brackets of a number or date section: "[$text-id]" shows its text and
// may name a locale; "[DBNum1]"-"[DBNum3]" choose the numerals; colours,
// conditions and other brackets show nothing. Returns the position after
// the bracket and appends the text it shows.
size_t TakeBracket(std::u16string_view s, size_t open, std::u16string& shown,
                   const TLocaleSettings*& locale, bool& gannen, TNativeDigits& native) {
  const size_t close = BracketEnd(s, open);
  if (open + 1 < s.size() && s[open + 1] == u'$') {
    shown.append(CurrencyText(s, open, close));
    if (s.size() - open >= 4)
      if (const TLocaleSettings* named = BracketLocale(s, open, close, gannen)) locale = named;
  } else if (TNativeDigits digits = BracketNativeDigits(s, open, close);
             digits != TNativeDigits::None) {
    native = digits;
  }
  return std::min(close + 1, s.size());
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
    if (ContainsUpper(s, u"[$-F800]"))
      section.Special = TSection::TSpecial::LongDate;
    else if (ContainsUpper(s, u"[$-F400]"))
      section.Special = TSection::TSpecial::LongTime;
    section.HasAt = HasUnquotedAt(s);
    section.RestIsGeneral = EqualsUpper(s.substr(start), u"GENERAL");
    if (IsDateSection(s, start))
      ParseDateSection(s, start, section);
    else
      ParseNumberSection(s, start, section);
    ParseTextSection(s, start, section);
  }
  // "0;@" and "0;-0;@": the last section is the text's, numbers choose among the others.
  NumberSections = SectionCount;
  if (SectionCount > 1 && SectionCount < 4 && Sections[SectionCount - 1].HasAt) --NumberSections;
}

void TNumberFormat::ParseNumberSection(std::u16string_view s, size_t pos, TSection& section) {
  std::vector<TNumberPicture::TPictureChar> chars;
  size_t generalAt = s.npos;  // where "General" stands among the characters
  const TLocaleSettings* ignoredLocale = nullptr;
  bool ignoredGannen = false;
  std::u16string taken;
  auto addLiteral = [&] {
    for (char16_t c : taken) chars.push_back({c, true});
    taken.clear();
  };
  while (pos < s.size()) {
    const char16_t c = s[pos];
    if (c == u'[') {
      pos = TakeBracket(s, pos, taken, ignoredLocale, ignoredGannen, section.Native);
      addLiteral();
    } else if (generalAt == s.npos && SpellsAt(s, pos, u"GENERAL")) {
      generalAt = chars.size();
      pos += 7;
    } else if (TakeLiteral(s, pos, taken)) {
      addLiteral();
    } else if (IsNumberChar(c) || (c >= u'1' && c <= u'9') || c == u'/' || c == u':') {
      chars.push_back({c, false});
      ++pos;
    } else {
      return;  // fits no rule: the general text
    }
  }
  using TKind = TSection::TNumberKind;
  if (generalAt != s.npos) {
    for (size_t i = 0; i < chars.size(); ++i) {
      const char16_t c = chars[i].Char;
      if (!chars[i].Literal && (c == u'0' || c == u'#' || c == u'?')) return;
      (i < generalAt ? section.GeneralBefore : section.GeneralAfter) += c;
    }
    section.NumberKind = TKind::General;
  } else if (TFractionPicture::FindSlash(chars) < chars.size()) {
    section.Fraction.emplace(std::move(chars));
    section.NumberKind = TKind::Fraction;
  } else {
    section.Picture.emplace(std::move(chars));
    section.NumberKind = TKind::Picture;
  }
}

void TNumberFormat::ParseDateSection(std::u16string_view s, size_t pos, TSection& section) {
  std::vector<TDatePattern::TPatternChar> chars;
  bool gannen = false;
  std::u16string taken;
  auto addLiteral = [&] {
    for (char16_t c : taken) chars.push_back({c, true});
    taken.clear();
  };
  auto addCode = [&](size_t n) {
    for (size_t i = 0; i < n; ++i) chars.push_back({s[pos + i], false});
    pos += n;
  };
  while (pos < s.size()) {
    const char16_t c = s[pos];
    if (c == u'[') {
      const size_t close = BracketEnd(s, pos);
      if (const size_t letters = ElapsedLetters(s, pos, close)) {
        chars.push_back({s[pos + 1], false, uint16_t(std::min<size_t>(letters, 64))});
        pos = close + 1;
      } else {
        pos = TakeBracket(s, pos, taken, section.DateLocale, gannen, section.Native);
        addLiteral();
      }
      continue;
    }
    if (s.substr(pos).starts_with(u"午前/午後")) {
      addCode(5);
      continue;
    }
    if (TakeLiteral(s, pos, taken)) {
      addLiteral();
      continue;
    }
    if (IsDateLetter(c)) {
      addCode(1);
      continue;
    }
    switch (UpperAscii(c)) {
      case u'A':
        addCode(SpellsAt(s, pos, u"AM/PM")  ? 5
                : SpellsAt(s, pos, u"AMPM") ? 4
                : SpellsAt(s, pos, u"A/P")  ? 3
                                            : 1);
        continue;
      case u'/':
      case u':':
      case u'.':
      case u'0':
        addCode(1);
        continue;
      case u',':
      case u'-':
      case u'+':
      case u'%':
        chars.push_back({c, true});
        ++pos;
        continue;
      default:
        return;  // fits no rule: the general text
    }
  }
  section.Date = TDatePattern(chars, {.LocaleNames = section.DateLocale != nullptr, .Gannen = gannen});
  section.NumberKind = TSection::TNumberKind::Date;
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
      if (pos + 1 < s.size() && s[pos + 1] == u'$') literal().append(CurrencyText(s, pos, close));
      pos = std::min(close + 1, s.size());
    } else if (s[pos] == u'@') {
      tokens.push_back({TToken::TKind::At, {}});
      ++pos;
    } else {
      std::u16string taken;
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
      text = value.Boolean ? u"TRUE" : u"FALSE";
      break;
    case TFormatValue::TKind::Empty:
      break;
  }
}

void TNumberFormat::RenderNumber(double value, bool is1904, std::u16string& text,
                                 TRenderInfo& info) const {
  TCondition conditions[4];
  for (int i = 0; i < NumberSections; ++i) conditions[i] = Sections[i].Condition;
  const TSectionChoice choice = ChooseSection(conditions, NumberSections, value);
  if (choice.Section < 0) {
    text = kNoSection;
    return;
  }
  const TSection& section = Sections[choice.Section];
  info.HasColour = section.HasColour;
  info.Colour = section.Colour;
  if (section.Special != TSection::TSpecial::None) {
    const bool longDate = section.Special == TSection::TSpecial::LongDate;
    bool ignored = false;
    TDatePattern::FromLocaleFormat(longDate ? Locale->LongDateFormat : Locale->LongTimeFormat)
        .Render(value, is1904, *Locale, text, ignored, ignored);
    (longDate ? info.IsDate : info.IsTime) = true;
    return;
  }
  const double shown = choice.Suppress ? std::fabs(value) : value;
  const char16_t decimal = Locale->DecimalSeparator, thousands = Locale->ThousandSeparator;
  using TKind = TSection::TNumberKind;
  switch (section.NumberKind) {
    case TKind::Fallback:
      AppendGeneralNumberText(shown, decimal, text);
      return;
    case TKind::Date:
      section.Date.Render(value, is1904, section.DateLocale ? *section.DateLocale : *Locale, text,
                          info.IsDate, info.IsTime);
      break;
    case TKind::Fraction:
      section.Fraction->Render(shown, decimal, text);
      break;
    case TKind::Picture:
      section.Picture->Render(shown, decimal, thousands, text);
      break;
    case TKind::General:
      text += section.GeneralBefore;
      AppendGeneralNumberText(shown, decimal, text);
      text += section.GeneralAfter;
      break;
  }
  // A date's years are written digit by digit, its other numbers with their powers of ten.
  ToNativeDigits(text, 0, decimal, thousands, section.NumberKind == TKind::Date ? 3 : SIZE_MAX,
                 section.Native);
}

void TNumberFormat::RenderString(std::u16string_view value, std::u16string& text,
                                 TRenderInfo& info) const {
  const TSection& section = Sections[SectionCount == 4               ? 3
                                     : NumberSections < SectionCount ? SectionCount - 1
                                                                     : 0];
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
  for (const TToken& t : section.TextTokens) text += t.Kind == TToken::TKind::At ? value : t.Text;
}

void RenderCellText(const TFormatValue& value, std::u16string_view code, bool is1904,
                    std::u16string& text, uint32_t& colour, bool& isDate, bool& isTime) {
  TRenderInfo info;
  TNumberFormat(code).Render(value, is1904, text, info);
  if (info.HasColour) colour = info.Colour;
  isDate = info.IsDate;
  isTime = info.IsTime;
}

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
      text += value.Boolean ? u"TRUE" : u"FALSE";
      break;
  }
}

}  // namespace cells
