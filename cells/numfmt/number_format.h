// Number format rendering: a cell value and a number format code in, the text
// the grid shows and the colour the code names out. A code is parsed once into
// a TNumberFormat (sections, conditions, runs) and rendered for many values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cells/locale/locale_settings.h"
#include "cells/numfmt/date_pattern.h"
#include "cells/numfmt/format_sections.h"
#include "cells/numfmt/fraction_picture.h"
#include "cells/numfmt/native_digits.h"
#include "cells/numfmt/number_picture.h"

namespace cells {

// A cell value as the renderer sees it.
struct TFormatValue {
  enum class TKind : uint8_t { Empty, Number, String, Boolean };
  TKind Kind = TKind::Empty;
  double Number = 0;
  bool Boolean = false;
  std::u16string_view String;

  static TFormatValue FromNumber(double v) { return {TKind::Number, v, false, {}}; }
  static TFormatValue FromString(std::u16string_view s) { return {TKind::String, 0, false, s}; }
  static TFormatValue FromBoolean(bool b) { return {TKind::Boolean, 0, b, {}}; }
};

// What a rendering yields besides the text.
struct TRenderInfo {
  bool HasColour = false;  // the chosen section starts with a colour name
  uint32_t Colour = 0;     // 0xRRGGBB
  bool IsDate = false;     // the chosen section rendered date tokens
  bool IsTime = false;     // ... time tokens
};

class TNumberFormat {
 public:
  // `locale` gives the separators, names and formats; it must outlive the format.
  explicit TNumberFormat(std::u16string_view code, const TLocaleSettings& locale = DefaultLocale());

  // Sets `text` to the rendering of `value`. Never throws: every failure shows in the text.
  void Render(const TFormatValue& value, bool is1904, std::u16string& text,
              TRenderInfo& info) const;

 private:
  // The tokens of a text section.
  struct TToken {
    enum class TKind : uint8_t { Literal, At };
    TKind Kind;
    std::u16string Text;  // Literal
  };
  struct TSection {
    TCondition Condition;
    bool HasColour = false;
    uint32_t Colour = 0;
    enum class TSpecial : uint8_t { None, LongDate, LongTime } Special = TSpecial::None;
    bool HasAt = false;          // contains "@"
    bool RestIsGeneral = false;  // after the colour, the section is "General"
    // How a number shows: a date pattern, a fraction or number picture, the
    // general text between literal texts, or the general text alone when a
    // character fits no rule.
    enum class TNumberKind : uint8_t { Fallback, Date, Fraction, Picture, General };
    TNumberKind NumberKind = TNumberKind::Fallback;
    TNativeDigits Native = TNativeDigits::None;   // "[DBNum1]"-"[DBNum3]"
    const TLocaleSettings* DateLocale = nullptr;  // a "[$-411]" bracket's locale
    TDatePattern Date;
    std::optional<TNumberPicture> Picture;
    std::optional<TFractionPicture> Fraction;
    std::u16string GeneralBefore, GeneralAfter;
    std::vector<TToken> TextTokens;
    bool TextFallback = false;
  };

  static void ParseNumberSection(std::u16string_view s, size_t pos, TSection& section);
  static void ParseDateSection(std::u16string_view s, size_t pos, TSection& section);
  static void ParseTextSection(std::u16string_view s, size_t pos, TSection& section);
  void RenderNumber(double value, bool is1904, std::u16string& text, TRenderInfo& info) const;
  void RenderString(std::u16string_view value, std::u16string& text, TRenderInfo& info) const;

  const TLocaleSettings* Locale;
  bool EmptyCode;
  int SectionCount = 0;
  int NumberSections = 0;  // a last section with "@" after one or two is for text only
  TSection Sections[4];
};

// Renders one value with one code (parsed on each call; keep a TNumberFormat or
// a TNumberFormatCache to render many). `colour` is left unchanged unless the
// chosen section names one.
void RenderCellText(const TFormatValue& value, std::u16string_view code, bool is1904,
                    std::u16string& text, uint32_t& colour, bool& isDate, bool& isTime);

// The general text of a value (the rendering of the empty code).
void AppendGeneralText(const TFormatValue& value, const TLocaleSettings& locale,
                       std::u16string& text);

}  // namespace cells
