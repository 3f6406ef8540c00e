// The Qt application. The window runs every user action through its own
// error guard (TMainWindow::Run); an exception that still escapes an event
// handler ends here, is shown in the error box, and the program goes on.
#pragma once

#include <QApplication>

namespace app {

class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace app
