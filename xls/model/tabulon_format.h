// TTabulonFormat: the readable form of one cell format (XF record with its
// font and number format code), as the access layer passes cell formats.
// Colours are engine colour indexes: BIFF colour index - 7, so palette
// entries 8-63 are engine colours 1-56.
#pragma once

#include <cstdint>
#include <string>

namespace xls {

enum class TFontStyle : uint8_t {
  Bold = 1,
  Italic = 2,
  StrikeOut = 4,
  Superscript = 8,
  Subscript = 16,
};

enum class TUnderline : uint8_t { None, Single, Double, SingleAccounting, DoubleAccounting };

struct TTabulonFont {
  std::u16string Name;
  int Size20 = 200;  // height in twentieths of a point
  int ColorIndex = 0;
  uint8_t Style = 0;  // TFontStyle bits
  TUnderline Underline = TUnderline::None;
  uint8_t Family = 0;
  uint8_t CharSet = 0;
  bool Has(TFontStyle s) const { return Style & static_cast<uint8_t>(s); }
  bool operator==(const TTabulonFont&) const = default;
};

// Style: the BIFF border style 0-13 (none, thin, medium, dashed, dotted,
// thick, double, hair, medium dashed, dash-dot, medium dash-dot, dash-dot-dot,
// medium dash-dot-dot, slanted dash-dot).
struct TTabulonOneBorder {
  uint8_t Style = 0;
  int ColorIndex = 0;
  bool operator==(const TTabulonOneBorder&) const = default;
};

struct TTabulonBorders {
  TTabulonOneBorder Left, Right, Top, Bottom, Diagonal;
  uint8_t DiagonalStyle = 0;  // 0 none, 1 down, 2 up, 3 both
  bool operator==(const TTabulonBorders&) const = default;
};

struct TTabulonFillPattern {
  int Pattern = 1;  // BIFF pattern + 1
  int FgColorIndex = 0;
  int BgColorIndex = 0;
  bool operator==(const TTabulonFillPattern&) const = default;
};

// BIFF values 0-6.
enum class THAlignment : uint8_t {
  General,
  Left,
  Center,
  Right,
  Fill,
  Justify,
  CenterAcrossSelection
};
// BIFF values 0-4.
enum class TVAlignment : uint8_t { Top, Center, Bottom, Justify, Distributed };

struct TTabulonFormat {
  TTabulonFont Font;
  TTabulonBorders Borders;
  std::u16string Format;  // the number format code
  TTabulonFillPattern FillPattern;
  THAlignment HAlignment = THAlignment::General;
  TVAlignment VAlignment = TVAlignment::Bottom;
  bool Locked = true;
  bool Hidden = false;
  bool WrapText = false;
  bool ShrinkToFit = false;
  int Parent = 0;  // the raw bits 4-15 of XF offset 4 (parent XF index x 16)
  uint8_t Rotation = 0;
  uint8_t Indent = 0;
  bool operator==(const TTabulonFormat&) const = default;
};

}  // namespace xls
