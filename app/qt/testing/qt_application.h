// The one QApplication of a widget test binary, made on first use so that
// listing the tests needs no display.
#pragma once

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

namespace app::testing {

inline void EnsureQtApplication() {
  if (QApplication::instance()) return;
  static int argc = 1;
  static char name[] = "varnel_widget_tests";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Kept for the whole run: Qt objects must not outlive their application.
  static QApplication* application = new QApplication(argc, argv);
  (void)application;
  // What the window keeps between runs goes to a folder of this run only.
  static QTemporaryDir settings;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
}

}  // namespace app::testing
