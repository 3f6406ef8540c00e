// The command bar's panels as plain data: the window's logic changes them and
// the Qt status bar widget draws them. Every command of the program is a click
// on one of these panels; the last panel shows cell information or progress.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace app {

// Panel indexes: the bar shows them in this order, except the panels added
// later: the collation toggle stands after the text order toggle, the
// header row toggle before the sorts, the same-word toggle and the
// duplicates menu after the sorts
// (TCommandStatusBar::DisplayOrder).
enum TPanelIndex : int {
  PanelDelimiter = 0,
  PanelEncoding = 1,
  PanelOpen = 2,
  PanelSave = 3,
  PanelSeparator1 = 4,
  PanelCountOrder = 5,
  PanelTextOrder = 6,
  PanelSortWords = 7,
  PanelSortChars = 8,
  PanelSortText = 9,
  PanelSeparator2 = 10,
  PanelSearch = 11,
  PanelEditMode = 12,
  PanelViewMode = 13,
  PanelSeparator3 = 14,
  PanelAbout = 15,
  PanelInfo = 16,
  PanelCollation = 17,
  PanelFold = 18,        // 同一視: the same-word level
  PanelDuplicates = 19,  // 重複: counts, duplicates removed, sort by count
  PanelHeader = 20,      // 見出し行: whether row 1 stays out of the sorts
};

enum class TPanelKind {
  Command,    // light button look, pressed while clicked, text centred
  Separator,  // dark look, text "|"
  Display,    // the information panel: sized to its text
};

enum class TPanelStyle {
  Html,      // the text, which may start with an image tag <img src="idx:N">
  Progress,  // a bar from 0 to 100 showing Progress as a percentage
};

struct TStatusPanel {
  std::u16string Text;
  int Width = 0;  // pixels; 0 hides the panel. The display panel sizes itself to its text.
  TPanelKind Kind = TPanelKind::Command;
  TPanelStyle Style = TPanelStyle::Html;
  int Progress = 0;
  std::u16string HintTitle;               // empty: no hint
  std::vector<std::u16string> HintNotes;  // lines under the title, empty lines kept
};

class TCommandStatusBar {
 public:
  static constexpr int PanelCount = 21;
  // The panel indexes from left to right.
  static const std::array<int, PanelCount>& DisplayOrder();

  // The panels as the window's form defines them, before the start sequence
  // replaces some texts.
  TCommandStatusBar();

  int Count() const { return static_cast<int>(panels_.size()); }
  const TStatusPanel& Panel(int index) const { return panels_.at(index); }

  // Each setter calls OnChange(index) when the value really changes.
  void SetText(int index, std::u16string text);
  void SetWidth(int index, int width);
  void SetStyle(int index, TPanelStyle style);
  void SetProgress(int index, int position);

  std::function<void(int index)> OnChange;

 private:
  // Sets one field of a panel and reports the panel when the value changed.
  template <class T>
  void Set(int index, T TStatusPanel::*field, T value) {
    T& current = panels_.at(index).*field;
    if (current == value) return;
    current = std::move(value);
    if (OnChange) OnChange(index);
  }

  std::vector<TStatusPanel> panels_;
};

}  // namespace app
