// varnel-batch's platform: no window. The "dialogs" answer with the names from
// the command line, warnings are collected for standard error, and
// confirmations are answered with ConfirmAnswer.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/platform.h"

namespace cli {

class TBatchPlatform : public app::TPlatform {
 public:
  // The answers of the next open or save dialog, file names as bytes;
  // nothing cancels.
  std::optional<std::string> OpenName, SaveName;
  // Texts of the warnings and confirmations shown, in order; of a
  // confirmation answered Yes only its first line, the facts it asked about.
  std::vector<std::u16string> Messages;
  bool ConfirmAnswer = false;

  void ShowWarning(std::u16string_view text) override { Messages.emplace_back(text); }
  bool Confirm(std::u16string_view text) override {
    Messages.emplace_back(ConfirmAnswer ? text.substr(0, text.find(u"\r\n")) : text);
    return ConfirmAnswer;
  }
  // A batch opens one file into an empty grid and never closes a window:
  // there are no changes to lose, and nothing is given up unasked.
  app::TSaveAnswer AskToSave(std::u16string_view text) override {
    Messages.emplace_back(text);
    return app::TSaveAnswer::Cancel;
  }
  std::optional<std::string> OpenDialog(const app::TFileDialogOptions&) override {
    return OpenName;
  }
  std::optional<std::string> SaveDialog(const app::TFileDialogOptions&) override {
    return SaveName;
  }
  void SetBusyCursor(bool busy) override { busy_ = busy; }
  bool IsBusyCursor() const override { return busy_; }
  void SetCaption(std::u16string_view) override {}
  app::TSize ScreenSize() const override { return {1366, 768}; }
  void SetWindowSize(app::TSize) override {}
  void CenterWindow() override {}
  void ProcessPendingEvents() override {}
  // Column widths are not part of the output; a fixed-pitch estimate will do.
  int TextWidth(std::u16string_view text, bool) const override {
    return static_cast<int>(text.size()) * 7 + 4;
  }
  void GridChanged() override {}
  void Repaint() override {}
  void GridInsertRows(int, int, const std::function<void()>& change) override { change(); }
  void GridRemoveRows(int, int, const std::function<void()>& change) override { change(); }
  void BeginUpdate() override {}
  void EndUpdate() override {}
  void SelectionChanged() override {}
  void ScrollIntoView(int, int) override {}
  void OpenEditor() override {}
  void CommitEditor() override {}
  void ShowAboutBox() override {}

 private:
  bool busy_ = false;
};

}  // namespace cli
