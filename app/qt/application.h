// The Qt application. The window runs every user action through its own
// error guard (TMainWindow::Run); an exception that still escapes an event
// handler ends here, is shown in the error box, and the program goes on.
#pragma once

#include <QApplication>

class QTranslator;

namespace app {

class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;
};

// The program speaks Japanese whatever the system's language: Qt's own texts
// (file dialogs, their questions, standard buttons) come from Qt's Japanese
// translations. Returns the installed translator (owned by the application),
// or nothing when the translations are missing.
QTranslator* InstallJapaneseTranslations(QCoreApplication& application);

}  // namespace app
