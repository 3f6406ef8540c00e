// Varnel: sorts lists of Japanese words by word count, character count and text.
#include "app/qt/application.h"
#include "app/qt/dialogs.h"
#include "app/qt/main_window.h"

int main(int argc, char** argv) {
  app::TApplication application(argc, argv);
  app::TQtDialogs dialogs;
  app::TMainWindow window(dialogs);
  window.show();
  window.activateWindow();
  return application.exec();
}
