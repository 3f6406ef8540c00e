// The program's one sense of "the same word" (同一視), at three levels:
// exact (the texts' code units), kana-width (the texts after Unicode NFKC,
// case folding and katakana read as hiragana: ｶﾞ = ガ = が, Ａ = A = a) and
// reading (texts that read the same: 猫 = ねこ = ネコ; the reading comes from
// reading/, folded here as kana-width). Duplicates, counts and the search
// bar all compare under the level the user chose.
#pragma once

#include <string>
#include <string_view>

namespace text {

enum class TFold { Exact, KanaWidth, Reading };

// The fold after `fold` in the toggle's cycle: exact, kana-width, reading.
TFold NextFold(TFold fold);

// Appends the kana-width fold of text to out: NFKC, then full case folding,
// then katakana U+30A1 … U+30F6 and the iteration marks ヽヾ as their
// hiragana (ヷヸヹヺ, which have none, and ー stay).
void AppendKanaWidthFold(std::u16string_view text, std::u16string& out);

inline std::u16string KanaWidthFold(std::u16string_view text) {
  std::u16string out;
  AppendKanaWidthFold(text, out);
  return out;
}

}  // namespace text
