// The platform services the window's logic speaks through. The Qt window
// implements them, tests implement them with a scripted fake, varnel-batch with
// the command line. TForm1 never includes a toolkit header.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

struct TSize {
  int Width = 0, Height = 0;
  bool operator==(const TSize&) const = default;
};

// What a file dialog shows. The dialog remembers the name and the filter last
// chosen in it and proposes them the next time, unless the program gives a
// name to start from (Save As of an open file).
struct TFileDialogOptions {
  std::u16string Title;
  std::u16string Filter;  // "description|patterns|description|patterns|…"
  std::string StartName;  // a full path as the file system holds it; empty: the last chosen
  int StartFilter = -1;   // the filter's index to start with; -1: the last chosen
};

// The answers to the question before unsaved changes would be lost.
enum class TSaveAnswer { Save, DontSave, Cancel };

class TPlatform {
 public:
  virtual ~TPlatform() = default;

  // Modal boxes, centred on the screen; CR LF in a text is a line break.
  // Warning: one OK button.
  virtual void ShowWarning(std::u16string_view text) = 0;
  // Confirmation: Yes and No, No the default. True only for Yes; closing the
  // box any other way gives false.
  virtual bool Confirm(std::u16string_view text) = 0;
  // The unsaved-changes question: 保存, 保存しない and キャンセル, 保存 the
  // default; closing the box any other way is Cancel.
  virtual TSaveAnswer AskToSave(std::u16string_view text) = 0;

  // File dialogs: the chosen full path as the file system holds it (bytes,
  // not necessarily UTF-8), or nothing when cancelled. The open dialog accepts
  // only existing files; the save dialog asks before an existing file is
  // overwritten and adds no extension of its own.
  virtual std::optional<std::string> OpenDialog(const TFileDialogOptions& options) = 0;
  virtual std::optional<std::string> SaveDialog(const TFileDialogOptions& options) = 0;

  // The screen-wide busy (hourglass) cursor.
  virtual void SetBusyCursor(bool busy) = 0;
  virtual bool IsBusyCursor() const = 0;

  // The main window.
  virtual void SetCaption(std::u16string_view caption) = 0;
  virtual TSize ScreenSize() const = 0;
  virtual void SetWindowSize(TSize size) = 0;
  virtual void CenterWindow() = 0;
  // Lets pending window events run (repaint, moving the window).
  virtual void ProcessPendingEvents() = 0;

  // Width in pixels that a grid cell needs to show `text` in full: the widest
  // of its lines in the grid's font (bold for the header row and column), plus
  // the grid's usual cell margins.
  virtual int TextWidth(std::u16string_view text, bool bold) const = 0;

  // Notifications for the grid view. The document (TForm1::Grid) is already
  // changed when they arrive, except where rows come and go.
  // Anything may have changed: counts, cells, column widths. While a file is
  // read, pending events run with the document half filled; reading a cell
  // outside the grid gives the empty text.
  virtual void GridChanged() = 0;
  // Cell texts (renumbering, sorting) or the mode picture of cell (0, 0)
  // changed; the counts did not.
  virtual void Repaint() = 0;
  // `count` rows come at, or go from, grid row `row`: the view announces
  // them, change() changes the document, and the view finishes.
  virtual void GridInsertRows(int row, int count, const std::function<void()>& change) = 0;
  virtual void GridRemoveRows(int row, int count, const std::function<void()>& change) = 0;
  // Row edits run between these two: repaint once at EndUpdate.
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  // The current cell or the selection (Grid.Col, Grid.RowIndex, Grid.Selection)
  // was changed by the program.
  virtual void SelectionChanged() = 0;
  virtual void ScrollIntoView(int col, int row) = 0;
  // Opens the in-place editor on the current cell.
  virtual void OpenEditor() = 0;
  // Ends an open in-place editor as Enter would, keeping its text (which
  // reaches TForm1::SetCellText), without moving the current cell; nothing
  // when no editor is open.
  virtual void CommitEditor() = 0;

  // Shows the About box modally; its texts are the constants of app/ui_texts.h.
  virtual void ShowAboutBox() = 0;

  // A small menu of commands at the panel: when the user picks items[k],
  // chosen(k) runs (later, from the event loop); nothing runs when the menu
  // is closed otherwise. A platform without menus shows none.
  virtual void ShowCommandMenu(int panel, const std::vector<std::u16string>& items,
                               std::function<void(int item)> chosen) {}
};

}  // namespace app
