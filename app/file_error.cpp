/*
 * Turns the English messages of the file layers into the Japanese sentences the window shows. A
 * message is searched for each phrase of a table in turn, and the first phrase it holds picks a
 * template. Fill then puts the file's last path component in place of %f, and a message holding no
 * phrase takes the table's fallback sentence. A formula error raised on saving is taken apart
 * instead: the cell, row and column are read from the message, the formula's text comes from the
 * grid, and the parser's detail is rewritten through FormulaPhrases.
 */
#include "app/file_error.h"

#include <charconv>
#include <span>

#include "app/utf8.h"

namespace app {
namespace {

// Pairs a substring searched for in the English message with the Japanese template it selects.
struct TPhrase {
  std::string_view English;   // a phrase of the English message
  std::string_view Japanese;  // "%f" stands for the file's name
};

// Messages of the file layers, by a phrase that only they hold; the first
// match wins.
constexpr TPhrase ReadPhrases[] = {
    {"\" is invalid", "ファイル「%f」は Excel 97–2003 のブックではありません"},
    {"Error reading Excel records",
     "ファイル「%f」は Excel 97–2003 のブックとして読めません（壊れているか、別の形式です）"},
    {"password protected", "ファイル「%f」はパスワードで保護されているため開けません"},
    {"File is empty", "ファイル「%f」には読み込める行がありません"},
    {"too many lines", "ファイル「%f」は行が多すぎるため読み込めません"},
    {"this program opens", "ファイル「%f」はセルが多すぎるため読み込めません"},
    {" columns are read", "ファイル「%f」には列が多すぎる行があるため読み込めません"},
    {"Cannot open file", "ファイル「%f」を開けません"},
    {"Cannot read file", "ファイル「%f」を読み込めません"},
    {"not visible sheets", "ファイル「%f」には読み込めるシートがありません"},
    {"\"ActiveSheet\"", "ファイル「%f」には読み込めるシートがありません"},
};
// Taken when no read phrase matches. For example, "Record with ID 0x5 is invalid" lacks the quote
// before " is invalid" and so ends up here.
constexpr std::string_view ReadOtherwise =
    "ファイル「%f」を読み込めません（壊れているか、対応していない形式です）";

// Matching stops at the first hit, so order matters here. "Cannot write file ..." is caught by
// "write" before the entries after it are tried.
constexpr TPhrase WritePhrases[] = {
    {" columns; an Excel 97-2003 sheet",
     "Excel 97–2003 のシートは 256 列までのため、ファイル「%f」に保存できません"},
    {" rows; an Excel 97-2003 sheet",
     "Excel 97–2003 のシートは 65536 行までのため、ファイル「%f」に保存できません"},
    {"\" is invalid", "ファイル「%f」は Excel 97–2003 のブックではありません"},
    {"Error reading Excel records",
     "ファイル「%f」は Excel 97–2003 のブックとして読めません（壊れているか、別の形式です）"},
    {"password protected", "ファイル「%f」はパスワードで保護されているため保存できません"},
    {"write", "ファイル「%f」に書き込めません"},
    {"Cannot open file", "ファイル「%f」に書き込めません"},
    {"Cannot create", "ファイル「%f」に書き込めません"},
};
constexpr std::string_view WriteOtherwise = "ファイル「%f」に保存できません";

// What failed in a formula, by the parser's message.
constexpr TPhrase FormulaPhrases[] = {
    {"Unexpected char \"", "%p 文字目の「%q」が正しくありません"},
    {"Function not found: \"", "関数「%q」はありません"},
    {"Invalid number of parameters to function \"", "関数「%q」の引数の数が正しくありません"},
    {"Unexpected Identifier: \"", "「%q」を解釈できません"},
    {"Invalid sheet: ", "シート「%r」はありません"},
    {"External names are not supported: ", "他のブックの名前「%r」は使えません"},
    {"Unexpected end of formula", "数式が途中で終わっています"},
    {"Missing closing parentheses", "閉じ括弧がありません"},
    {"Unterminated string", "文字列が閉じられていません"},
    {"Formula can't be evaluated", "演算子の前後に値がありません"},
    {"Formula too long", "数式が長すぎます"},
    {"Invalid String record", "数式の中の文字列が 255 文字を超えています"},
    {"array formulas", "配列数式は保存できません"},
};

// Keeps what follows the last '/'. With no '/', npos + 1 wraps to 0 and the whole name stays, so
// "/d/a.xls" and "a.xls" both give "a.xls".
std::string ShownName(std::string_view fileName) {
  return std::string(fileName.substr(fileName.find_last_of('/') + 1));
}

// Replaces each "%x" of `text` by values[x].
std::string Fill(std::string_view text, char key, std::string_view value) {
  std::string out(text);
  const char pattern[] = {'%', key, '\0'};
  // Each pass searches the result again from its start, so every occurrence of the two-character
  // key gets the same value.
  for (size_t at; (at = out.find(pattern)) != std::string::npos;) out.replace(at, 2, value);
  return out;
}

std::u16string Sentence(std::string_view english, std::string_view fileName,
                        std::span<const TPhrase> phrases, std::string_view otherwise) {
  // Starting from the fallback means a message that holds no phrase still yields a sentence.
  std::string_view text = otherwise;
  for (const TPhrase& phrase : phrases)
    if (english.find(phrase.English) != std::string_view::npos) {
      text = phrase.Japanese;
      break;
    }
  // The name goes in as raw bytes and is converted with the rest; the tests show bytes that are
  // not UTF-8 coming out as U+FFFD.
  return FromUtf8(Fill(text, 'f', ShownName(fileName)));
}

// The number after `key` in `text`, or -1.
int NumberAfter(std::string_view text, std::string_view key) {
  const size_t at = text.find(key);
  if (at == std::string_view::npos) return -1;
  int value = -1;
  const char* first = text.data() + at + key.size();
  // from_chars leaves value untouched when no digits follow the key, so a key without a number
  // also gives -1.
  std::from_chars(first, text.data() + text.size(), value);
  return value;
}

// The parser's message in Japanese: %q is its first quoted part, %r the rest
// after the phrase, %p the position.
std::string FormulaFailure(std::string_view detail) {
  for (const TPhrase& phrase : FormulaPhrases) {
    const size_t at = detail.find(phrase.English);
    if (at == std::string_view::npos) continue;
    // For a detail such as `Unexpected char "*" at pos 2`, rest is `*" at pos 2`. %q then becomes
    // `*` (up to the next quote, or all of rest when there is none), and %p becomes 2.
    std::string_view rest = detail.substr(at + phrase.English.size());
    std::string out = Fill(phrase.Japanese, 'r', rest);
    out = Fill(out, 'q', rest.substr(0, rest.find('"')));
    const int pos = NumberAfter(detail, "\" at pos ");
    // Positions count the formula's UTF-16 units from 1, its "=" included.
    return Fill(out, 'p', std::to_string(pos));
  }
  // A detail that holds no phrase is shown in English, just as it came.
  return std::string(detail);
}

}  // namespace

std::u16string ReadErrorText(std::string_view english, std::string_view fileName) {
  return Sentence(english, fileName, ReadPhrases, ReadOtherwise);
}

std::u16string ReadWarningText(const text::TReadWarning& warning, std::string_view fileName) {
  std::string_view text;
  switch (warning.Kind) {
    case text::TReadWarning::TKind::InvalidBytes:
      text =
          "ファイル「%f」の %l 行目に文字として読めないバイトがあります。"
          "「\uFFFD」に置き換えて読み込みました";
      break;
    case text::TReadWarning::TKind::UnclosedQuote:
      text =
          "ファイル「%f」の %l 行目で始まる「\"」が閉じられていません。"
          "そこからファイルの終わりまでを最後のセルとして読み込みました";
      break;
  }
  // %f is filled before %l, and the line number is written in decimal.
  return FromUtf8(Fill(Fill(text, 'f', ShownName(fileName)), 'l', std::to_string(warning.Line)));
}

std::u16string WriteErrorText(std::string_view english, std::string_view fileName,
                              const core::Grid& grid) {
  constexpr std::string_view Formula = "The formula in cell ", Saved = "cannot be saved: ";
  // Only a failed save of a formula begins with this prefix. Its fields are read by position: the
  // cell name runs up to the first space, and the row and column follow "(row " and ", column ".
  if (english.starts_with(Formula)) {
    const std::string_view rest = english.substr(Formula.size());
    const std::string cell(rest.substr(0, rest.find(' ')));
    const int row = NumberAfter(english, "(row "), col = NumberAfter(english, ", column ");
    const size_t detail = english.find(Saved);
    // The formula shown is the grid's current text at that column and row, not a part of the
    // message.
    std::u16string text = u"セル " + FromUtf8(cell) + u" の数式「" +
                          std::u16string(grid.Cell(col, row)) + u"」を保存できません：";
    // Without the "cannot be saved: " marker the sentence ends at the colon and has no failure
    // part.
    if (detail != std::string_view::npos)
      text += FromUtf8(FormulaFailure(english.substr(detail + Saved.size())));
    return text + u"（ファイル「" + FromUtf8(ShownName(fileName)) + u"」）";
  }
  return Sentence(english, fileName, WritePhrases, WriteOtherwise);
}

}  // namespace app
