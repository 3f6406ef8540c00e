// The window with a million rows: the open command reading a file of a
// million short phrases into the grid view, then the word-count sort, each
// timed from the panel click until the window has handled its pending events
// (painting included). Run under a display server (scripts/run-bench uses
// xvfb-run); without one it falls back to the offscreen platform.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "app/command_status_bar.h"
#include "app/qt/dialogs.h"
#include "app/qt/main_window.h"
#include "bench/bench_support.h"

namespace {

// Answers every file dialog with the phrase file, every question with Yes and
// gives up unsaved changes.
class TFileDialogs : public app::TDialogs {
 public:
  QString File;
  void Warning(QWidget*, const QString&) override {}
  bool Question(QWidget*, const QString&) override { return true; }
  app::TSaveAnswer AskToSave(QWidget*, const QString&) override {
    return app::TSaveAnswer::DontSave;
  }
  void Error(QWidget*, const QString&, const QString&) override {}
  std::optional<QString> OpenFile(QWidget*, const app::TFileDialogOptions&) override {
    return File;
  }
  std::optional<QString> SaveFile(QWidget*, const app::TFileDialogOptions&) override {
    return File;
  }
  void Execute(QDialog&) override {}
};

std::string PhraseFile() {
  const std::string file = (bench::WorkFolder() / "window-phrases.txt").string();
  const char* const words[] = {"東京", "桜",    "春の風", "会議", "日本語", "ｶﾀｶﾅ", "apple",
                               "fox",  "Tokyo", "list",   "電車", "週末",   "cat",  "sort"};
  std::mt19937 random(15);
  std::string text = "\xEF\xBB\xBF";
  for (int r = 0; r < 1'000'000; ++r) {
    for (int n = 1 + random() % 3, k = 0; k < n; ++k) {
      if (k) text += ' ';
      text += words[random() % std::size(words)];
    }
    text += '\n';
  }
  std::ofstream(file, std::ios::binary) << text;
  return file;
}

void OpenAndSort(benchmark::State& state) {
  TFileDialogs dialogs;
  dialogs.File = QString::fromStdString(PhraseFile());
  for (auto _ : state) {
    auto window = std::make_unique<app::TMainWindow>(dialogs);
    window->show();
    QApplication::processEvents();
    auto timed = [&](int panel) {
      const auto start = std::chrono::steady_clock::now();
      window->Run([&] { window->Form().StatusBarPanelClick(panel); });
      QApplication::processEvents();
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    const double open = timed(app::PanelOpen), sort = timed(app::PanelSortWords);
    state.SetIterationTime(open + sort);
    state.counters["open_s"] = open;
    state.counters["word_sort_s"] = sort;
    state.counters["rows"] = window->Form().Grid.RowCount() - 1;
  }
}

}  // namespace

BENCHMARK(OpenAndSort)
    ->Name("window_1M_phrases/open_then_word_sort")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  return bench::Main(argc, argv);
}
