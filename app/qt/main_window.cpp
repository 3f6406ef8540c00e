/*
 * Builds the main window around TForm1, with the grid view, search bar and command bar stacked in
 * one column. Their signals, the window-wide shortcuts and the context menus all reach the form
 * through Run, which turns an exception into an error box. The same class answers TForm1's
 * platform calls by forwarding them to the grid view, the dialogs object or Qt. At construction
 * the form is created first, and then the geometry and command-bar toggles kept in QSettings are
 * put back. Closing asks the form first, and only an allowed close writes those settings again.
 */
#include "app/qt/main_window.h"

#include <QAction>
#include <algorithm>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QSettings>
#include <QVBoxLayout>

#include <new>

#include "app/file_error.h"

#include "app/qt/about_box.h"
#include "app/qt/command_status_bar_widget.h"
#include "app/qt/dialogs.h"
#include "app/qt/grid_view.h"
#include "app/qt/image_list.h"
#include "app/qt/qt_string.h"
#include "app/qt/search_bar_widget.h"

namespace app {

namespace {

// A Left value, or any value not named in the switch, falls through to AlignLeft.
Qt::Alignment ToQt(THAlign align) {
  switch (align) {
    case THAlign::Center:
      return Qt::AlignHCenter;
    case THAlign::Right:
      return Qt::AlignRight;
    case THAlign::Left:
      break;
  }
  return Qt::AlignLeft;
}

// Only Shift, Control and Alt are kept, in that order; Meta and keypad flags are dropped.
TShiftState ToShiftState(Qt::KeyboardModifiers modifiers) {
  return {modifiers.testFlag(Qt::ShiftModifier), modifiers.testFlag(Qt::ControlModifier),
          modifiers.testFlag(Qt::AltModifier)};
}

// Kept between runs: the window's size and place, and the command bar's
// settings.
const QString GeometryKey = QStringLiteral("window/geometry");
// Each bool key records one side of a two-way toggle, as SaveSettings computes it: comma
// delimiter, UTF-8 output, fewer words first, descending text, sort by reading, header row.
// FoldKey holds the fold level as an int.
const QString CommaKey = QStringLiteral("commandBar/comma");
const QString Utf8Key = QStringLiteral("commandBar/utf8");
const QString FewFirstKey = QStringLiteral("commandBar/fewFirst");
const QString DescendingKey = QStringLiteral("commandBar/descending");
const QString ReadingKey = QStringLiteral("commandBar/reading");
const QString HeaderKey = QStringLiteral("commandBar/header");
const QString FoldKey = QStringLiteral("commandBar/fold");

// Each call makes a new QSettings object on the same user-scoped store, with AppName as both
// organisation and application name.
QSettings Settings() {
  return QSettings(QSettings::UserScope, ToQString(AppName), ToQString(AppName));
}

// The local file a drag carries, when it carries exactly one.
std::optional<QString> DroppedFile(const QMimeData* data) {
  // Two URLs, or a URL that is not a local file such as an https one, give nothing, so the drag is
  // refused.
  if (!data || !data->hasUrls() || data->urls().size() != 1) return std::nullopt;
  const QUrl url = data->urls().first();
  if (!url.isLocalFile()) return std::nullopt;
  return url.toLocalFile();
}

}  // namespace

TMainWindow::TMainWindow(TDialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), dialogs_(dialogs), form_(*this) {
  auto* central = new QWidget(this);
  // The view passes (col, row) while GridGetAlignment takes (row, col), hence the swapped
  // arguments.
  grid_ = new TGridView(
      form_.Grid, [this](int col, int row) { return ToQt(form_.GridGetAlignment(row, col)); },
      central);
  searchBar_ = new TSearchBarWidget(form_.SearchBar, central);
  commandBar_ = new TCommandStatusBarWidget(form_.StatusBar, central);
  aboutBox_ = new TAboutBox(this);

  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // Stretch 1 gives the grid all spare height; the search and command bars keep their own heights.
  layout->addWidget(grid_, 1);
  layout->addWidget(searchBar_);
  layout->addWidget(commandBar_);
  setCentralWidget(central);
  setWindowIcon(TImageList::ProgramIcon());

  // The view asks the form on each arrow press, so a later change of AppendOnArrowDown takes
  // effect without registering again.
  grid_->SetAppendOnArrowDown([this] { return form_.AppendOnArrowDown; });
  // Every signal handler goes through Run, so an exception from the form becomes an error box
  // instead of leaving the Qt event loop.
  connect(commandBar_, &TCommandStatusBarWidget::PanelClicked, this,
          [this](int index) { Run([&] { form_.StatusBarPanelClick(index); }); });
  connect(grid_, &TGridView::KeyDown, this, [this](int key, Qt::KeyboardModifiers modifiers) {
    Run([&] { form_.GridKeyDown(key, ToShiftState(modifiers)); });
  });
  connect(grid_, &TGridView::CurrentCellChanged, this,
          [this](int col, int row) { Run([&] { form_.GridSelectCell(col, row); }); });
  connect(grid_->Model(), &TGridModel::CellEdited, this,
          [this](int col, int row, const std::u16string& text) {
            Run([&] { form_.SetCellText(col, row, text); });
          });
  connect(grid_, &TGridView::AppendRowRequested, this, [this] { Run([&] { form_.AppendRow(); }); });
  connect(grid_, &TGridView::ColumnMoveRequested, this,
          [this](int from, int to) { Run([&] { form_.MoveColumn(from, to); }); });
  connect(grid_, &TGridView::CutRequested, this, [this] { Run([&] { form_.CutCells(); }); });
  connect(grid_, &TGridView::PasteRequested, this,
          [this](const TCellRows& rows) { Run([&] { form_.PasteCells(rows); }); });
  connect(grid_, &TGridView::UndoRequested, this, [this] { Run([&] { form_.Undo(); }); });
  connect(grid_, &TGridView::RedoRequested, this, [this] { Run([&] { form_.Redo(); }); });
  connect(searchBar_, &TSearchBarWidget::TextEdited, this,
          [this](const std::u16string& text) { Run([&] { form_.SearchTextChanged(text); }); });
  connect(searchBar_, &TSearchBarWidget::FindNext, this,
          [this] { Run([&] { form_.SearchNext(); }); });
  connect(searchBar_, &TSearchBarWidget::FindPrevious, this,
          [this] { Run([&] { form_.SearchPrev(); }); });
  connect(searchBar_, &TSearchBarWidget::CloseClicked, this, [this] {
    Run([&] { form_.SearchClose(); });
    // Focus returns to the grid after the bar closes, so keys reach the cells again.
    grid_->setFocus();
  });
  // Cells and row headers both use custom menus; their positions come in viewport and header
  // coordinates, hence the two different mapToGlobal calls.
  grid_->setContextMenuPolicy(Qt::CustomContextMenu);
  grid_->verticalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(grid_, &QWidget::customContextMenuRequested, this,
          [this](QPoint pos) { ShowCellMenu(grid_->viewport()->mapToGlobal(pos)); });
  connect(grid_->verticalHeader(), &QWidget::customContextMenuRequested, this,
          [this](QPoint pos) { ShowCellMenu(grid_->verticalHeader()->mapToGlobal(pos)); });

  // Ctrl+O, Ctrl+Shift+S, Ctrl+F, Ctrl+E and F1 act as a click on their panel and take the same
  // path, questions and dialogs included; Ctrl+S calls Save directly.
  AddShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), [this] { form_.StatusBarPanelClick(PanelOpen); });
  AddShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), [this] { form_.Save(); });
  AddShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
              [this] { form_.StatusBarPanelClick(PanelSave); });
  AddShortcut(QKeySequence(Qt::CTRL | Qt::Key_F),
              [this] { form_.StatusBarPanelClick(PanelSearch); });
  AddShortcut(QKeySequence(Qt::Key_F3), [this] { form_.SearchNext(); });
  AddShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), [this] { form_.SearchPrev(); });
  AddShortcut(QKeySequence(Qt::CTRL | Qt::Key_E),
              [this] { form_.StatusBarPanelClick(PanelEditMode); });
  // close() goes through closeEvent, so Ctrl+Q asks about unsaved changes as the title bar's close
  // does.
  AddShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { close(); });
  AddShortcut(QKeySequence(Qt::Key_F1), [this] { form_.StatusBarPanelClick(PanelAbout); });
  // Ctrl++ as the keyboard makes it: the keypad's plus, Shift+; on a
  // Japanese layout, Shift+= on a US one. (Qt matches a keypad key as the
  // same key elsewhere: a keypad sequence of its own would make it ambiguous.)
  for (const QKeyCombination keys : {Qt::CTRL | Qt::Key_Plus, Qt::CTRL | Qt::SHIFT | Qt::Key_Plus,
                                     Qt::CTRL | Qt::SHIFT | Qt::Key_Equal})
    AddShortcut(QKeySequence(keys), [this] { form_.InsertRowsAboveSelection(); });
  AddShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus), [this] { form_.DeleteSelectedRows(); });
  // dragEnterEvent and dropEvent decide what is accepted: one local file only.
  setAcceptDrops(true);

  // FormCreate runs before the kept settings are read, because RestoreSettings compares against
  // the state the form starts in.
  Run([&] { form_.FormCreate(); });
  ShowModePicture();
  // A size and place kept from the last run replace the start's.
  const QByteArray geometry = Settings().value(GeometryKey).toByteArray();
  // An absent or empty value leaves the size and place the start gave.
  if (!geometry.isEmpty()) restoreGeometry(geometry);
  // Run keeps an exception from a toggle out of the constructor; it is shown in the error box and
  // the window is still built.
  Run([&] { RestoreSettings(); });
}

// The kept settings are set as their toggles set them, so that the panels
// show them and a dictionary that cannot be loaded says so.
void TMainWindow::RestoreSettings() {
  const QSettings settings = Settings();
  // A panel is clicked only when its key is stored and the stored value differs from the current
  // state, so one click flips a two-way toggle. For example, stored comma true with a tab
  // delimiter now: true differs from false, and one click on PanelDelimiter makes it a comma.
  auto turn = [&](const QString& key, bool now, int panel) {
    if (settings.contains(key) && settings.value(key).toBool() != now)
      form_.StatusBarPanelClick(panel);
  };
  turn(CommaKey, form_.Grid.Delimiter == u',', PanelDelimiter);
  turn(Utf8Key, form_.OutputUnicode == 1, PanelEncoding);
  turn(FewFirstKey, form_.SortByMany == 0, PanelCountOrder);
  turn(DescendingKey, form_.SortByAsc == 0, PanelTextOrder);
  turn(ReadingKey, form_.SortByReading == 1, PanelCollation);
  turn(HeaderKey, form_.HeaderRow == 1, PanelHeader);
  // The stored level is clamped to 0..2. The loop clicks at most that many times and stops as soon
  // as Fold matches, so a stored 0 clicks nothing.
  const int fold = std::clamp(settings.value(FoldKey, 0).toInt(), 0, 2);
  for (int k = 0; k < fold && static_cast<int>(form_.Fold) != fold; ++k)
    form_.StatusBarPanelClick(PanelFold);
}

// Called only from closeEvent once the close is allowed. The bools use the same comparisons as
// RestoreSettings, so a saved value reads back as already set there.
void TMainWindow::SaveSettings() {
  QSettings settings = Settings();
  settings.setValue(GeometryKey, saveGeometry());
  settings.setValue(CommaKey, form_.Grid.Delimiter == u',');
  settings.setValue(Utf8Key, form_.OutputUnicode == 1);
  settings.setValue(FewFirstKey, form_.SortByMany == 0);
  settings.setValue(DescendingKey, form_.SortByAsc == 0);
  settings.setValue(ReadingKey, form_.SortByReading == 1);
  settings.setValue(HeaderKey, form_.HeaderRow == 1);
  settings.setValue(FoldKey, static_cast<int>(form_.Fold));
}

// The cells' menu, on a cell or a row header: the row commands and the
// clipboard's; those that change cells only in edit mode.
void TMainWindow::ShowCellMenu(QPoint globalPos) {
  // WA_DeleteOnClose frees the menu once it closes, so each request builds a fresh one for the
  // current mode.
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // Read once when the menu is built; the enabled states do not follow a mode change while the
  // menu is open.
  const bool edit = form_.IsEditMode();
  auto add = [&](std::u16string_view text, bool enabled, const std::function<void()>& action) {
    QAction* item = menu->addAction(ToQString(text));
    item->setEnabled(enabled);
    // action is captured by value because the referenced std::function ends with this call;
    // triggering goes through Run.
    connect(item, &QAction::triggered, this, [this, action] { Run(action); });
  };
  add(CellMenuItems[ItemInsertRows], edit, [this] { form_.InsertRowsAboveSelection(); });
  add(CellMenuItems[ItemDeleteRows], edit, [this] { form_.DeleteSelectedRows(); });
  menu->addSeparator();
  add(CellMenuItems[ItemCut], edit, [this] { grid_->Cut(); });
  // Copy stays enabled in view mode; every other item needs edit mode.
  add(CellMenuItems[ItemCopy], true, [this] { grid_->Copy(); });
  add(CellMenuItems[ItemPaste], edit, [this] { grid_->Paste(); });
  // Clear empties the cells through the form's CutCells, while Cut, Copy and Paste go through the
  // grid view.
  add(CellMenuItems[ItemClear], edit, [this] { form_.CutCells(); });
  // popup returns at once; a chosen item runs later from the event loop.
  menu->popup(globalPos);
}

// Each key becomes a QAction added to the window with WindowShortcut context, so it fires while
// any child, such as the search box, has focus.
void TMainWindow::AddShortcut(const QKeySequence& keys, const std::function<void()>& action) {
  auto* shortcut = new QAction(this);
  shortcut->setShortcut(keys);
  shortcut->setShortcutContext(Qt::WindowShortcut);
  connect(shortcut, &QAction::triggered, this, [this, action] { Run(action); });
  addAction(shortcut);
}

void TMainWindow::OpenGivenFile(const std::string& name) {
  // Whatever the open raises is shown through Run, and the window goes on.
  Run([&] { form_.OpenGivenFile(name); });
}

std::optional<std::string> TMainWindow::FileArgument(int argc, char** argv) {
  // Only argv[1] is used and later arguments are ignored. A null argv[1] counts as no argument,
  // and the bytes are kept undecoded.
  if (argc < 2 || !argv[1]) return std::nullopt;
  return std::string(argv[1]);
}

void TMainWindow::dragEnterEvent(QDragEnterEvent* event) {
  // Leaving the event unaccepted refuses the drag, so no drop follows for two files or a non-local
  // URL.
  if (DroppedFile(event->mimeData())) event->acceptProposedAction();
}

void TMainWindow::dropEvent(QDropEvent* event) {
  const std::optional<QString> name = DroppedFile(event->mimeData());
  // The drop repeats the check on its own MIME data rather than relying on the enter event.
  if (!name) return;
  event->acceptProposedAction();
  // encodeName turns the name back into file-system bytes, the same form the command line
  // supplies.
  OpenGivenFile(QFile::encodeName(*name).toStdString());
}

// The three widgets are deleted here, before form_ is destroyed after the body. Then every
// override cursor this window pushed and never popped is restored, leaving the application's
// cursor stack as it was.
TMainWindow::~TMainWindow() {
  // The widgets show the document and models that TForm1 owns; they go first.
  delete commandBar_;
  delete searchBar_;
  delete grid_;
  while (busy_ > 0) SetBusyCursor(false);
}

// Catches the most specific exception first. A file error shows its Japanese text with the English
// what() as details, and running out of memory shows a fixed message in both languages. Any other
// std::exception shows its what() alone, and exceptions not derived from std::exception are not
// caught.
void TMainWindow::Run(const std::function<void()>& action) {
  try {
    action();
  } catch (const EFileError& error) {
    dialogs_.Error(this, ToQString(error.Japanese()), QString::fromUtf8(error.what()));
  } catch (const std::bad_alloc&) {
    // The system ran out of memory in work that names no file of its own.
    dialogs_.Error(this, QStringLiteral("メモリが足りないため、操作を続けられません"),
                   QStringLiteral("Not enough memory to finish the operation"));
  } catch (const std::exception& error) {
    dialogs_.Error(this, QString::fromUtf8(error.what()), {});
  }
}

void TMainWindow::ShowWarning(std::u16string_view text) {
  dialogs_.Warning(this, ToQString(text));
}

bool TMainWindow::Confirm(std::u16string_view text) {
  return dialogs_.Question(this, ToQString(text));
}

TSaveAnswer TMainWindow::AskToSave(std::u16string_view text) {
  return dialogs_.AskToSave(this, ToQString(text));
}

// The dialogs' names in the file system's own form, the bytes Qt took them from.
std::optional<std::string> TMainWindow::OpenDialog(const TFileDialogOptions& options) {
  // A cancelled dialog gives nullopt.
  std::optional<QString> name = dialogs_.OpenFile(this, options);
  if (!name) return std::nullopt;
  return QFile::encodeName(*name).toStdString();
}

std::optional<std::string> TMainWindow::SaveDialog(const TFileDialogOptions& options) {
  std::optional<QString> name = dialogs_.SaveFile(this, options);
  if (!name) return std::nullopt;
  return QFile::encodeName(*name).toStdString();
}

// Calls nest: each true pushes one override cursor and each false pops one. A false with nothing
// pushed does nothing, so busy_ never drops below zero. For example, true, true, false leaves
// busy_ at 1 with the wait cursor still showing.
void TMainWindow::SetBusyCursor(bool busy) {
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ++busy_;
  } else if (busy_ > 0) {
    QApplication::restoreOverrideCursor();
    --busy_;
  }
}

bool TMainWindow::IsBusyCursor() const {
  return busy_ > 0;
}

void TMainWindow::SetCaption(std::u16string_view caption) {
  setWindowTitle(ToQString(caption));
}

TSize TMainWindow::ScreenSize() const {
  // The size is that of the screen the window is on, in device-independent pixels.
  const QSize size = screen()->size();
  return {size.width(), size.height()};
}

void TMainWindow::SetWindowSize(TSize size) {
  resize(size.Width, size.Height);
}

void TMainWindow::CenterWindow() {
  const QRect screenRect = screen()->geometry();
  QRect frame = frameGeometry();
  // frameGeometry includes the title bar and borders, so the whole frame is centred, not just the
  // client area.
  frame.moveCenter(screenRect.center());
  move(frame.topLeft());
}

void TMainWindow::ProcessPendingEvents() {
  // Repaints and window moves run; clicks and keys wait until the file
  // operation is over, so that nothing changes the grid under it.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

int TMainWindow::TextWidth(std::u16string_view text, bool bold) const {
  // QStringView reads the UTF-16 data in place, with the size cast to Qt's qsizetype.
  return grid_->TextWidth(QStringView(text.data(), static_cast<qsizetype>(text.size())), bold);
}

void TMainWindow::GridChanged() {
  // The corner picture is refreshed after any sync or repaint, so it keeps showing the form's
  // current mode.
  grid_->SyncFromDocument();
  ShowModePicture();
}

void TMainWindow::Repaint() {
  grid_->Repaint();
  ShowModePicture();
}

void TMainWindow::GridInsertRows(int row, int count, const std::function<void()>& change) {
  grid_->InsertRows(row, count, change);
}

void TMainWindow::GridRemoveRows(int row, int count, const std::function<void()>& change) {
  grid_->RemoveRows(row, count, change);
}

void TMainWindow::BeginUpdate() {
  // Pair with EndUpdate: while updates are off the grid does not paint, and EndUpdate repaints
  // once. The calls do not nest.
  grid_->setUpdatesEnabled(false);
}

void TMainWindow::EndUpdate() {
  grid_->setUpdatesEnabled(true);
  grid_->Repaint();
}

void TMainWindow::SelectionChanged() {
  grid_->SelectionFromDocument();
}

void TMainWindow::ScrollIntoView(int col, int row) {
  grid_->ScrollToCell(col, row);
}

void TMainWindow::OpenEditor() {
  grid_->OpenEditor();
}

void TMainWindow::CommitEditor() {
  grid_->CommitEditor();
}

// The menu opens above the panel, as the bar sits at the window's bottom;
// it goes once closed, and a chosen item runs as a click would.
void TMainWindow::ShowCommandMenu(int panel, const std::vector<std::u16string>& items,
                                  std::function<void(int item)> chosen) {
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // Each item captures its own index k and a copy of chosen, so both outlive this call.
  for (size_t k = 0; k < items.size(); ++k)
    connect(menu->addAction(ToQString(items[k])), &QAction::triggered, this,
            [this, chosen, k] { Run([&] { chosen(static_cast<int>(k)); }); });
  const QRect rect = commandBar_->PanelRect(panel);
  const QPoint top = commandBar_->mapToGlobal(rect.topLeft());
  // Moves the menu up by its own height so that its bottom meets the panel's top. For example, a
  // panel top at y 900 and a 60-pixel menu give y 840.
  menu->popup(QPoint(top.x(), top.y() - menu->sizeHint().height()));
}

void TMainWindow::ShowAboutBox() {
  // The texts are set each time before the box is shown; Execute runs it through the dialogs
  // object.
  aboutBox_->SetTexts(ToQString(AboutProductName), ToQString(AboutVersion), ToQString(AboutRights));
  aboutBox_->CenterOnScreen();
  dialogs_.Execute(*aboutBox_);
}

void TMainWindow::ShowModePicture() {
  // Rendered at the window's device pixel ratio; ModeImageIndex picks which picture.
  grid_->SetCornerPicture(TImageList::Image(form_.ModeImageIndex(), devicePixelRatio()));
}

bool TMainWindow::event(QEvent* event) {
  // FormActivate runs on every activation, not only the first, and the event still goes on to
  // QMainWindow.
  if (event->type() == QEvent::WindowActivate) Run([&] { form_.FormActivate(); });
  return QMainWindow::event(event);
}

void TMainWindow::closeEvent(QCloseEvent* event) {
  // Starting true means an exception inside FormCloseQuery, shown by Run, still lets the window
  // close unless the form had already set the flag false.
  bool canClose = true;
  Run([&] { form_.FormCloseQuery(canClose); });
  // Settings are written only on an accepted close; an ignored close leaves the window open and
  // writes nothing.
  if (canClose) {
    SaveSettings();
    event->accept();
  } else {
    event->ignore();
  }
}

}  // namespace app
