#include "app/command_status_bar.h"

namespace app {
namespace {

// The positional braces follow TStatusPanel's field order: text, width, kind, style, progress,
// hint title, hint notes. A change to that struct's order must be matched here.
TStatusPanel Command(std::u16string text, int width, std::u16string title,
                     std::vector<std::u16string> notes) {
  return {std::move(text),  width,           TPanelKind::Command, TPanelStyle::Html, 0,
          std::move(title), std::move(notes)};
}

// A separator is a 4-pixel "|" with an empty hint title, so it shows no hint.
TStatusPanel Separator() {
  return {u"|", 4, TPanelKind::Separator, TPanelStyle::Html, 0, {}, {}};
}

}  // namespace

// The position of each entry in panels_ is its TPanelIndex, because Panel(index) reads by
// position. Entries must therefore stay in enum order, even where the bar shows them elsewhere,
// and there must be PanelCount (21) of them. The information panel is written out in full because
// Command always sets the Command kind.
TCommandStatusBar::TCommandStatusBar() {
  panels_ = {
      Command(u"TAB", 35, u"ファイル形式を選択する",
              {u"　読み込む、または保存する", u"　ファイルの形式を選択します", u"", u"　【，】",
               u"　カンマ区切り（CSV形式）", u"", u"　【TAB】", u"　タブ区切り"}),
      Command(u"SJIS", 35, u"保存時の文字コードを選択する",
              {u"出力ファイルの", u"文字コードを選択します", u"", u"【SJIS】",
               u"シフトJISで出力します", u"", u"【UTF8】", u"UTF-8で出力します"}),
      Command(u"<img src=\"idx:0\"> 開く...", 70, u"ファイルを開く",
              {u"　ソートしたいデータを", u"　ファイルから読み込みます", u"", u"　【Ctrl+O】"}),
      Command(u"<img src=\"idx:7\"> 保存...", 70, u"ファイルへ保存する",
              {u"　ソートしたデータを", u"　名前を付けてファイルへ保存します", u"",
               u"　【Ctrl+Shift+S】名前を付けて保存", u"　【Ctrl+S】開いているファイルへ保存"}),
      Separator(),
      Command(u"多順", 35, u"ソート順を選択する（１）",
              {u"　語数、文字数の", u"　ソート順を選択します", u"", u"　【多順】",
               u"　多い順でソートします", u"", u"　【少順】", u"　少ない順でソートします"}),
      Command(u"昇順", 35, u"ソート順を選択する（２）",
              {u"　文字の", u"　ソート順を選択します", u"", u"　【昇順】",
               u"　小さい順でソートします", u"", u"　【降順】", u"　大きい順でソートします"}),
      Command(u"<img src=\"idx:4\"> 語数", 70, u"語数でソートする",
              {u"　以下の順でソートします", u"　１．語数", u"　２．文字数", u"　３．文字"}),
      Command(u"<img src=\"idx:4\"> 文字数", 70, u"文字数でソートする",
              {u"　以下の順でソートします", u"　１．文字数", u"　２．文字"}),
      Command(u"<img src=\"idx:4\"> 文字", 70, u"文字でソートする",
              {u"　以下の順でソートします", u"　１．文字"}),
      Separator(),
      Command(u"<img src=\"idx:1\"> 検索...", 70, u"文字列を検索する",
              {u"　選択したセルを含む", u"　カラム内で、一致する", u"　文字列を検索します", u"",
               u"　【Ctrl+F】", u"　【F3】次へ　【Shift+F3】前へ"}),
      Command(u"<img src=\"idx:2\"> 編集", 70, u"編集モードに切り替える",
              {u"　編集モードに切り替えます", u"　", u"　データの変更や",
               u"　追加、削除ができます。", u"", u"　【Ctrl+E】"}),
      Command(
          u"<img src=\"idx:3\"> 表示", 70, u"表示モードに切り替える",
          {u"　表示モードに切り替えます", u"", u"　データの変更や", u"　追加、削除はできません",
           u"", u"　【Ctrl+E】"}),
      Separator(),
      Command(u"<img src=\"idx:8\">...", 45, u"バージョン情報を表示する",
              {u"　バージョン情報を表示します", u"", u"　【F1】"}),
      {u"", 81, TPanelKind::Display, TPanelStyle::Html, 0, u"セルの情報",
       {u"　表示モードで選択したセルの", u"　文字数（バイト数）と語数、", u"　読み順では読みを表示します",
        u"", u"　ファイルの読み書きや", u"　長いソートの間は進み具合を表示します"}},
      Command(u"コード順", 60, u"ソート順を選択する（３）",
              {u"　文字の", u"　比べ方を選択します", u"", u"　【コード順】",
               u"　文字コードの順でソートします", u"", u"　【読み順】",
               u"　読み（五十音）の順でソートします"}),
      Command(u"完全一致", 60, u"同じ語とみなす範囲を選択する",
              {u"　重複、出現数、検索で", u"　同じ語とみなす範囲を選択します", u"",
               u"　【完全一致】", u"　文字がすべて同じ語", u"", u"　【かな・幅】",
               u"　ひらがな・カタカナ、全角・半角、", u"　大文字・小文字の違いを除いて同じ語",
               u"", u"　【読み】", u"　読みが同じ語"}),
      Command(u"重複...", 50, u"重複を扱う",
              {u"　１列目の語の重複について", u"　以下から選んで実行します",
               u"　・出現数を付ける", u"　・重複を削除", u"　・出現数順に並べ替え"}),
      Command(u"見出しなし", 75, u"見出し行を選択する",
              {u"　１行目が見出しかどうかを", u"　選択します", u"", u"　【見出しあり】",
               u"　１行目を動かさずに", u"　２行目からソートします", u"", u"　【見出しなし】",
               u"　１行目からソートします"}),
  };
}

// The order is built once as a function-local static and is a permutation of all 21 indexes. For
// example, PanelCollation (17) is shown at position 7, right after PanelTextOrder, and PanelHeader
// (20) at position 8, before PanelSortWords.
const std::array<int, TCommandStatusBar::PanelCount>& TCommandStatusBar::DisplayOrder() {
  static const std::array<int, PanelCount> order = {
      PanelDelimiter,  PanelEncoding,   PanelOpen,      PanelSave,      PanelSeparator1,
      PanelCountOrder, PanelTextOrder,  PanelCollation, PanelHeader,     PanelSortWords,
      PanelSortChars,  PanelSortText,   PanelFold,      PanelDuplicates, PanelSeparator2,
      PanelSearch,     PanelEditMode,   PanelViewMode,  PanelSeparator3, PanelAbout,
      PanelInfo};
  return order;
}

void TCommandStatusBar::SetText(int index, std::u16string text) {
  // Set deduces T from both the member pointer and the value, so each setter must pass exactly the
  // field's type: a u16string here, an int for width and progress.
  Set(index, &TStatusPanel::Text, std::move(text));
}

void TCommandStatusBar::SetWidth(int index, int width) {
  Set(index, &TStatusPanel::Width, width);
}

void TCommandStatusBar::SetStyle(int index, TPanelStyle style) {
  Set(index, &TStatusPanel::Style, style);
}

// Only the number is stored; it is drawn as a bar only while the panel's style is Progress.
void TCommandStatusBar::SetProgress(int index, int position) {
  Set(index, &TStatusPanel::Progress, position);
}

}  // namespace app
