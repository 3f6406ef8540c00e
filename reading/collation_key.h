// The collation key of a reading, after JIS X 4061's ordering of Japanese
// text: two keys compared byte by byte (a proper prefix first) order their
// readings.
//
// Level 1, the letters: symbols (spaces first, then by code), then digits,
// then Latin letters (upper and lower case alike), then other alphabets, then
// kana in the order of the syllabary (あいうえお … わゐゑをん), then kanji and
// whatever else is left, by code. Full-width and half-width forms are alike;
// hiragana and katakana are alike; a voiced or semi-voiced kana reads as its
// plain kana, a small kana as its normal one, the long vowel mark ー as the
// vowel of the kana before it (ん after ん), and the iteration marks ゝゞヽヾ
// as the kana before them.
// Where level 1 ties, each later level is compared over the whole text in turn:
//   2. voicing: plain, then voiced, then semi-voiced (は, ば, ぱ);
//   3. size: small kana before normal ones (ゃ before や);
//   4. a kana written out before the long vowel mark, then an iteration mark
//      (ああ, あー, あゝ);
//   5. the script of the text as written, character by character: hiragana,
//      then katakana, then anything else (kanji, letters): of the words read
//      あお, あお comes before アオ before 青, as an index lists a reading's
//      spellings. Marks that read as or with the kana before them (ー, ゝ,
//      voicing marks) have no script of their own.
// What ties at every level (width, case, which kanji) is left to the caller's
// final tie-break.
#pragma once

#include <string>
#include <string_view>

namespace reading {

// Appends to key the key of a text written as `written` and read as
// `reading` (levels 1 to 4 come from the reading, level 5 from the writing).
void AppendCollationKey(std::u16string_view reading, std::u16string_view written, std::string& key);

// The key of a text that reads as written (kana, and text without kanji).
inline std::string CollationKey(std::u16string_view reading) {
  std::string key;
  AppendCollationKey(reading, reading, key);
  return key;
}
inline std::string CollationKey(std::u16string_view reading, std::u16string_view written) {
  std::string key;
  AppendCollationKey(reading, written, key);
  return key;
}

}  // namespace reading
