// The character classes of format codes. Characters from U+0080 upward are no
// codes: they stand for themselves.
#pragma once

#include "cells/ascii.h"

namespace cells {

// Characters shown as they stand: space ! $ & ' ( ) < = > ^ { } ~ and U+00B4.
inline bool IsLiteralChar(char16_t c) {
  switch (c) {
    case u' ':
    case u'!':
    case u'$':
    case u'&':
    case u'\'':
    case u'(':
    case u')':
    case u'<':
    case u'=':
    case u'>':
    case u'^':
    case u'{':
    case u'}':
    case u'~':
    case u'\u00B4':
      return true;
    default:
      return false;
  }
}

// Letters of date and time codes, compared after upper-casing: Y M D H S,
// G and E (eras), N C T.
inline bool IsDateLetter(char16_t c) {
  switch (UpperAscii(c)) {
    case u'Y':
    case u'M':
    case u'D':
    case u'H':
    case u'S':
    case u'G':
    case u'E':
    case u'N':
    case u'C':
    case u'T':
      return true;
    default:
      return false;
  }
}

// Characters of number pictures: " # % * + , - . 0 ? E e \ (of the digits only "0").
inline bool IsNumberChar(char16_t c) {
  switch (c) {
    case u'"':
    case u'#':
    case u'%':
    case u'*':
    case u'+':
    case u',':
    case u'-':
    case u'.':
    case u'0':
    case u'?':
    case u'E':
    case u'e':
    case u'\\':
      return true;
    default:
      return false;
  }
}

}  // namespace cells
