#include "reading/collation_key.h"

#include <unicode/uchar.h>

#include <array>
#include <cstdint>

#include "reading/characters.h"

namespace reading {
namespace {

// The kana in the order of the syllabary; a kana's place here (from 1) is its
// level-1 weight.
constexpr std::u16string_view Syllabary =
    u"あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわゐゑ"
    u"をん";
// The vowel the long vowel mark after each of them reads as.
constexpr std::u16string_view Vowels =
    u"あいうえおあいうえおあいうえおあいうえおあいうえおあいうえおあいうえおあうおあいうえおあいえ"
    u"おん";
static_assert(Syllabary.size() == 48 && Vowels.size() == 48);

// For each hiragana U+3041 .. U+3096 (and each katakana 0x60 above it): the
// plain kana it is read as at level 1, and how it differs from it: n none,
// s small, v voiced, p semi-voiced.
constexpr std::u16string_view KanaBase =
    u"ああいいううええおおかかききくくけけここささししすすせせそそたたちちつつつててととなにぬねの"
    u"はははひひひふふふへへへほほほまみむめもややゆゆよよらりるれろわわゐゑをんうかけ";
constexpr std::string_view KanaMark =
    "snsnsnsnsnnvnvnvnvnvnvnvnvnvnvnvnvsnvnvnvnnnnnnvpnvpnvpnvpnvpnnnnnsnsnsnnnnnnsnnnnnvss";
constexpr char16_t FirstHiragana = 0x3041, FirstKatakana = 0x30A1, KanaCount = 0x56;
static_assert(KanaBase.size() == KanaCount && KanaMark.size() == KanaCount);

// Half-width katakana U+FF66 .. U+FF9D as their full-width forms.
constexpr std::u16string_view HalfWidthKana =
    u"ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモ"
    u"ヤユヨラリルレロワン";
static_assert(HalfWidthKana.size() == 0xFF9D - 0xFF66 + 1);

// Level-1 groups, in their order; each group's weights take a fixed number of
// bytes after the group byte, so keys compare weight by weight.
enum TGroup : uint8_t {
  Symbol = 0x10,  // + 2 bytes: the code unit
  Digit = 0x20,   // + 1 byte
  Latin = 0x30,   // + 1 byte
  Letter = 0x40,  // + 2 bytes: the code unit, lower case
  Kana = 0x50,    // + 1 byte: the place in the syllabary
  Other = 0x60,   // + 2 bytes: the code unit (kanji the reading left unread, and the rest)
};

// Values of levels 2 to 5; every one is above 0, the level separator.
enum TVoicing : uint8_t { Plain = 1, Voiced = 2, SemiVoiced = 3 };
enum TSize : uint8_t { Small = 1, Normal = 2 };
enum TSpelling : uint8_t { Written = 1, LongMark = 2, Iteration = 3 };
enum TScript : uint8_t { Hiragana = 1, Katakana = 2, OtherScript = 3 };

struct TWeight {
  uint8_t Group = Symbol;
  uint16_t Value = 0;
  uint8_t Voicing = Plain, Size = Normal, Spelling = Written;
};

// The kana c is, as a weight; Group stays Symbol when c is no kana of the table.
TWeight KanaWeight(char16_t c) {
  TWeight w;
  if (c >= 0xFF66 && c <= 0xFF9D) c = HalfWidthKana[c - 0xFF66];
  if (c >= 0x30F7 && c <= 0x30FA) {  // ヷヸヹヺ: voiced わゐゑを
    w.Group = Kana;
    w.Value = static_cast<uint16_t>(Syllabary.find(u"わゐゑを"[c - 0x30F7]) + 1);
    w.Voicing = Voiced;
    return w;
  }
  char16_t offset;
  if (c >= FirstHiragana && c < FirstHiragana + KanaCount)
    offset = c - FirstHiragana;
  else if (c >= FirstKatakana && c < FirstKatakana + KanaCount)
    offset = c - FirstKatakana;
  else
    return w;
  w.Group = Kana;
  w.Value = static_cast<uint16_t>(Syllabary.find(KanaBase[offset]) + 1);
  switch (KanaMark[offset]) {
    case 's':
      w.Size = Small;
      break;
    case 'v':
      w.Voicing = Voiced;
      break;
    case 'p':
      w.Voicing = SemiVoiced;
      break;
  }
  return w;
}

TWeight PlainWeight(char16_t c) {
  TWeight w;
  if (c >= 0xFF01 && c <= 0xFF5E) c = c - 0xFF01 + u'!';  // full-width ASCII
  if (c == 0x3000) c = u' ';                              // ideographic space
  if (c == 0xFF70) c = 0x30FC;                            // half-width ー
  if (c >= u'0' && c <= u'9') {
    w.Group = Digit;
    w.Value = c - u'0';
  } else if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) {
    w.Group = Latin;
    w.Value = (c | 0x20) - u'a';
  } else if (IsKanji(c)) {
    w.Group = Other;
    w.Value = c;
  } else if (u_isalpha(c)) {
    w.Group = Letter;
    w.Value = static_cast<uint16_t>(u_tolower(c));
  } else {
    w.Value = c;
  }
  return w;
}

bool IsVoicedMark(char16_t c) {
  return c == 0x3099 || c == 0x309B || c == 0xFF9E;
}
bool IsSemiVoicedMark(char16_t c) {
  return c == 0x309A || c == 0x309C || c == 0xFF9F;
}
bool IsLongMark(char16_t c) {
  return c == 0x30FC || c == 0xFF70;
}
bool IsIterationMark(char16_t c) {
  return (c >= 0x309D && c <= 0x309E) || (c >= 0x30FD && c <= 0x30FE);
}

// Level 5 of a written character; 0 for the marks that have no script.
uint8_t Script(char16_t c) {
  if (IsVoicedMark(c) || IsSemiVoicedMark(c) || IsLongMark(c) || IsIterationMark(c)) return 0;
  if (c >= FirstHiragana && c < FirstHiragana + KanaCount) return Hiragana;
  if ((c >= FirstKatakana && c <= 0x30FA) || (c >= 0xFF66 && c <= 0xFF9D)) return Katakana;
  return OtherScript;
}

}  // namespace

void AppendCollationKey(std::u16string_view reading, std::u16string_view written,
                        std::string& key) {
  // Levels 2 to 4, one byte per kana weight of level 1, appended after it.
  // Only kana vary there: every other weight is plain, normal and written as
  // it is, and where level 1 ties, both texts have their kana at the same
  // places, so leaving the other weights out changes no comparison. Nor does
  // leaving out trailing plain (level 2) and written (level 4) values, the
  // lowest of their levels: where those levels are compared, the two texts
  // have as many values, and a shorter level is then exactly one that ends in
  // lowest values where the other has a higher one. This keeps keys short.
  std::array<std::string, 3> later;
  for (std::string& level : later) level.reserve(reading.size());
  TWeight last;  // the last weight written
  bool afterKana = false;
  auto put = [&](const TWeight& w) {
    key += static_cast<char>(w.Group);
    if (w.Group == Symbol || w.Group == Letter || w.Group == Other)
      key += static_cast<char>(w.Value >> 8);
    key += static_cast<char>(w.Value);
    if (w.Group == Kana) {
      later[0] += static_cast<char>(w.Voicing);
      later[1] += static_cast<char>(w.Size);
      later[2] += static_cast<char>(w.Spelling);
    }
    last = w;
    afterKana = w.Group == Kana;
  };
  for (const char16_t c : reading) {
    if (afterKana && (IsVoicedMark(c) || IsSemiVoicedMark(c))) {
      // A separate voicing mark voices the kana before it.
      later[0].back() = static_cast<char>(IsVoicedMark(c) ? Voiced : SemiVoiced);
      continue;
    }
    if (afterKana && IsLongMark(c)) {  // the vowel of the kana before it
      TWeight w;
      w.Group = Kana;
      w.Value = static_cast<uint16_t>(Syllabary.find(Vowels[last.Value - 1]) + 1);
      w.Spelling = LongMark;
      put(w);
      continue;
    }
    if (afterKana && IsIterationMark(c)) {
      // ゝゞヽヾ: the kana before it again, voiced for ゞヾ.
      TWeight w = last;
      w.Voicing = c == 0x309E || c == 0x30FE ? Voiced : Plain;
      w.Size = Normal;
      w.Spelling = Iteration;
      put(w);
      continue;
    }
    const TWeight kana = KanaWeight(c);
    put(kana.Group == Kana ? kana : PlainWeight(c));
  }
  while (!later[0].empty() && later[0].back() == Plain) later[0].pop_back();
  while (!later[2].empty() && later[2].back() == Written) later[2].pop_back();
  for (const std::string& level : later) {
    key += '\0';
    key += level;
  }
  key += '\0';
  for (const char16_t c : written)
    if (const uint8_t script = Script(c)) key += static_cast<char>(script);
}

}  // namespace reading
