#include "app/qt/application.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>
#include <exception>

#include "app/qt/dialogs.h"
#include "app/qt/qt_string.h"
#include "app/ui_texts.h"

namespace app {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(ToQString(AppName));
  InstallJapaneseTranslations(*this);
}

QTranslator* InstallJapaneseTranslations(QCoreApplication& application) {
  auto* translator = new QTranslator(&application);
  if (!translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                        QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      !application.installTranslator(translator)) {
    delete translator;
    return nullptr;
  }
  return translator;
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    QMessageBox box(QMessageBox::Critical, applicationName(), QString::fromUtf8(error.what()),
                    QMessageBox::Ok, activeWindow());
    NameButtons(box);
    box.exec();
  }
  return false;
}

}  // namespace app
