// The character classes of format codes. Characters from U+00FF upward belong
// to no class.
#pragma once

#include "xls/ascii.h"

namespace xls {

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

// Characters of date and time runs, compared after upper-casing: . / : A C D H M N P Q S T W Y \.
inline bool IsDateChar(char16_t c) {
  switch (UpperAscii(c)) {
    case u'.':
    case u'/':
    case u':':
    case u'A':
    case u'C':
    case u'D':
    case u'H':
    case u'M':
    case u'N':
    case u'P':
    case u'Q':
    case u'S':
    case u'T':
    case u'W':
    case u'Y':
    case u'\\':
      return true;
    default:
      return false;
  }
}

// Characters of number runs: " # % * + , - . 0 ? E e \ (of the digits only "0").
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

}  // namespace xls
