#include "app/qt/main_window.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <deque>

#include "app/qt/about_box.h"
#include "app/qt/cell_editor.h"
#include "app/qt/command_status_bar_widget.h"
#include "app/qt/dialogs.h"
#include "app/qt/grid_view.h"
#include "app/qt/image_list.h"
#include "app/qt/qt_string.h"
#include "app/qt/search_bar_widget.h"
#include "app/qt/testing/qt_application.h"

namespace app {
namespace {

// Answers the window's boxes and dialogs from queues and records what was shown.
class TStubDialogs : public TDialogs {
 public:
  std::deque<bool> Answers;                  // questions; empty: No
  std::deque<std::optional<QString>> Files;  // file dialogs; empty: cancelled
  QStringList Warnings, Questions, Errors;
  std::vector<TFileDialogOptions> FileDialogs;
  std::vector<QDialog*> Executed;

  void Warning(QWidget*, const QString& text) override { Warnings << text; }
  bool Question(QWidget*, const QString& text) override {
    Questions << text;
    return Pop(Answers, false);
  }
  void Error(QWidget*, const QString& text) override { Errors << text; }
  std::optional<QString> OpenFile(QWidget*, const TFileDialogOptions& options) override {
    FileDialogs.push_back(options);
    return Pop(Files, std::optional<QString>());
  }
  std::optional<QString> SaveFile(QWidget* parent, const TFileDialogOptions& options) override {
    return OpenFile(parent, options);
  }
  void Execute(QDialog& dialog) override { Executed.push_back(&dialog); }

 private:
  template <typename T>
  static T Pop(std::deque<T>& queue, T otherwise) {
    if (queue.empty()) return otherwise;
    T value = queue.front();
    queue.pop_front();
    return value;
  }
};

QString Q(std::u16string_view text) {
  return ToQString(text);
}

class MainWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::EnsureQtApplication(); }

  void SetUp() override {
    window_ = std::make_unique<TMainWindow>(dialogs_);
    window_->show();
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  }

  TForm1& Form() { return window_->Form(); }
  core::Grid& Grid() { return window_->Form().Grid; }
  TGridView* View() { return window_->GridView(); }
  QString PanelText(int index) { return Q(Form().StatusBar.Panel(index).Text); }

  void Click(int panel) {
    TCommandStatusBarWidget* bar = window_->CommandBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->PanelRect(panel).center());
  }

  // Data rows of one or more tab-separated cells, put in as the program would
  // after reading a file.
  void Fill(const QStringList& rows, int cols) {
    Grid().SetColCount(cols + 1);
    Grid().SetRowCount(rows.size() + 1);
    Grid().Clear();
    for (int r = 0; r < rows.size(); ++r) {
      const QStringList cells = rows[r].split(u'\t');
      for (int c = 0; c < cells.size(); ++c) Grid().SetCell(c + 1, r + 1, ToU16(cells[c]));
    }
    Grid().RenumberHeaders();
    Grid().FGridModified = false;
    window_->GridChanged();
  }

  void SelectCell(int col, int row) {
    QTest::mouseClick(View()->viewport(), Qt::LeftButton, {},
                      View()->visualRect(View()->IndexOf(col, row)).center());
  }

  void ClickRowHeader(int row, Qt::KeyboardModifiers modifiers = {}) {
    QHeaderView* header = View()->verticalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, modifiers,
                      QPoint(header->width() / 2, header->sectionViewportPosition(row - 1) + 5));
  }

  TCellEditor* Editor() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (TCellEditor* editor : View()->findChildren<TCellEditor*>())
      if (editor->isVisible()) return editor;
    return nullptr;
  }

  // A key as the user types it: into the open editor, else into the grid.
  void Key(int key, Qt::KeyboardModifiers modifiers = {}) {
    QWidget* target = Editor() ? static_cast<QWidget*>(Editor()) : View();
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
  }
  void Type(const QString& text) {
    for (QChar c : text) {
      QWidget* target = Editor() ? static_cast<QWidget*>(Editor()) : View();
      QTest::keyClicks(target, QString(c));
    }
  }

  bool CornerShows(int image) {
    return View()->CornerPicture().toImage() ==
           TImageList::Image(image, window_->devicePixelRatio()).toImage();
  }

  TStubDialogs dialogs_;
  std::unique_ptr<TMainWindow> window_;
};

TEST_F(MainWindowTest, StartsCentredAtThreeQuartersOfTheScreenInViewMode) {
  const QRect screen = window_->screen()->geometry();
  EXPECT_EQ(window_->size(), QSize(screen.width() * 3 / 4, screen.height() * 3 / 4));
  // Centred before it was shown, when the window had no frame yet.
  EXPECT_LE((window_->frameGeometry().center() - screen.center()).manhattanLength(), 8);
  EXPECT_EQ(window_->windowTitle(), "no file - varnel");
  EXPECT_FALSE(Form().IsEditMode());
  EXPECT_TRUE(CornerShows(ImageViewMode));
  EXPECT_FALSE(window_->SearchBarWidget()->isVisible());
  // The first activation numbered the headers.
  EXPECT_EQ(View()->Model()->headerData(99, Qt::Vertical, Qt::DisplayRole).toString(), "100");
  EXPECT_EQ(View()->Model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "1");
}

TEST_F(MainWindowTest, PanelClicksRunTheirCommands) {
  Click(PanelDelimiter);
  EXPECT_EQ(PanelText(PanelDelimiter), ",");
  Click(PanelEncoding);
  EXPECT_EQ(PanelText(PanelEncoding), "UTF8");
  Click(PanelCountOrder);
  EXPECT_EQ(PanelText(PanelCountOrder), "少順");
  EXPECT_EQ(PanelText(PanelSortWords), "<img src=\"idx:5\"> 語数");
  Click(PanelTextOrder);
  EXPECT_EQ(PanelText(PanelTextOrder), "降順");
  EXPECT_EQ(PanelText(PanelSortText), "<img src=\"idx:6\"> 文字");

  Click(PanelEditMode);
  EXPECT_TRUE(Form().IsEditMode());
  EXPECT_TRUE(CornerShows(ImageEditMode));
  EXPECT_EQ(Form().StatusBar.Panel(PanelEditMode).Width, 0);
  EXPECT_EQ(Form().StatusBar.Panel(PanelViewMode).Width, 70);
  Click(PanelViewMode);
  EXPECT_FALSE(Form().IsEditMode());
  EXPECT_TRUE(CornerShows(ImageViewMode));

  Click(PanelSearch);
  EXPECT_TRUE(window_->SearchBarWidget()->isVisible());
  Click(PanelSearch);
  EXPECT_FALSE(window_->SearchBarWidget()->isVisible());

  Click(PanelSave);  // nothing to save
  EXPECT_EQ(dialogs_.Warnings, QStringList{"出力するデータがありません"});
  Click(PanelOpen);  // cancelled
  ASSERT_EQ(dialogs_.FileDialogs.size(), 1u);
  EXPECT_EQ(Q(dialogs_.FileDialogs[0].Title), "ファイルを開く");

  for (int panel : {PanelSeparator1, PanelSeparator2, PanelSeparator3, PanelInfo}) Click(panel);
  EXPECT_EQ(PanelText(PanelDelimiter), ",");
  EXPECT_EQ(dialogs_.Warnings.size(), 1);
  EXPECT_TRUE(dialogs_.Errors.isEmpty());
}

TEST_F(MainWindowTest, SortPanelsReorderTheRowsOnScreen) {
  Fill({"ccc", "a b c", "bb"}, 1);
  Click(PanelSortWords);  // more words first
  EXPECT_EQ(View()->Model()->data(View()->IndexOf(1, 1), Qt::DisplayRole).toString(), "a b c");
  Click(PanelSortText);  // ascending text
  EXPECT_EQ(View()->Model()->data(View()->IndexOf(1, 1), Qt::DisplayRole).toString(), "a b c");
  EXPECT_EQ(View()->Model()->data(View()->IndexOf(1, 3), Qt::DisplayRole).toString(), "ccc");
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MainWindowTest, AboutPanelOpensTheBoxWithItsTexts) {
  Click(PanelAbout);
  ASSERT_EQ(dialogs_.Executed.size(), 1u);
  EXPECT_EQ(dialogs_.Executed[0], window_->AboutBox());
  EXPECT_EQ(window_->AboutBox()->ProductName()->text(), "Varnel");
  EXPECT_EQ(window_->AboutBox()->Version()->text(), "Version 1.1 XLS対応");
}

TEST_F(MainWindowTest, OpensAndSavesThroughTheDialogs) {
  QTemporaryDir dir;
  const QString input = dir.filePath("語.txt"), output = dir.filePath("out.txt");
  QFile file(input);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(
      "\xEF\xBB\xBF"
      "東京タワー\tとうきょう\nりんご\tringo\n");
  file.close();

  dialogs_.Files.push_back(input);
  Click(PanelOpen);
  ASSERT_TRUE(dialogs_.Errors.isEmpty()) << dialogs_.Errors.join("; ").toStdString();
  EXPECT_EQ(window_->windowTitle(), input + " - varnel");
  EXPECT_EQ(View()->Model()->rowCount(), 2);
  EXPECT_EQ(View()->Model()->columnCount(), 2);
  EXPECT_EQ(View()->Model()->data(View()->IndexOf(1, 1), Qt::DisplayRole).toString(), "東京タワー");
  // The column is as wide as its widest text needs.
  const QFontMetrics metrics(View()->font());
  EXPECT_GE(View()->horizontalHeader()->sectionSize(0), metrics.horizontalAdvance("東京タワー"));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  Click(PanelEncoding);  // UTF-8
  dialogs_.Files.push_back(output);
  Click(PanelSave);
  ASSERT_TRUE(dialogs_.Errors.isEmpty()) << dialogs_.Errors.join("; ").toStdString();
  ASSERT_EQ(dialogs_.FileDialogs.size(), 2u);
  EXPECT_EQ(Q(dialogs_.FileDialogs[1].Title), "ファイルへ保存する");
  EXPECT_EQ(window_->windowTitle(), output + " - varnel");
  QFile saved(output);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QString::fromUtf8(saved.readAll()).contains("東京タワー\tとうきょう"));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MainWindowTest, AFailedOpenShowsTheErrorBoxAndTheWindowGoesOn) {
  QTemporaryDir dir;
  const QString input = dir.filePath("bom_only.csv");
  QFile file(input);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("\xEF\xBB\xBF");  // not empty, but without a single line
  file.close();

  dialogs_.Files.push_back(input);
  Click(PanelOpen);
  ASSERT_EQ(dialogs_.Errors.size(), 1);
  EXPECT_FALSE(dialogs_.Errors[0].isEmpty());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(Form().StatusBar.Panel(PanelInfo).Style, TPanelStyle::Html);
  EXPECT_EQ(window_->windowTitle(), "no file - varnel");
  // The next command runs as usual.
  Click(PanelDelimiter);
  EXPECT_EQ(PanelText(PanelDelimiter), ",");
}

TEST_F(MainWindowTest, ClosingWithUnsavedChangesAsksFirst) {
  Grid().FGridModified = true;
  dialogs_.Answers = {false, true};
  EXPECT_FALSE(window_->close());
  EXPECT_TRUE(window_->isVisible());
  EXPECT_TRUE(window_->close());
  EXPECT_EQ(dialogs_.Questions,
            QStringList(2, QStringLiteral("変更データが保存されていませんが\n終了しますか？")
                               .replace("\n", "\r\n")));
}

TEST_F(MainWindowTest, CellInformationFollowsTheCurrentCellInViewMode) {
  Fill({"abc def", "東京タワー", ""}, 1);
  SelectCell(1, 1);
  EXPECT_EQ(PanelText(PanelInfo), "文字数:7(14) 語数:2");
  Key(Qt::Key_Down);
  EXPECT_EQ(PanelText(PanelInfo), "文字数:5(10) 語数:1");
  Key(Qt::Key_Down);
  EXPECT_EQ(PanelText(PanelInfo), "文字数:0(0) 語数:0");
  Click(PanelEditMode);
  SelectCell(1, 1);
  EXPECT_EQ(PanelText(PanelInfo), "");
}

class MainWindowEditTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    Fill({"old\tb1", "a2\tb2", "a3\tb3"}, 2);
    Click(PanelEditMode);
    SelectCell(1, 1);
  }
};

TEST_F(MainWindowEditTest, KeysThatEndAnEdit) {
  struct TCase {
    const char* Name;
    int Key;
    std::u16string Text;
    bool Modified;
    int Col, Row;
  };
  const TCase cases[] = {
      {"Enter keeps the text and advances", Qt::Key_Return, u"xy", true, 2, 1},
      {"Tab keeps the text and advances", Qt::Key_Tab, u"xy", true, 2, 1},
      {"Down keeps the text and moves down", Qt::Key_Down, u"xy", true, 1, 2},
      {"Escape restores the former text", Qt::Key_Escape, u"old", false, 1, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Grid().SetCell(1, 1, u"old");
    Grid().FGridModified = false;
    window_->GridChanged();
    SelectCell(1, 1);
    Type("x");  // a character key opens the editor and replaces the text
    ASSERT_NE(Editor(), nullptr);
    Type("y");
    Key(c.Key);
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(Grid().CellString(1, 1), c.Text);
    EXPECT_EQ(Grid().FGridModified, c.Modified);
    EXPECT_EQ(Grid().Col, c.Col);
    EXPECT_EQ(Grid().RowIndex, c.Row);
    EXPECT_EQ(View()->currentIndex(), View()->IndexOf(c.Col, c.Row));
  }
}

TEST_F(MainWindowEditTest, CtrlEnterStartsANewLineAndF2KeepsTheText) {
  Key(Qt::Key_F2);
  ASSERT_NE(Editor(), nullptr);
  Type("!");
  Key(Qt::Key_Return, Qt::ControlModifier);
  Type("2");
  // The editor grows to show both lines from the first.
  EXPECT_GT(Editor()->height(), View()->rowHeight(0));
  EXPECT_EQ(Editor()->verticalScrollBar()->value(), 0);
  Key(Qt::Key_Return);
  EXPECT_EQ(Grid().CellString(1, 1), u"old!\n2");
  const QString shown = View()->Model()->data(View()->IndexOf(1, 1), Qt::DisplayRole).toString();
  EXPECT_EQ(TGridDelegate::DisplayText(shown).count(u'\n'), 1);
}

TEST_F(MainWindowEditTest, AdvancingPastTheLastRowAppendsANumberedRow) {
  SelectCell(2, 3);
  Type("q");
  Key(Qt::Key_Return);
  ASSERT_EQ(Grid().RowCount(), 5);
  EXPECT_EQ(Grid().CellString(0, 4), u"4");
  EXPECT_EQ(View()->Model()->rowCount(), 4);
  EXPECT_EQ(View()->currentIndex(), View()->IndexOf(1, 4));

  // The down arrow ending an edit on the last row appends one too.
  Type("w");
  Key(Qt::Key_Down);
  EXPECT_EQ(Grid().CellString(1, 4), u"w");
  ASSERT_EQ(Grid().RowCount(), 6);
  EXPECT_EQ(Grid().CellString(0, 5), u"5");
  EXPECT_EQ(View()->currentIndex(), View()->IndexOf(1, 5));

  // So does the down arrow on the last row without an editor, leaving the
  // modified flag alone.
  Grid().FGridModified = false;
  Key(Qt::Key_Down);
  EXPECT_EQ(Grid().RowCount(), 7);
  EXPECT_EQ(View()->currentIndex(), View()->IndexOf(1, 6));
  EXPECT_FALSE(Grid().FGridModified);
}

TEST_F(MainWindowEditTest, InsertAndDeleteWorkOnWholeRows) {
  ClickRowHeader(2);
  Key(Qt::Key_Insert);
  ASSERT_EQ(Grid().RowCount(), 5);
  EXPECT_EQ(Grid().CellString(1, 2), u"");
  EXPECT_EQ(Grid().CellString(1, 3), u"a2");
  EXPECT_EQ(View()->Model()->headerData(3, Qt::Vertical, Qt::DisplayRole).toString(), "4");
  EXPECT_TRUE(View()->selectionModel()->isRowSelected(1, {}));
  EXPECT_TRUE(Grid().FGridModified);

  ClickRowHeader(3);
  ClickRowHeader(4, Qt::ShiftModifier);
  Key(Qt::Key_Delete);
  ASSERT_EQ(Grid().RowCount(), 3);
  EXPECT_EQ(View()->Model()->rowCount(), 2);
  EXPECT_EQ(Grid().CellString(1, 2), u"");
  EXPECT_EQ(View()->Model()->data(View()->IndexOf(1, 1), Qt::DisplayRole).toString(), "old");

  // A single cell is no whole row while the grid has two data columns.
  SelectCell(1, 1);
  Key(Qt::Key_Delete);
  EXPECT_EQ(Grid().RowCount(), 3);
}

TEST_F(MainWindowEditTest, ViewModeTakesNoTyping) {
  Click(PanelViewMode);
  SelectCell(1, 1);
  Type("z");
  Key(Qt::Key_F2);
  EXPECT_EQ(Editor(), nullptr);
  ClickRowHeader(1);
  Key(Qt::Key_Insert);
  EXPECT_EQ(Grid().RowCount(), 4);
  EXPECT_EQ(Grid().CellString(1, 1), u"old");
}

TEST_F(MainWindowEditTest, MovingAColumnKeepsTheHeaderNumbered) {
  View()->horizontalHeader()->moveSection(1, 0);  // drag column 2 before column 1
  EXPECT_EQ(Grid().CellString(1, 1), u"b1");
  EXPECT_EQ(Grid().CellString(2, 1), u"old");
  EXPECT_EQ(View()->Model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "1");
  EXPECT_EQ(View()->Model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "2");
  EXPECT_FALSE(Grid().FGridModified);
}

TEST_F(MainWindowTest, SearchBarFindsInTheCurrentColumn) {
  Fill({"Apple\tapple", "pineapple\tx", "grape\ty"}, 2);
  SelectCell(1, 3);
  Click(PanelSearch);
  TSearchBarWidget* bar = window_->SearchBarWidget();
  ASSERT_TRUE(bar->isVisible());
  QTest::keyClicks(bar->Box(), "APP");
  EXPECT_EQ(View()->currentIndex(), View()->IndexOf(1, 1));
  EXPECT_EQ(PanelText(PanelInfo), "文字数:5(10) 語数:1");
  QTest::mouseClick(bar->NextButton(), Qt::LeftButton);
  EXPECT_EQ(View()->currentIndex(), View()->IndexOf(1, 2));
  QTest::mouseClick(bar->PreviousButton(), Qt::LeftButton);
  EXPECT_EQ(View()->currentIndex(), View()->IndexOf(1, 1));
  QTest::mouseClick(bar->CloseButton(), Qt::LeftButton);
  EXPECT_FALSE(bar->isVisible());
  EXPECT_EQ(Form().SearchBar.Text, u"APP");
}

}  // namespace
}  // namespace app
