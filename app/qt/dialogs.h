// The window's modal boxes and file dialogs behind one interface, so that
// tests can answer them without a person at the screen.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "app/platform.h"

class QDialog;
class QFileDialog;
class QMessageBox;
class QWidget;

namespace app {

class TDialogs {
 public:
  virtual ~TDialogs() = default;

  // A warning with one OK button.
  virtual void Warning(QWidget* parent, const QString& text) = 0;
  // A question with Yes and No, No the default; true only for Yes.
  virtual bool Question(QWidget* parent, const QString& text) = 0;
  // The unsaved-changes question: 保存, 保存しない, キャンセル (TPlatform::AskToSave).
  virtual TSaveAnswer AskToSave(QWidget* parent, const QString& text) = 0;
  // The error box: an error's message with one OK button, and `details`
  // (when not empty) behind the box's details button.
  virtual void Error(QWidget* parent, const QString& text, const QString& details) = 0;
  // The chosen file, or nothing when cancelled.
  virtual std::optional<QString> OpenFile(QWidget* parent, const TFileDialogOptions& options) = 0;
  virtual std::optional<QString> SaveFile(QWidget* parent, const TFileDialogOptions& options) = 0;
  // Shows a dialog modally and returns when it closes.
  virtual void Execute(QDialog& dialog) = 0;
};

// Gives the OK, Yes and No buttons of a message box their Japanese names.
void NameButtons(QMessageBox& box);

// The real boxes and dialogs. Each file dialog proposes the name and the
// filter last chosen in it during this run, or the ones the program gives.
class TQtDialogs : public TDialogs {
 public:
  void Warning(QWidget* parent, const QString& text) override;
  bool Question(QWidget* parent, const QString& text) override;
  TSaveAnswer AskToSave(QWidget* parent, const QString& text) override;
  void Error(QWidget* parent, const QString& text, const QString& details) override;
  std::optional<QString> OpenFile(QWidget* parent, const TFileDialogOptions& options) override;
  std::optional<QString> SaveFile(QWidget* parent, const TFileDialogOptions& options) override;
  void Execute(QDialog& dialog) override;

  // A filter of the form "description|patterns|description|patterns" as Qt's
  // name filters: the descriptions stay as they are shown, the patterns
  // ("*.CSV;*.TXT") match names in any letter case, and "*.*" matches every
  // name, also one without a dot.
  static QStringList NameFilters(const QString& filter);
  // The extension a saved name without one gets under each filter of the
  // same form: the first pattern's, in small letters ("*.CSV;*.TXT" gives
  // "csv"), none for "*.*".
  static QStringList DefaultSuffixes(const QString& filter);
  // Makes a save dialog add the chosen filter's extension to a name typed
  // without one, before it asks whether to replace an existing file.
  static void AddSuffixOfChosenFilter(QFileDialog& dialog, const QStringList& nameFilters,
                                      const QStringList& suffixes);

 private:
  struct TMemory {
    QString Name;
    int Filter = 0;
  };
  std::optional<QString> RunFileDialog(QWidget* parent, const TFileDialogOptions& options,
                                       bool save, TMemory& memory);

  TMemory open_, save_;
};

}  // namespace app
