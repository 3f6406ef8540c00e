/*
 * Names the application and catches any std::exception escaping an event delivery, showing its
 * message in a critical box titled with that name; such an event returns false.
 */
#include "app/qt/application.h"

#include <QMessageBox>
#include <exception>

#include "app/qt/qt_string.h"
#include "app/ui_texts.h"

namespace app {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(ToQString(AppName));
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    QMessageBox::critical(activeWindow(), applicationName(), QString::fromUtf8(error.what()));
  }
  return false;
}

}  // namespace app
