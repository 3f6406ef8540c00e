/*
 * Drives a real, shown TMainWindow with simulated clicks and key presses, and checks the form's
 * grid, the view's model and the panels' texts. A stub TDialogs answers every box and file dialog
 * from queues and records what was shown, so no modal dialog blocks a test. Each test clears the
 * stored settings before the window is built, so kept toggles and geometry never carry over
 * between tests. The edit-mode fixture starts from a three-row, two-column grid in edit mode with
 * the first data cell current.
 */
#include "app/qt/main_window.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QMimeData>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <deque>
#include <filesystem>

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
  // Each queue is used front first, one answer per question. When a queue is empty it gives the
  // default named beside it, so a test queues only the answers it expects to need.
  std::deque<bool> Answers;                  // questions; empty: No
  std::deque<TSaveAnswer> SaveAnswers;       // unsaved-changes questions; empty: Cancel
  std::deque<std::optional<QString>> Files;  // file dialogs; empty: cancelled
  // Every text shown is appended, so a test can check both what was said and how many times.
  QStringList Warnings, Questions, Errors, ErrorDetails;
  std::vector<TFileDialogOptions> FileDialogs;
  std::vector<QDialog*> Executed;

  void Warning(QWidget*, const QString& text) override { Warnings << text; }
  bool Question(QWidget*, const QString& text) override {
    Questions << text;
    return Pop(Answers, false);
  }
  TSaveAnswer AskToSave(QWidget*, const QString& text) override {
    Questions << text;
    return Pop(SaveAnswers, TSaveAnswer::Cancel);
  }
  void Error(QWidget*, const QString& text, const QString& details) override {
    Errors << text;
    ErrorDetails << details;
  }
  std::optional<QString> OpenFile(QWidget*, const TFileDialogOptions& options) override {
    FileDialogs.push_back(options);
    return Pop(Files, std::optional<QString>());
  }
  // Save dialogs share the open queue and record, so FileDialogs lists both kinds in the order
  // they appeared.
  std::optional<QString> SaveFile(QWidget* parent, const TFileDialogOptions& options) override {
    return OpenFile(parent, options);
  }
  // The dialog is recorded but not run, so the About box never blocks a test.
  void Execute(QDialog& dialog) override { Executed.push_back(&dialog); }

 private:
  template <typename T>
  static T Pop(std::deque<T>& queue, T otherwise) {
    // otherwise is returned when nothing is queued; a queued value is copied out, then removed.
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
    // Cleared before the window is built, because the constructor reads the kept geometry and
    // toggles.
    Settings().clear();
    window_ = std::make_unique<TMainWindow>(dialogs_);
    window_->show();
    window_->activateWindow();
    // Waiting for activation lets the window's first FormActivate run before the test body.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  }

  // Must name the same store the window uses, so clearing it resets what the constructor restores.
  static QSettings Settings() { return QSettings(QSettings::UserScope, "varnel", "varnel"); }
  TForm1& Form() { return window_->Form(); }
  QString Shown(int col, int row) {
    // Reads what the view's model shows rather than the document.
    return View()->Model()->data(View()->IndexOf(col, row), Qt::DisplayRole).toString();
  }
  // A file of `bytes` in the test's own folder.
  QString WriteFile(const QString& name, const QByteArray& bytes) {
    const QString path = dir_.filePath(name);
    QFile file(path);
    // A failed open is not reported here; the test's later open of the path fails instead.
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
    return path;
  }
  core::Grid& Grid() { return window_->Form().Grid; }
  TGridView* View() { return window_->GridView(); }
  QString PanelText(int index) { return Q(Form().StatusBar.Panel(index).Text); }

  void Click(int panel) {
    TCommandStatusBarWidget* bar = window_->CommandBar();
    // Goes through the bar's own mouse handling, as a user's click would, rather than calling the
    // form.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->PanelRect(panel).center());
  }

  // Data rows of one or more tab-separated cells, put in as the program would
  // after reading a file.
  void Fill(const QStringList& rows, int cols) {
    // One column and one row more than the data, for the headers: data cell (c+1, r+1) holds
    // cells[c] of rows[r]. For example, two rows of "a\tb" with cols 2 give a 3 by 3 grid.
    Grid().SetColCount(cols + 1);
    Grid().SetRowCount(rows.size() + 1);
    Grid().Clear();
    for (int r = 0; r < rows.size(); ++r) {
      const QStringList cells = rows[r].split(u'\t');
      for (int c = 0; c < cells.size(); ++c) Grid().SetCell(c + 1, r + 1, ToU16(cells[c]));
    }
    // Headers are renumbered and the modified flag cleared as after a file read; then the view is
    // told to sync.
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
    // sectionViewportPosition takes a 0-based section, so grid row r is section r-1; 5 pixels in
    // lands inside that section.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, modifiers,
                      QPoint(header->width() / 2, header->sectionViewportPosition(row - 1) + 5));
  }

  TCellEditor* Editor() {
    // Closed editors are deleted first, so only live editors remain among the children; of those,
    // the visible one is the open editor.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (TCellEditor* editor : View()->findChildren<TCellEditor*>())
      if (editor->isVisible()) return editor;
    return nullptr;
  }

  // A key as the user types it: into the open editor, else into the grid.
  void Key(int key, Qt::KeyboardModifiers modifiers = {}) {
    // The target is chosen again for each key, because a key can open or close the editor.
    QWidget* target = Editor() ? static_cast<QWidget*>(Editor()) : View();
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
  }
  void Type(const QString& text) {
    // One character at a time, because the first may open the editor and the rest must then go to
    // it.
    for (QChar c : text) {
      QWidget* target = Editor() ? static_cast<QWidget*>(Editor()) : View();
      QTest::keyClicks(target, QString(c));
    }
  }

  bool CornerShows(int image) {
    // Compares pixels with the list's picture rendered at the window's own ratio, as
    // ShowModePicture renders it.
    return View()->CornerPicture().toImage() ==
           TImageList::Image(image, window_->devicePixelRatio()).toImage();
  }

  QTemporaryDir dir_;
  TStubDialogs dialogs_;
  std::unique_ptr<TMainWindow> window_;
};

TEST_F(MainWindowTest, StartsCentredAtThreeQuartersOfTheScreenInViewMode) {
  const QRect screen = window_->screen()->geometry();
  // Three quarters of each side in integer pixels; a 1920 by 1080 screen gives 1440 by 810.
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
  // The sort panels show their order as an image tag, where index 5 is ImageSortAscending and 6 is
  // ImageSortDescending.
  EXPECT_EQ(PanelText(PanelSortWords), "<img src=\"idx:5\"> 語数");
  Click(PanelTextOrder);
  EXPECT_EQ(PanelText(PanelTextOrder), "降順");
  EXPECT_EQ(PanelText(PanelSortText), "<img src=\"idx:6\"> 文字");

  Click(PanelEditMode);
  EXPECT_TRUE(Form().IsEditMode());
  EXPECT_TRUE(CornerShows(ImageEditMode));
  // In edit mode the edit-mode panel is hidden by width 0 and the view-mode panel takes 70.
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
  // This warning is the only one expected; the count check further on relies on it.
  EXPECT_EQ(dialogs_.Warnings, QStringList{"出力するデータがありません"});
  Click(PanelOpen);  // cancelled
  ASSERT_EQ(dialogs_.FileDialogs.size(), 1u);
  EXPECT_EQ(Q(dialogs_.FileDialogs[0].Title), "ファイルを開く");

  // Separators and the info panel run nothing: the delimiter stays a comma and no warning or error
  // is added.
  for (int panel : {PanelSeparator1, PanelSeparator2, PanelSeparator3, PanelInfo}) Click(panel);
  EXPECT_EQ(PanelText(PanelDelimiter), ",");
  EXPECT_EQ(dialogs_.Warnings.size(), 1);
  EXPECT_TRUE(dialogs_.Errors.isEmpty());
}

TEST_F(MainWindowTest, SortPanelsReorderTheRowsOnScreen) {
  Fill({"ccc", "a b c", "bb"}, 1);
  // "a b c" has three words, the most, so it comes first; ascending text then orders "a b c",
  // "bb", "ccc".
  Click(PanelSortWords);  // more words first
  EXPECT_EQ(View()->Model()->data(View()->IndexOf(1, 1), Qt::DisplayRole).toString(), "a b c");
  Click(PanelSortText);  // ascending text
  EXPECT_EQ(View()->Model()->data(View()->IndexOf(1, 1), Qt::DisplayRole).toString(), "a b c");
  EXPECT_EQ(View()->Model()->data(View()->IndexOf(1, 3), Qt::DisplayRole).toString(), "ccc");
  // No busy cursor is left on after the sort.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The 重複 panel opens a menu above itself; its last item sorts the rows by
// how often their words occur, under the same-word toggle's level.
TEST_F(MainWindowTest, DuplicatesPanelOpensItsMenuAndRunsTheChosenCommand) {
  // With kana and width folded, ねこ, ネコ and ﾈｺ count as one word, so that group of three sorts
  // first and the single words follow.
  Fill({"いぬ", "ねこ", "ネコ", "ｶﾞｯｺｳ", "ﾈｺ"}, 1);
  Click(PanelFold);
  EXPECT_EQ(PanelText(PanelFold), "かな・幅");
  Click(PanelDuplicates);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->actions().size(), 3);
  EXPECT_EQ(menu->actions()[2]->text(), "出現数順に並べ替え");
  // The menu's top lies above the bar's top, as it opens upward.
  EXPECT_LT(menu->geometry().top(), window_->CommandBar()->mapToGlobal(QPoint(0, 0)).y());
  // trigger runs the item's slot directly; closing the menu then removes the popup.
  menu->actions()[2]->trigger();
  menu->close();
  QStringList column;
  for (int r = 1; r <= 5; ++r)
    column << View()->Model()->data(View()->IndexOf(1, r), Qt::DisplayRole).toString();
  EXPECT_EQ(column, QStringList({"ねこ", "ネコ", "ﾈｺ", "いぬ", "ｶﾞｯｺｳ"}));
  EXPECT_EQ(PanelText(PanelInfo), "出現数順に並べ替えました");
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
  // A UTF-8 byte-order mark, then two tab-separated rows.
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
  // The first column must be at least as wide as the text's advance in the view's font.
  EXPECT_GE(View()->horizontalHeader()->sectionSize(0), metrics.horizontalAdvance("東京タワー"));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  // The file was UTF-8 with its mark: so is the save.
  dialogs_.Files.push_back(output);
  Click(PanelSave);
  ASSERT_TRUE(dialogs_.Errors.isEmpty()) << dialogs_.Errors.join("; ").toStdString();
  ASSERT_EQ(dialogs_.FileDialogs.size(), 2u);
  EXPECT_EQ(Q(dialogs_.FileDialogs[1].Title), "ファイルへ保存する");
  EXPECT_EQ(window_->windowTitle(), output + " - varnel");
  QFile saved(output);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_TRUE(saved.readAll().startsWith("\xEF\xBB\xBF東京タワー\tとうきょう"));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MainWindowTest, AFailedOpenShowsTheErrorBoxAndTheWindowGoesOn) {
  QTemporaryDir dir;
  const QString input = dir.filePath("bom_only.csv");
  QFile file(input);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // With nothing but a byte-order mark, the reader finds no line and raises, and the error box
  // shows it.
  file.write("\xEF\xBB\xBF");  // not empty, but without a single line
  file.close();

  dialogs_.Files.push_back(input);
  Click(PanelOpen);
  ASSERT_EQ(dialogs_.Errors.size(), 1);
  EXPECT_FALSE(dialogs_.Errors[0].isEmpty());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(Form().StatusBar.Panel(PanelInfo).Style, TPanelStyle::Html);
  EXPECT_EQ(window_->windowTitle(), "no file - varnel");
  // The next command runs as usual (the .csv name had made it a comma).
  Click(PanelDelimiter);
  EXPECT_EQ(PanelText(PanelDelimiter), "TAB");
}

TEST_F(MainWindowTest, ClosingWithUnsavedChangesAsksFirst) {
  Grid().FGridModified = true;
  // The first close is answered Cancel, so the window stays; the second is answered DontSave, so
  // it closes without saving.
  dialogs_.SaveAnswers = {TSaveAnswer::Cancel, TSaveAnswer::DontSave};
  EXPECT_FALSE(window_->close());
  EXPECT_TRUE(window_->isVisible());
  EXPECT_TRUE(window_->close());
  EXPECT_EQ(dialogs_.Questions, QStringList(2, QStringLiteral("変更を保存しますか？")));
}

TEST_F(MainWindowTest, CellInformationFollowsTheCurrentCellInViewMode) {
  Fill({"abc def", "東京タワー", ""}, 1);
  SelectCell(1, 1);
  // The count counts the space, giving 7 characters for "abc def"; in these three rows the number
  // in parentheses is twice the character count.
  EXPECT_EQ(PanelText(PanelInfo), "文字数:7(14) 語数:2");
  Key(Qt::Key_Down);
  EXPECT_EQ(PanelText(PanelInfo), "文字数:5(10) 語数:1");
  Key(Qt::Key_Down);
  EXPECT_EQ(PanelText(PanelInfo), "文字数:0(0) 語数:0");
  Click(PanelEditMode);
  SelectCell(1, 1);
  // In edit mode, selecting a cell leaves the info panel empty.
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
  // Col and Row are where the current cell must be after the key: Enter and Tab move right to
  // column 2, Down moves to row 2, and Escape stays.
  const TCase cases[] = {
      {"Enter keeps the text and advances", Qt::Key_Return, u"xy", true, 2, 1},
      {"Tab keeps the text and advances", Qt::Key_Tab, u"xy", true, 2, 1},
      {"Down keeps the text and moves down", Qt::Key_Down, u"xy", true, 1, 2},
      {"Escape restores the former text", Qt::Key_Escape, u"old", false, 1, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case resets the cell, the flag and the selection, so the cases do not depend on one
    // another.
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
    // Escape reverts the text and leaves the grid unmodified.
    EXPECT_EQ(Grid().FGridModified, c.Modified);
    EXPECT_EQ(Grid().Col, c.Col);
    EXPECT_EQ(Grid().RowIndex, c.Row);
    // The view's current index must follow the form's Col and RowIndex.
    EXPECT_EQ(View()->currentIndex(), View()->IndexOf(c.Col, c.Row));
  }
}

TEST_F(MainWindowEditTest, CtrlEnterStartsANewLineAndF2KeepsTheText) {
  // F2 opens the editor keeping the text, so the typed "!" is appended to "old".
  Key(Qt::Key_F2);
  ASSERT_NE(Editor(), nullptr);
  Type("!");
  // Ctrl+Enter inserts a line break instead of ending the edit.
  Key(Qt::Key_Return, Qt::ControlModifier);
  Type("2");
  // The editor grows to show both lines from the first.
  EXPECT_GT(Editor()->height(), View()->rowHeight(0));
  // The editor stays scrolled to its top, so the first line remains in view.
  EXPECT_EQ(Editor()->verticalScrollBar()->value(), 0);
  Key(Qt::Key_Return);
  EXPECT_EQ(Grid().CellString(1, 1), u"old!\n2");
  const QString shown = View()->Model()->data(View()->IndexOf(1, 1), Qt::DisplayRole).toString();
  // The shown text keeps exactly one line break.
  EXPECT_EQ(TGridDelegate::DisplayText(shown).count(u'\n'), 1);
}

TEST_F(MainWindowEditTest, AdvancingPastTheLastRowAppendsANumberedRow) {
  // Column 2 is the last column of the last row, so Enter advances past it: row 4 is appended and
  // the current cell wraps to column 1.
  SelectCell(2, 3);
  Type("q");
  Key(Qt::Key_Return);
  // RowCount includes the header row, so 5 means four data rows, which the view's model counts as
  // 4.
  ASSERT_EQ(Grid().RowCount(), 5);
  // Column 0 holds the row's number.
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
  // Appending by the down arrow without an edit leaves FGridModified false.
  EXPECT_FALSE(Grid().FGridModified);
}

TEST_F(MainWindowEditTest, InsertOnAWholeRowAndCtrlPlusInsertRows) {
  // Clicking row 2's header selects the whole row, so Insert adds an empty row above it.
  ClickRowHeader(2);
  Key(Qt::Key_Insert);
  ASSERT_EQ(Grid().RowCount(), 5);
  EXPECT_EQ(Grid().CellString(1, 2), u"");
  EXPECT_EQ(Grid().CellString(1, 3), u"a2");
  // a2 is now row 3 and section 3 is labelled 4, because rows after the insert are renumbered.
  EXPECT_EQ(View()->Model()->headerData(3, Qt::Vertical, Qt::DisplayRole).toString(), "4");
  EXPECT_TRUE(View()->selectionModel()->isRowSelected(1, {}));
  EXPECT_TRUE(Grid().FGridModified);

  // Ctrl++ as a US keyboard makes it, on a cell: a row above it.
  SelectCell(2, 4);
  // Ctrl+Shift+= is one of the three key combinations bound to row insertion.
  Key(Qt::Key_Equal, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_EQ(Grid().RowCount(), 6);
  EXPECT_EQ(Grid().CellString(1, 4), u"");
  EXPECT_EQ(Grid().CellString(1, 5), u"a3");
  EXPECT_EQ(View()->Model()->rowCount(), 5);
  EXPECT_EQ(View()->Model()->headerData(4, Qt::Vertical, Qt::DisplayRole).toString(), "5");
  // One Ctrl+Z takes back the inserted row.
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Grid().RowCount(), 5);
}

TEST_F(MainWindowEditTest, CtrlMinusDeletesTheSelectedRows) {
  ClickRowHeader(1);
  // Shift-clicking the second header extends the selection over rows 1 and 2.
  ClickRowHeader(2, Qt::ShiftModifier);
  Key(Qt::Key_Minus, Qt::ControlModifier);
  // The header row plus the remaining a3 row.
  ASSERT_EQ(Grid().RowCount(), 2);
  EXPECT_EQ(View()->Model()->rowCount(), 1);
  EXPECT_EQ(Shown(1, 1), "a3");
  // On a single cell: its row.
  SelectCell(2, 1);
  // With one data row left, deleting it leaves cell (1,1) empty.
  Key(Qt::Key_Minus, Qt::ControlModifier);
  EXPECT_EQ(Grid().CellString(1, 1), u"");
  Key(Qt::Key_Z, Qt::ControlModifier);
  // Two undos take back both deletions, in reverse order.
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Shown(1, 1), "old");
  EXPECT_EQ(View()->Model()->rowCount(), 3);
}

TEST_F(MainWindowEditTest, DeleteEmptiesTheSelectedCells) {
  SelectCell(1, 1);
  Key(Qt::Key_Delete);
  // Delete keeps the row count: the header row plus three rows.
  EXPECT_EQ(Grid().RowCount(), 4);
  EXPECT_EQ(Shown(1, 1), "");
  EXPECT_EQ(Shown(2, 1), "b1");
  ClickRowHeader(2);
  Key(Qt::Key_Delete);
  EXPECT_EQ(Grid().RowCount(), 4);
  EXPECT_EQ(Shown(1, 2), "");
  EXPECT_EQ(Shown(2, 2), "");
  EXPECT_TRUE(Grid().FGridModified);
}

// The cells' context menu: its six items, the row ones acting on the
// selection, the clipboard ones as their keys.
TEST_F(MainWindowEditTest, TheContextMenuOffersRowAndClipboardCommands) {
  auto menu = [&](QWidget* on, QPoint at) -> QMenu* {
    // A synthetic context-menu event of the kind a right click sends; the menu is the popup it
    // opens.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, on->mapToGlobal(at));
    QApplication::sendEvent(on, &event);
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
  };
  auto choose = [&](QMenu* shown, const QString& text) {
    for (QAction* action : shown->actions())
      if (action->text() == text) action->trigger();
    // Closing deletes the menu, so the next request finds a new popup.
    shown->close();
  };
  SelectCell(1, 2);
  QMenu* shown = menu(View()->viewport(), View()->visualRect(View()->IndexOf(1, 2)).center());
  ASSERT_NE(shown, nullptr);
  QStringList items;
  for (QAction* action : shown->actions())
    if (!action->isSeparator()) items << action->text();
  EXPECT_EQ(items, (QStringList{"行を挿入", "行を削除", "切り取り", "コピー", "貼り付け",
                                "内容を消去"}));
  choose(shown, "コピー");
  // Copy acts on the current cell (1,2), which holds a2.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "a2");
  shown = menu(View()->viewport(), View()->visualRect(View()->IndexOf(1, 2)).center());
  ASSERT_NE(shown, nullptr);
  choose(shown, "行を挿入");
  EXPECT_EQ(Grid().CellString(1, 2), u"");
  EXPECT_EQ(Grid().CellString(1, 3), u"a2");
  shown = menu(View()->viewport(), View()->visualRect(View()->IndexOf(1, 2)).center());
  ASSERT_NE(shown, nullptr);
  // Paste puts a2 into the new empty row 2.
  choose(shown, "貼り付け");
  EXPECT_EQ(Grid().CellString(1, 2), u"a2");

  // On a row header: the rows.
  ClickRowHeader(1);
  QHeaderView* header = View()->verticalHeader();
  // Five pixels down in the header viewport falls inside the first row's section.
  shown = menu(header->viewport(), QPoint(header->width() / 2, 5));
  ASSERT_NE(shown, nullptr);
  choose(shown, "行を削除");
  // Deleting row 1 moves a2 up into it.
  EXPECT_EQ(Grid().CellString(1, 1), u"a2");
  shown = menu(header->viewport(), QPoint(header->width() / 2, 5));
  ASSERT_NE(shown, nullptr);
  choose(shown, "内容を消去");
  EXPECT_EQ(Grid().CellString(1, 1), u"");

  // View mode keeps only コピー.
  Click(PanelViewMode);
  shown = menu(View()->viewport(), View()->visualRect(View()->IndexOf(1, 2)).center());
  ASSERT_NE(shown, nullptr);
  for (QAction* action : shown->actions()) {
    if (!action->isSeparator()) {
      // In view mode every item except Copy is disabled.
      EXPECT_EQ(action->isEnabled(), action->text() == "コピー");
    }
  }
  shown->close();
}

TEST_F(MainWindowEditTest, ViewModeTakesNoTyping) {
  Click(PanelViewMode);
  SelectCell(1, 1);
  // Neither a character key nor F2 opens the editor in view mode.
  Type("z");
  Key(Qt::Key_F2);
  EXPECT_EQ(Editor(), nullptr);
  ClickRowHeader(1);
  Key(Qt::Key_Insert);
  EXPECT_EQ(Grid().RowCount(), 4);
  EXPECT_EQ(Grid().CellString(1, 1), u"old");
}

TEST_F(MainWindowEditTest, MovingAColumnKeepsTheHeaderNumbered) {
  Grid().SetColWidth(2, 90);
  window_->GridChanged();
  // moveSection(1, 0) puts the second data column first; the cells move in the document while the
  // headers stay numbered 1 and 2.
  View()->horizontalHeader()->moveSection(1, 0);  // drag column 2 before column 1
  EXPECT_EQ(Grid().CellString(1, 1), u"b1");
  EXPECT_EQ(Grid().CellString(2, 1), u"old");
  EXPECT_EQ(View()->Model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "1");
  EXPECT_EQ(View()->Model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "2");
  EXPECT_EQ(View()->Model()->data(View()->IndexOf(1, 1), Qt::DisplayRole).toString(), "b1");
  // The 90-pixel width moves with the column to the first section.
  EXPECT_EQ(View()->horizontalHeader()->sectionSize(0), 90);
  EXPECT_TRUE(Grid().FGridModified);
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Grid().CellString(1, 1), u"old");
  // After the undo the 90-pixel column is second again.
  EXPECT_EQ(View()->horizontalHeader()->sectionSize(1), 90);
}

// Whatever the user clicks while typing, the typed text is kept as Enter
// would keep it, and counts as a change.
TEST_F(MainWindowEditTest, TypedTextIsKeptWhicheverPanelIsClicked) {
  // Covers every panel index, separators and the info panel included.
  for (int panel = 0; panel < TCommandStatusBar::PanelCount; ++panel) {
    if (panel == PanelEditMode) continue;  // hidden in edit mode
    SCOPED_TRACE(panel);
    Fill({"old\tb1", "a2\tb2", "a3\tb3"}, 2);
    // Some panels switch mode or show the search bar, so each round starts again in edit mode with
    // the bar hidden.
    if (Form().IsViewMode()) Click(PanelEditMode);
    if (Form().SearchBar.Visible) Form().ToggleSearchBar();
    SelectCell(1, 2);
    Type("zz");
    ASSERT_NE(Editor(), nullptr);
    Click(panel);
    // The duplicates panel opens a popup menu, which is closed so that the next round's clicks
    // reach the bar.
    if (QWidget* menu = QApplication::activePopupWidget()) menu->close();  // the 重複 menu
    EXPECT_EQ(Editor(), nullptr);
    bool kept = false;
    // A sort panel may move the row, so any row of column 1 holding "zz" counts as kept.
    for (int r = 1; r < Grid().RowCount(); ++r) kept |= Grid().CellString(1, r) == u"zz";
    EXPECT_TRUE(kept);
    EXPECT_TRUE(Grid().FGridModified);
  }
}

TEST_F(MainWindowEditTest, ClosingWhileTypingAsksAndKeepsTheText) {
  SelectCell(2, 2);
  Type("new");
  window_->close();
  // The typed text made the grid modified, so closing asks; the empty SaveAnswers queue answers
  // Cancel and the window stays.
  EXPECT_EQ(dialogs_.Questions.size(), 1);
  EXPECT_TRUE(window_->isVisible());
  EXPECT_EQ(Grid().CellString(2, 2), u"new");
}

TEST_F(MainWindowEditTest, ClipboardAndUndoKeys) {
  QGuiApplication::clipboard()->setText(QStringLiteral("p\tq\tcut off\nr\n"));
  SelectCell(1, 2);
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Grid().CellString(1, 2), u"p");
  EXPECT_EQ(Grid().CellString(2, 2), u"q");
  EXPECT_EQ(Grid().CellString(1, 3), u"r");
  // Three texts pasted from column 1 need a column 3, which with the header column makes 4
  // columns.
  ASSERT_EQ(Grid().ColCount(), 4);  // the grid grew a column for the third text
  EXPECT_EQ(Shown(3, 2), "cut off");
  EXPECT_EQ(View()->Model()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "3");
  EXPECT_EQ(View()->Model()->data(View()->IndexOf(2, 2), Qt::DisplayRole).toString(), "q");
  EXPECT_TRUE(Grid().FGridModified);

  ClickRowHeader(1);
  Key(Qt::Key_X, Qt::ControlModifier);
  // The row now has a third, empty data column, hence the trailing tab.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "old\tb1\t");
  EXPECT_EQ(Grid().CellString(1, 1), u"");

  // Undo goes back one change at a time: first the cut, then the paste, which also drops the added
  // column and clears the modified flag.
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Grid().CellString(1, 1), u"old");
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Grid().CellString(1, 2), u"a2");
  EXPECT_EQ(View()->Model()->data(View()->IndexOf(2, 2), Qt::DisplayRole).toString(), "b2");
  EXPECT_EQ(View()->Model()->columnCount(), 2);
  EXPECT_FALSE(Grid().FGridModified);
  // Ctrl+Y and Ctrl+Shift+Z both redo: first the paste, then the cut.
  Key(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(Grid().CellString(1, 2), u"p");
  Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Grid().CellString(1, 1), u"");

  // In view mode the clipboard only copies and nothing is undone.
  Click(PanelViewMode);
  SelectCell(1, 3);
  Key(Qt::Key_X, Qt::ControlModifier);
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Grid().CellString(1, 3), u"r");
  EXPECT_EQ(Grid().CellString(1, 1), u"");
}

// Copy two rows, paste them on the last row: both arrive, on a new row too.
TEST_F(MainWindowEditTest, PasteOnTheLastRowGrowsTheGrid) {
  SelectCell(1, 1);
  QTest::mouseClick(View()->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                    View()->visualRect(View()->IndexOf(2, 2)).center());
  Key(Qt::Key_C, Qt::ControlModifier);
  SelectCell(1, 3);
  // Pasting two rows at row 3 needs a row 4, which the paste appends.
  Key(Qt::Key_V, Qt::ControlModifier);
  ASSERT_EQ(View()->Model()->rowCount(), 4);
  EXPECT_EQ(Shown(1, 3), "old");
  EXPECT_EQ(Shown(2, 4), "b2");
  EXPECT_EQ(View()->Model()->headerData(3, Qt::Vertical, Qt::DisplayRole).toString(), "4");
  Key(Qt::Key_Z, Qt::ControlModifier);  // one change: the new row goes too
  EXPECT_EQ(View()->Model()->rowCount(), 3);
  EXPECT_EQ(Shown(1, 3), "a3");
  EXPECT_FALSE(Grid().FGridModified);
}

// Every command with a key: the key works from the grid and from the search
// box, and a sort made in view mode is taken back with Ctrl+Z there.
TEST_F(MainWindowTest, KeysReachTheCommands) {
  Fill({"grape", "Apple", "pineapple"}, 1);
  SelectCell(1, 1);
  Key(Qt::Key_F, Qt::ControlModifier);
  TSearchBarWidget* bar = window_->SearchBarWidget();
  ASSERT_TRUE(bar->isVisible());
  // The search runs as the text changes: "app" matches Apple in row 2.
  QTest::keyClicks(bar->Box(), "app");
  EXPECT_EQ(View()->currentIndex(), View()->IndexOf(1, 2));
  // F3 works from the box as a window-wide shortcut and moves on to pineapple.
  QTest::keyClick(bar->Box(), Qt::Key_F3);
  EXPECT_EQ(View()->currentIndex(), View()->IndexOf(1, 3));
  View()->setFocus();
  QTest::keyClick(View(), Qt::Key_F3, Qt::ShiftModifier);
  EXPECT_EQ(View()->currentIndex(), View()->IndexOf(1, 2));

  Click(PanelSortText);
  EXPECT_EQ(Shown(1, 1), "Apple");
  // The sort made in view mode is taken back with Ctrl+Z.
  QTest::keyClick(View(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Shown(1, 1), "grape");
  QTest::keyClick(View(), Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(Shown(1, 1), "Apple");

  QTest::keyClick(View(), Qt::Key_E, Qt::ControlModifier);
  EXPECT_TRUE(Form().IsEditMode());
  // Ctrl+E also works while the search box has focus.
  QTest::keyClick(bar->Box(), Qt::Key_E, Qt::ControlModifier);
  EXPECT_TRUE(Form().IsViewMode());
  // The document has no file name yet, so Ctrl+S opens the save dialog, which the empty Files
  // queue cancels.
  QTest::keyClick(View(), Qt::Key_S, Qt::ControlModifier);  // a new document: Save As
  dialogs_.SaveAnswers = {TSaveAnswer::DontSave};  // the sort is unsaved
  // Ctrl+O asks about the unsaved sort first; DontSave lets the open dialog show, which is
  // cancelled too.
  QTest::keyClick(View(), Qt::Key_O, Qt::ControlModifier);
  ASSERT_EQ(dialogs_.FileDialogs.size(), 2u);
  EXPECT_EQ(Q(dialogs_.FileDialogs[0].Title), "ファイルへ保存する");
  EXPECT_EQ(Q(dialogs_.FileDialogs[1].Title), "ファイルを開く");
  QTest::keyClick(View(), Qt::Key_F1);
  EXPECT_EQ(dialogs_.Executed.size(), 1u);
  Grid().FGridModified = true;
  QTest::keyClick(View(), Qt::Key_Q, Qt::ControlModifier);  // キャンセル to the question
  EXPECT_EQ(dialogs_.Questions.size(), 2);  // Ctrl+O's and Ctrl+Q's
  EXPECT_TRUE(window_->isVisible());
  EXPECT_TRUE(dialogs_.Errors.isEmpty());
}

TEST_F(MainWindowTest, EachKeyIsNamedInItsPanelsHint) {
  // Each panel's hint notes must name its keys; Ctrl+E appears on both mode panels.
  const std::pair<int, QString> keys[] = {
      {PanelOpen, "Ctrl+O"},      {PanelSave, "Ctrl+S"},     {PanelSave, "Ctrl+Shift+S"},
      {PanelSearch, "Ctrl+F"},
      {PanelSearch, "F3"},        {PanelSearch, "Shift+F3"}, {PanelEditMode, "Ctrl+E"},
      {PanelViewMode, "Ctrl+E"},  {PanelAbout, "F1"},
  };
  for (const auto& [panel, key] : keys) {
    QStringList notes;
    for (const std::u16string& note : Form().StatusBar.Panel(panel).HintNotes) notes << Q(note);
    EXPECT_TRUE(notes.join('\n').contains(key)) << panel << " " << key.toStdString();
  }
}

TEST_F(MainWindowTest, TheFileOnTheCommandLineIsOpenedAtStart) {
  const QString path = WriteFile("words.csv", "\xEF\xBB\xBF" "東京タワー,とうきょう\n");
  QByteArray file = QFile::encodeName(path);
  char program[] = "varnel";
  char* argv[] = {program, file.data(), nullptr};
  // argc 1 means no file argument, even though argv holds one.
  EXPECT_EQ(TMainWindow::FileArgument(1, argv), std::nullopt);
  const std::optional<std::string> given = TMainWindow::FileArgument(2, argv);
  ASSERT_TRUE(given);
  window_->OpenGivenFile(*given);
  EXPECT_EQ(window_->windowTitle(), path + " - varnel");
  EXPECT_EQ(Shown(2, 1), "とうきょう");
  EXPECT_EQ(PanelText(PanelDelimiter), ",");

  window_->OpenGivenFile(QFile::encodeName(dir_.filePath("missing.csv")).toStdString());
  // A file that does not exist gives a warning, with the path after a CRLF, not an error.
  EXPECT_EQ(dialogs_.Warnings, QStringList{"ファイルが見つかりません\r\n" + dir_.filePath("missing.csv")});
  // A file layer's error: Japanese in the box, the English original behind it.
  const QString notABook = WriteFile("a.xls", "plain text");
  window_->OpenGivenFile(QFile::encodeName(notABook).toStdString());
  EXPECT_EQ(dialogs_.Errors, QStringList{"ファイル「a.xls」は Excel 97–2003 のブックではありません"});
  EXPECT_EQ(dialogs_.ErrorDetails, QStringList{"The file \"" + notABook + "\" is invalid"});
}

TEST_F(MainWindowTest, ADroppedFileOpensAfterTheUnsavedChangesQuestion) {
  const QString path = WriteFile("dropped.tsv", "a\tb\n");
  auto drop = [&](const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(window_.get(), &enter);
    // A refused enter means no drop is sent, as Qt would send none either.
    if (!enter.isAccepted()) return false;
    QDropEvent dropped(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(window_.get(), &dropped);
    return true;
  };
  // Two files, or a web URL, are refused.
  EXPECT_FALSE(drop({QUrl::fromLocalFile(path), QUrl::fromLocalFile(path)}));
  EXPECT_FALSE(drop({QUrl("https://example.com/dropped.tsv")}));

  Grid().SetCell(1, 1, u"unsaved");
  Grid().FGridModified = true;
  // The first drop is answered Cancel, which keeps the unsaved text; the second is answered
  // DontSave, and the file opens.
  dialogs_.SaveAnswers = {TSaveAnswer::Cancel, TSaveAnswer::DontSave};
  EXPECT_TRUE(drop({QUrl::fromLocalFile(path)}));
  EXPECT_EQ(Grid().CellString(1, 1), u"unsaved");
  EXPECT_TRUE(drop({QUrl::fromLocalFile(path)}));
  EXPECT_EQ(dialogs_.Questions.size(), 2);
  EXPECT_EQ(Shown(2, 1), "b");
  EXPECT_EQ(window_->windowTitle(), path + " - varnel");
  // A dropped file opens without any file dialog.
  EXPECT_TRUE(dialogs_.FileDialogs.empty());
}

// A workbook's tall rows, merged areas and place, then a word list: the list
// shows none of them.
TEST_F(MainWindowTest, ASecondFileShowsNothingOfTheFirstsLayout) {
  const std::filesystem::path sample =
      std::filesystem::path(VARNEL_TESTDATA) / "xls" / "57231_MixedGasReport.xls";
  // Skipped when the sample folder is not present.
  if (!std::filesystem::exists(sample)) GTEST_SKIP() << "no sample files at " << VARNEL_TESTDATA;
  dialogs_.Files.push_back(QString::fromStdString(sample.string()));
  Click(PanelOpen);
  ASSERT_TRUE(dialogs_.Errors.isEmpty()) << dialogs_.Errors.join("; ").toStdString();
  // The workbook has rows taller than 50 pixels, and Ctrl+End moves the current cell far down;
  // both must be reset by the second open.
  ASSERT_GT(View()->rowHeight(0), 50);
  QTest::keyClick(View(), Qt::Key_End, Qt::ControlModifier);
  ASSERT_GT(Grid().RowIndex, 10);

  dialogs_.Files.push_back(WriteFile("words.csv", "\xEF\xBB\xBF" "東京タワー,とうきょう\nりんご,ringo\n"));
  Click(PanelOpen);
  ASSERT_TRUE(dialogs_.Errors.isEmpty()) << dialogs_.Errors.join("; ").toStdString();
  EXPECT_EQ(Shown(2, 2), "ringo");
  for (int row = 0; row < View()->Model()->rowCount(); ++row) {
    // Every row is back at the standard height, with no spans, pictures or special alignment left.
    EXPECT_EQ(View()->rowHeight(row), core::Grid::StandardRowHeight) << row;
    for (int col = 0; col < View()->Model()->columnCount(); ++col) {
      EXPECT_EQ(View()->rowSpan(row, col), 1);
      EXPECT_EQ(View()->columnSpan(row, col), 1);
      const QModelIndex index = View()->Model()->index(row, col);
      EXPECT_FALSE(index.data(Qt::DecorationRole).isValid());
      EXPECT_EQ(index.data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
                Qt::AlignLeft | Qt::AlignVCenter);
    }
  }
  // The header column is back at its standard width, and the view is at the top-left cell,
  // scrolled to the top.
  EXPECT_EQ(View()->verticalHeader()->width(), core::Grid::HeaderColWidth);
  EXPECT_EQ(View()->currentIndex(), View()->IndexOf(1, 1));
  EXPECT_EQ(View()->verticalScrollBar()->value(), 0);
  EXPECT_EQ(PanelText(PanelInfo), "文字数:5(10) 語数:1");
}

// The picture in the current cell keeps its colours: only a frame shows that
// the cell is current.
TEST_F(MainWindowTest, APictureInTheCurrentCellKeepsItsColours) {
  const std::filesystem::path sample =
      std::filesystem::path(VARNEL_TESTDATA) / "xls" / "picture.xls";
  if (!std::filesystem::exists(sample)) GTEST_SKIP() << "no sample files at " << VARNEL_TESTDATA;
  dialogs_.Files.push_back(QString::fromStdString(sample.string()));
  Click(PanelOpen);
  ASSERT_TRUE(dialogs_.Errors.isEmpty()) << dialogs_.Errors.join("; ").toStdString();
  const QModelIndex a1 = View()->IndexOf(1, 1);
  // The sample's first cell holds a picture and is current after the open.
  ASSERT_TRUE(a1.data(Qt::DecorationRole).canConvert<QImage>());
  ASSERT_EQ(View()->currentIndex(), a1);
  const QRect rect = View()->visualRect(a1);
  const QImage current = View()->viewport()->grab().toImage();

  // The last cell, away from the picture, becomes current.
  Grid().Col = Grid().ColCount() - 1;
  Grid().RowIndex = Grid().RowCount() - 1;
  Grid().Selection = {Grid().Col, Grid().RowIndex, Grid().Col, Grid().RowIndex};
  window_->SelectionChanged();
  View()->verticalScrollBar()->setValue(0);  // back to where the first grab was
  View()->horizontalScrollBar()->setValue(0);
  const QImage plain = View()->viewport()->grab().toImage();
  // Inside the frame the two are the same (the last cell left out); the
  // frame itself is the selection colour.
  const int frame = TGridDelegate::PictureFrameWidth;
  // Shrinks the cell's rectangle by the frame width plus one pixel on each side, leaving only the
  // picture's inside.
  QRect inner = rect.adjusted(frame + 1, frame + 1, -frame - 1, -frame - 1);
  // Stops the area before the last cell, so the newly current cell and its highlight are not
  // compared.
  inner.setRight(std::min(inner.right(),
                          View()->visualRect(View()->IndexOf(Grid().Col, Grid().RowIndex)).left() - 1));
  inner &= View()->viewport()->rect();
  // Grabs are in device pixels, so logical points are scaled by the ratio.
  const qreal ratio = current.devicePixelRatio();
  int differing = 0;
  for (int y = inner.top(); y <= inner.bottom(); ++y)
    for (int x = inner.left(); x <= inner.right(); ++x)
      differing += current.pixel(QPoint(x, y) * ratio) != plain.pixel(QPoint(x, y) * ratio);
  EXPECT_EQ(differing, 0);
  const QColor highlight = View()->palette().color(QPalette::Highlight);
  // A point halfway into the top frame line, which is highlighted only while the picture's cell is
  // current.
  const QPoint onFrame(rect.center().x(), rect.top() + frame / 2);
  EXPECT_EQ(current.pixelColor(onFrame * ratio), highlight);
  EXPECT_NE(plain.pixelColor(onFrame * ratio), highlight);
}

TEST_F(MainWindowTest, SizeAndPlaceAndTheCommandBarAreKeptForTheNextRun) {
  window_->resize(640, 480);
  window_->move(30, 40);
  // Recorded after the resize and move, to compare with the next window.
  const QRect kept = window_->geometry();
  for (int panel : {PanelDelimiter, PanelEncoding, PanelCountOrder, PanelTextOrder, PanelHeader,
                    PanelFold})
    Click(panel);
  // Closing saves the settings; with nothing modified the form lets the window close.
  ASSERT_TRUE(window_->close());

  // A second window on the same store reads what the first one saved.
  TMainWindow next(dialogs_);
  next.show();
  EXPECT_EQ(next.geometry(), kept);
  // PanelCollation was not clicked, yet its text must match as well.
  for (int panel : {PanelDelimiter, PanelEncoding, PanelCountOrder, PanelTextOrder, PanelHeader,
                    PanelFold, PanelCollation})
    EXPECT_EQ(next.Form().StatusBar.Panel(panel).Text, Form().StatusBar.Panel(panel).Text)
        << panel;
  // One click turned TAB into a comma, and the comma is what came back.
  EXPECT_EQ(Q(next.Form().StatusBar.Panel(PanelDelimiter).Text), ",");
  EXPECT_EQ(Q(next.Form().StatusBar.Panel(PanelHeader).Text), "見出しあり");
}

// Ctrl+S writes the open file back without a dialog; Ctrl+Shift+S is Save As
// from its name; the title shows unsaved changes with a "*".
TEST_F(MainWindowTest, CtrlSSavesTheOpenFileAndCtrlShiftSAsksForAName) {
  // CRLF lines; the save writes them back sorted, with the same line ends.
  const QString path = WriteFile("words.csv", "b\r\na\r\n");
  window_->OpenGivenFile(QFile::encodeName(path).toStdString());
  Click(PanelSortText);
  // The sort marks the document modified, which the leading asterisk shows.
  EXPECT_EQ(window_->windowTitle(), "*" + path + " - varnel");
  QTest::keyClick(View(), Qt::Key_S, Qt::ControlModifier);
  // With a file name known, Ctrl+S writes without any dialog.
  EXPECT_TRUE(dialogs_.FileDialogs.empty());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "a\r\nb\r\n");
  EXPECT_EQ(window_->windowTitle(), path + " - varnel");

  QTest::keyClick(View(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_EQ(dialogs_.FileDialogs.size(), 1u);
  // Save As starts from the open file's name, with the text filter selected.
  EXPECT_EQ(QFile::decodeName(QByteArray::fromStdString(dialogs_.FileDialogs[0].StartName)), path);
  EXPECT_EQ(dialogs_.FileDialogs[0].StartFilter, DialogFilterText);
}

TEST_F(MainWindowTest, SearchBarFindsInTheCurrentColumn) {
  Fill({"Apple\tapple", "pineapple\tx", "grape\ty"}, 2);
  SelectCell(1, 3);
  Click(PanelSearch);
  TSearchBarWidget* bar = window_->SearchBarWidget();
  ASSERT_TRUE(bar->isVisible());
  QTest::keyClicks(bar->Box(), "APP");
  // "APP" finds Apple in row 1, regardless of case.
  EXPECT_EQ(View()->currentIndex(), View()->IndexOf(1, 1));
  EXPECT_EQ(PanelText(PanelInfo), "文字数:5(10) 語数:1");
  QTest::mouseClick(bar->NextButton(), Qt::LeftButton);
  EXPECT_EQ(View()->currentIndex(), View()->IndexOf(1, 2));
  QTest::mouseClick(bar->PreviousButton(), Qt::LeftButton);
  EXPECT_EQ(View()->currentIndex(), View()->IndexOf(1, 1));
  QTest::mouseClick(bar->CloseButton(), Qt::LeftButton);
  EXPECT_FALSE(bar->isVisible());
  // Esc in the box closes the bar too, the grid taking the keys again.
  Click(PanelSearch);
  ASSERT_TRUE(bar->isVisible());
  QTest::keyClick(bar->Box(), Qt::Key_Escape);
  EXPECT_FALSE(bar->isVisible());
  EXPECT_TRUE(View()->hasFocus());
  // The bar keeps its text after closing.
  EXPECT_EQ(Form().SearchBar.Text, u"APP");
}

}  // namespace
}  // namespace app
