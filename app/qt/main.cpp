// Varnel: sorts lists of Japanese words by word count, character count and text.
#include "app/qt/application.h"
#include "app/qt/dialogs.h"
#include "app/qt/main_window.h"
#include "core/large_allocator.h"

int main(int argc, char** argv) {
  core::FitHeapToLimits();
  app::TApplication application(argc, argv);
  app::TQtDialogs dialogs;
  app::TMainWindow window(dialogs);
  window.show();
  window.activateWindow();
  // `varnel FILE`: Qt has taken its own options out of argv by now.
  if (std::optional<std::string> file = app::TMainWindow::FileArgument(argc, argv))
    window.OpenGivenFile(*file);
  return application.exec();
}
