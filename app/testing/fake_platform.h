// A scripted TPlatform for tests: answers come from queues filled by the test,
// and every box, dialog and notification is recorded.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/platform.h"

namespace app::testing {

enum class TBox { Warning, Confirm, AskToSave };

struct TBoxShown {
  TBox Kind;
  std::u16string Text;
  bool operator==(const TBoxShown&) const = default;
};

class TFakePlatform : public TPlatform {
 public:
  // Scripted answers; an empty queue answers No and cancels dialogs.
  std::deque<bool> ConfirmAnswers;
  std::deque<TSaveAnswer> SaveAnswers;  // an empty queue answers Cancel
  std::deque<std::optional<std::string>> DialogAnswers;  // file names as bytes
  TSize Screen{1366, 768};
  int CharWidth = 7, CellMargin = 4;  // TextWidth: units × CharWidth (+1 bold) + CellMargin

  // What happened.
  std::vector<TBoxShown> Boxes;
  std::vector<TFileDialogOptions> OpenDialogs, SaveDialogs;
  std::vector<bool> BusyHistory;  // every SetBusyCursor call
  bool Busy = false;
  std::u16string Caption;
  TSize WindowSize;
  bool Centred = false;
  int PendingEventRuns = 0, GridChanges = 0, Repaints = 0, UpdateDepth = 0, Updates = 0;
  int SelectionChanges = 0, EditorsOpened = 0, AboutBoxes = 0;
  std::vector<std::pair<int, int>> Inserted, Removed, Scrolled;
  // Runs inside ProcessPendingEvents, for tests of what the user may do meanwhile.
  std::function<void()> OnPendingEvents;
  // An open in-place editor: runs once, at the next CommitEditor.
  std::function<void()> OnCommitEditor;
  int EditorCommits = 0;

  void ShowWarning(std::u16string_view text) override {
    Boxes.push_back({TBox::Warning, std::u16string(text)});
  }
  bool Confirm(std::u16string_view text) override {
    Boxes.push_back({TBox::Confirm, std::u16string(text)});
    return Pop(ConfirmAnswers).value_or(false);
  }
  TSaveAnswer AskToSave(std::u16string_view text) override {
    Boxes.push_back({TBox::AskToSave, std::u16string(text)});
    return Pop(SaveAnswers).value_or(TSaveAnswer::Cancel);
  }
  std::optional<std::string> OpenDialog(const TFileDialogOptions& options) override {
    OpenDialogs.push_back(options);
    return Pop(DialogAnswers).value_or(std::nullopt);
  }
  std::optional<std::string> SaveDialog(const TFileDialogOptions& options) override {
    SaveDialogs.push_back(options);
    return Pop(DialogAnswers).value_or(std::nullopt);
  }
  void SetBusyCursor(bool busy) override {
    Busy = busy;
    BusyHistory.push_back(busy);
  }
  bool IsBusyCursor() const override { return Busy; }
  void SetCaption(std::u16string_view caption) override { Caption = caption; }
  TSize ScreenSize() const override { return Screen; }
  void SetWindowSize(TSize size) override { WindowSize = size; }
  void CenterWindow() override { Centred = true; }
  void ProcessPendingEvents() override {
    ++PendingEventRuns;
    if (OnPendingEvents) OnPendingEvents();
  }
  int TextWidth(std::u16string_view text, bool bold) const override {
    return static_cast<int>(text.size()) * (CharWidth + (bold ? 1 : 0)) + CellMargin;
  }
  void GridChanged() override { ++GridChanges; }
  void Repaint() override { ++Repaints; }
  void GridInsertRows(int row, int count, const std::function<void()>& change) override {
    change();
    Inserted.emplace_back(row, count);
  }
  void GridRemoveRows(int row, int count, const std::function<void()>& change) override {
    change();
    Removed.emplace_back(row, count);
  }
  void BeginUpdate() override { ++UpdateDepth; }
  void EndUpdate() override {
    --UpdateDepth;
    ++Updates;
  }
  void SelectionChanged() override { ++SelectionChanges; }
  void ScrollIntoView(int col, int row) override { Scrolled.emplace_back(col, row); }
  void OpenEditor() override { ++EditorsOpened; }
  void CommitEditor() override {
    ++EditorCommits;
    if (OnCommitEditor) std::exchange(OnCommitEditor, nullptr)();
  }
  void ShowAboutBox() override { ++AboutBoxes; }
  // The last command menu shown: its panel and items; ChooseMenuItem picks one.
  int MenuPanel = -1;
  std::vector<std::u16string> MenuItems;
  std::function<void(int)> MenuChosen;
  void ShowCommandMenu(int panel, const std::vector<std::u16string>& items,
                       std::function<void(int item)> chosen) override {
    MenuPanel = panel;
    MenuItems = items;
    MenuChosen = std::move(chosen);
  }
  void ChooseMenuItem(int item) { std::exchange(MenuChosen, nullptr)(item); }

 private:
  template <typename T>
  static std::optional<T> Pop(std::deque<T>& queue) {
    if (queue.empty()) return std::nullopt;
    T value = std::move(queue.front());
    queue.pop_front();
    return value;
  }
};

}  // namespace app::testing
