// Code page 932 as Windows has it, in the form of a table generated from an
// independent one (scripts/gen-cp932-table). Single bytes are computed by
// text/encoding.cpp; so is the user-defined area, leads 0xF0-0xF9, which maps
// to U+E000-U+E757 in order.
#pragma once

#include <cstddef>

namespace text::cp932 {

// Lead bytes 0x81-0x9F, 0xE0-0xEF and 0xFA-0xFC, one row each.
constexpr int LeadRowCount = 31 + 16 + 3;
// Trail bytes 0x40-0x7E and 0x80-0xFC.
constexpr int TrailCount = 188;

// The character of each lead and trail, U+FFFD where the pair is unassigned.
// Each row is a string literal, hence the room for its terminating NUL.
extern const char16_t DoubleByteRows[LeadRowCount][TrailCount + 1];

// Characters written as a code that reads back as another one: the JIS forms
// that Windows writes as their Microsoft neighbours (U+301C WAVE DASH as
// 0x8160, which reads as U+FF5E, and the like).
struct TOneWay {
  char16_t Char;
  unsigned short Code;
};
extern const size_t OneWayCount;
extern const TOneWay OneWay[];

}  // namespace text::cp932
