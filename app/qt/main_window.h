// The main window: the grid, the search bar and the command bar around
// TForm1, and the Qt side of the platform services TForm1 speaks through.
// Every user action reaches TForm1 through Run, which shows an error that the
// action raises in the error box and lets the program go on. The keys of the
// commands work anywhere in the window; a file dropped on it is opened; its
// size and place are kept for the next run (and nothing else is).
#pragma once

#include <QMainWindow>
#include <functional>
#include <optional>
#include <string>

#include "app/form1.h"
#include "app/platform.h"

namespace app {

class TAboutBox;
class TCommandStatusBarWidget;
class TDialogs;
class TGridView;
class TSearchBarWidget;

class TMainWindow : public QMainWindow, public TPlatform {
  Q_OBJECT

 public:
  // `dialogs` answers the boxes and file dialogs and must outlive the window.
  explicit TMainWindow(TDialogs& dialogs, QWidget* parent = nullptr);
  ~TMainWindow() override;

  TForm1& Form() { return form_; }
  TGridView* GridView() const { return grid_; }
  TCommandStatusBarWidget* CommandBar() const { return commandBar_; }
  TSearchBarWidget* SearchBarWidget() const { return searchBar_; }
  TAboutBox* AboutBox() const { return aboutBox_; }

  // Runs a user action; an exception it raises is shown in the error box.
  void Run(const std::function<void()>& action);
  // Opens a file given by name (the command line's, a dropped one) as the
  // open command would open the file chosen in its dialog.
  void OpenGivenFile(const std::string& name);
  // The file `varnel FILE` names: the first argument after the program's
  // name, once Qt took its own options out; nothing without one.
  static std::optional<std::string> FileArgument(int argc, char** argv);

  // TPlatform
  void ShowWarning(std::u16string_view text) override;
  bool Confirm(std::u16string_view text) override;
  TSaveAnswer AskToSave(std::u16string_view text) override;
  std::optional<std::string> OpenDialog(const TFileDialogOptions& options) override;
  std::optional<std::string> SaveDialog(const TFileDialogOptions& options) override;
  void SetBusyCursor(bool busy) override;
  bool IsBusyCursor() const override;
  void SetCaption(std::u16string_view caption) override;
  TSize ScreenSize() const override;
  void SetWindowSize(TSize size) override;
  void CenterWindow() override;
  void ProcessPendingEvents() override;
  int TextWidth(std::u16string_view text, bool bold) const override;
  void GridChanged() override;
  void Repaint() override;
  void GridInsertRows(int row, int count, const std::function<void()>& change) override;
  void GridRemoveRows(int row, int count, const std::function<void()>& change) override;
  void BeginUpdate() override;
  void EndUpdate() override;
  void SelectionChanged() override;
  void ScrollIntoView(int col, int row) override;
  void OpenEditor() override;
  void CommitEditor() override;
  void ShowAboutBox() override;
  void ShowCommandMenu(int panel, const std::vector<std::u16string>& items,
                       std::function<void(int item)> chosen) override;

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void ShowModePicture();
  void RestoreSettings();
  void SaveSettings();
  // The context menu of the cells and the row headers.
  void ShowCellMenu(QPoint globalPos);
  void AddShortcut(const QKeySequence& keys, const std::function<void()>& action);

  TDialogs& dialogs_;
  TForm1 form_;
  TGridView* grid_;
  TSearchBarWidget* searchBar_;
  TCommandStatusBarWidget* commandBar_;
  TAboutBox* aboutBox_;
  int busy_ = 0;  // nesting depth of the busy cursor
};

}  // namespace app
