#include "app/form1.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <future>
#include <span>
#include <string>
#include <new>
#include <system_error>
#include <thread>

#include "app/busy_cursor.h"
#include "app/file_error.h"
#include "app/file_io.h"
#include "app/header_row.h"
#include "app/utf8.h"
#include "core/error.h"
#include "core/safe_file.h"
#include "core/row_sort.h"
#include "reading/analyser.h"
#include "text/delimited_writer.h"

namespace app {
namespace {

// The busy cursor and the progress style of the information panel for the
// length of a file operation or a long sort, restored on every way out,
// errors included.
class TFileOperation {
 public:
  TFileOperation(TPlatform& platform, TCommandStatusBar& bar, bool& running)
      : platform_(platform), bar_(bar), running_(running) {
    running_ = true;
    platform_.SetBusyCursor(true);
    bar_.SetStyle(PanelInfo, TPanelStyle::Progress);
  }
  ~TFileOperation() {
    bar_.SetStyle(PanelInfo, TPanelStyle::Html);
    platform_.SetBusyCursor(false);
    running_ = false;
  }

 private:
  TPlatform& platform_;
  TCommandStatusBar& bar_;
  bool& running_;
};

}  // namespace

TForm1::TForm1(TPlatform& platform) : platform_(platform) {
  Grid.Editing = true;  // the form's setting; the start switches to view mode
  Grid.OnFileProgress = [this](int progress) { GridFileProgress(progress); };
  Editor.OnModifiedChanged = [this] { ShowCaption(); };
}

void TForm1::FormCreate() {
  TSize screen = platform_.ScreenSize();
  platform_.SetWindowSize({screen.Width * 3 / 4, screen.Height * 3 / 4});
  platform_.CenterWindow();

  FirstTime = 1;
  SortByWord = 0;
  SortByLen = 0;
  SortByMany = 1;
  SortByAsc = 1;
  OutputUnicode = 0;
  ShowSortOrder();
  ShowEncoding();
  ShowFold();
  ShowHeaderRow();
  SetCaption(NoFile);

  OpenDialog = SaveDialog = {};
  OpenDialog.Title = StatusBar.Panel(PanelOpen).HintTitle;
  SaveDialog.Title = StatusBar.Panel(PanelSave).HintTitle;
  OpenDialog.Filter = SaveDialog.Filter = DialogFilter;

  Grid.Delimiter = u',';
  ToggleDelimiter();
  SetViewMode();
  ShowMode();
  StatusBar.SetText(PanelInfo, u"");
}

void TForm1::FormActivate() {
  if (FirstTime != 1) return;
  Grid.RenumberHeaders();
  FirstTime = 0;
  platform_.Repaint();
}

void TForm1::FormCloseQuery(bool& canClose) {
  // Closing while a file is read or written would pull the grid from under it.
  if (fileOperationRunning_) {
    canClose = false;
    return;
  }
  CommitEditor();
  // A save that fails with an error leaves the window open.
  canClose = false;
  canClose = AskToSaveChanges();
}

bool TForm1::AskToSaveChanges() {
  if (!Grid.FGridModified) return true;
  switch (platform_.AskToSave(u"変更を保存しますか？")) {
    case TSaveAnswer::Save:
      return Save();
    case TSaveAnswer::DontSave:
      return true;
    case TSaveAnswer::Cancel:
      break;
  }
  return false;
}

void TForm1::StatusBarPanelClick(int panelIndex) {
  // Pending events run while a file is read or written; a second command then
  // would change the grid under the running one.
  if (fileOperationRunning_) return;
  CommitEditor();
  switch (panelIndex) {
    case PanelDelimiter:
      ToggleDelimiter();
      break;
    case PanelEncoding:
      ToggleEncoding();
      break;
    case PanelOpen:
      OpenCommand();
      break;
    case PanelSave:
      SaveCommand();
      break;
    case PanelCountOrder:
      ToggleCountOrder();
      break;
    case PanelTextOrder:
      ToggleTextOrder();
      break;
    case PanelCollation:
      ToggleCollation();
      break;
    case PanelSortWords:
      SortRows(1, 1);
      break;
    case PanelSortChars:
      SortRows(0, 1);
      break;
    case PanelSortText:
      SortRows(0, 0);
      break;
    case PanelSearch:
      ToggleSearchBar();
      break;
    case PanelFold:
      ToggleFold();
      break;
    case PanelHeader:
      ToggleHeaderRow();
      break;
    case PanelDuplicates:
      DuplicatesMenu();
      break;
    case PanelEditMode:
    case PanelViewMode:
      ToggleMode();
      break;
    case PanelAbout:
      ShowAbout();
      break;
    default:
      break;
  }
}

void TForm1::ToggleDelimiter() {
  Grid.Delimiter = Grid.Delimiter == u'\t' ? u',' : u'\t';
  ShowDelimiter();
}

void TForm1::ShowDelimiter() {
  StatusBar.SetText(PanelDelimiter, Grid.Delimiter == u'\t' ? u"TAB" : u",");
}

void TForm1::ToggleEncoding() {
  OutputUnicode ^= 1;
  OutputMark = 1;
  ShowEncoding();
}

void TForm1::ShowEncoding() {
  StatusBar.SetText(PanelEncoding, OutputUnicode == 1 ? u"UTF8" : u"SJIS");
}

void TForm1::ToggleCountOrder() {
  SortByMany ^= 1;
  ShowSortOrder();
}

void TForm1::ToggleTextOrder() {
  SortByAsc ^= 1;
  ShowSortOrder();
}

void TForm1::ToggleCollation() {
  if (SortByReading == 0) {
    try {
      ReadingOrder.Analyser();
    } catch (const reading::EReadingUnavailable& e) {
      ShowWarning(u"読みの辞書を読み込めないため、コード順のままです\r\n" + FromUtf8(e.what()));
      return;
    }
  }
  SortByReading ^= 1;
  ShowSortOrder();
}

void TForm1::ShowSortOrder() {
  const bool many = SortByMany == 1, asc = SortByAsc == 1;
  const std::u16string countImage = many ? u"<img src=\"idx:6\">" : u"<img src=\"idx:5\">";
  StatusBar.SetText(PanelCountOrder, many ? u"多順" : u"少順");
  StatusBar.SetText(PanelSortWords, countImage + u" 語数");
  StatusBar.SetText(PanelSortChars, countImage + u" 文字数");
  StatusBar.SetText(PanelTextOrder, asc ? u"昇順" : u"降順");
  StatusBar.SetText(PanelSortText, asc ? u"<img src=\"idx:5\"> 文字" : u"<img src=\"idx:6\"> 文字");
  StatusBar.SetText(PanelCollation, SortByReading == 1 ? u"読み順" : u"コード順");
}

void TForm1::ToggleHeaderRow() {
  HeaderRow ^= 1;
  ShowHeaderRow();
}

void TForm1::ShowHeaderRow() {
  StatusBar.SetText(PanelHeader, HeaderRow == 1 ? u"見出しあり" : u"見出しなし");
}

void TForm1::SetCaption(std::u16string_view text) {
  captionName_ = text;
  ShowCaption();
}

void TForm1::ShowCaption() {
  caption_ = (Grid.FGridModified ? u"*" : u"") + captionName_ + u" - " + std::u16string(AppName);
  platform_.SetCaption(caption_);
}

void TForm1::SortRows(uint8_t word, uint8_t length) {
  SortByWord = word;
  SortByLen = length;
  {
    TBusyCursor busy(platform_);
    // Every column compared by CompareCellTexts under the settings; in the
    // reading order, the readings' keys decide texts the counts leave tied.
    core::TSortProgress progress;
    const core::TCollate collate = TextCollate(progress);
    try {
      Editor.RecordSort(SortShowingProgress(collate, progress));
    } catch (const std::bad_alloc&) {
      // Told in the user's words, as a file's failure is.
      throw EFileError("Not enough memory to sort the rows", u"メモリが足りないため、並べ替えられません");
    }
    Grid.RenumberRows();
  }
  platform_.Repaint();
  ShowCellInfo();
}

core::TCollate TForm1::TextCollate(core::TSortProgress& progress) {
  if (SortByReading != 1) return nullptr;
  return [this, &progress](const core::Grid& grid, int col, std::span<const uint32_t> rows,
                           core::TCollationKeys& keys) {
    // Reading every distinct text is most of such a sort.
    ReadingOrder.Keys(grid, col, rows, keys,
                      [&progress](int percent) { progress.Raise(percent / 2); });
  };
}

std::vector<int32_t> TForm1::SortShowingProgress(const core::TCollate& collate,
                                                 core::TSortProgress& progress) {
  std::vector<int32_t> order;
  RunShowingProgress(
      [&] {
        order = core::Sort(Grid, 1, core::TSortDirection::Ascending, SortFlags(), collate,
                           &progress, FirstSortedRow());
      },
      progress);
  return order;
}

// The work runs on a thread of its own while this one waits. Once it has
// run for SortProgressAfter, the information panel shows its progress and pending
// events run between looks, so the window stays painted; the grid, whose rows
// the work is moving, is held from repainting until it is done, and clicks
// and keys wait as they do while a file is read.
void TForm1::RunShowingProgress(const std::function<void()>& work, core::TSortProgress& progress) {
  constexpr std::chrono::milliseconds LookEvery(40);
  std::promise<void> result;
  std::future<void> sorted = result.get_future();
  auto sort = [&] {
    try {
      work();
      result.set_value();
    } catch (...) {
      result.set_exception(std::current_exception());
    }
  };
  // The thread is joined on every way out, before the grid can change.
  struct TJoined {
    std::thread Thread;
    ~TJoined() {
      if (Thread.joinable()) Thread.join();
    }
  } sorter;
  try {
    sorter.Thread = std::thread(sort);
  } catch (const std::system_error&) {
    sort();  // no thread to be had: the sort runs here, without progress
  }
  if (sorted.wait_for(SortProgressAfter) != std::future_status::ready) {
    TFileOperation operation(platform_, StatusBar, fileOperationRunning_);
    platform_.BeginUpdate();
    do {
      StatusBar.SetProgress(PanelInfo, progress.Percent.load());
      platform_.ProcessPendingEvents();
    } while (sorted.wait_for(LookEvery) != std::future_status::ready);
    StatusBar.SetProgress(PanelInfo, 100);
    platform_.EndUpdate();
  }
  sorted.get();
}

bool TForm1::ReadyToOpen() {
  if (IsEditMode()) {
    ShowWarning(u"編集モードでファイルの読み込みはできません");
    return false;
  }
  return AskToSaveChanges();
}

void TForm1::OpenCommand() {
  if (!ReadyToOpen()) return;
  std::optional<std::string> name = platform_.OpenDialog(OpenDialog);
  if (name) OpenFile(*name);
}

void TForm1::OpenGivenFile(const std::string& name) {
  if (fileOperationRunning_) return;
  CommitEditor();
  if (ReadyToOpen()) OpenFile(name);
}

void TForm1::OpenFile(const std::string& name) {
  std::error_code error;
  const std::filesystem::path path(name);
  // A folder cannot be read as a file: it counts as missing.
  if (!std::filesystem::is_regular_file(path, error)) {
    ShowWarning((error == std::errc::filename_too_long ? u"ファイル名が長すぎます\r\n"
                                                       : u"ファイルが見つかりません\r\n") +
                FromUtf8(name));
    return;
  }
  if (std::filesystem::file_size(path, error) == 0 && !error) {
    ShowWarning(u"ファイルが空です\r\n" + FromUtf8(name));
    return;
  }
  if (OfferBackups) OfferToRestoreBackup(name);
  if (DelimiterFromName)
    if (std::optional<char16_t> delimiter = DelimiterForName(name)) {
      Grid.Delimiter = *delimiter;
      ShowDelimiter();
    }
  readWarnings_ = 0;
  std::optional<text::TDelimitedRead> delimited;
  std::vector<std::string> warnings;
  {
    TFileOperation operation(platform_, StatusBar, fileOperationRunning_);
    // The document is replaced now: its changes were saved or given up, and
    // its history goes with it.
    Editor.MarkSaved();
    Editor.ClearHistory();
    fileName_.clear();
    ClearDocument();
    platform_.GridChanged();
    try {
      delimited = ReadGridFile(Grid, name, &warnings);
    } catch (const core::EVarnelError& error) {
      KeepSelectionInGrid();
      platform_.GridChanged();
      throw EFileError(error.what(), ReadErrorText(error.what(), name));
    } catch (...) {
      KeepSelectionInGrid();
      platform_.GridChanged();
      throw;
    }
    Grid.RenumberHeaders();
    SizeColumns();
    Editor.MarkSaved();
    SetViewMode();
    ShowMode();
    KeepSelectionInGrid();
    platform_.GridChanged();
    platform_.ScrollIntoView(1, 1);
  }
  fileName_ = name;
  writesBack_ = ReadsAsNamed(name);
  HeaderRow = IsWorkbook(name) && LooksLikeHeaderRow(Grid) ? 1 : 0;
  ShowHeaderRow();
  SetCaption(FromUtf8(name));
  // The busy cursor is gone: the cell information shows the first cell.
  GridSelectCell(Grid.Col, Grid.RowIndex);
  readWarnings_ = warnings.size();
  for (const std::string& warning : warnings) ShowWarning(ReadWarningText(warning, name));
  if (!delimited) return;
  // Saved again, the text keeps its encoding; UTF-16 becomes UTF-8 with a mark.
  if (EncodingFromFile) {
    OutputUnicode = delimited->Encoding == text::TEncoding::Cp932 ? 0 : 1;
    OutputMark = delimited->Encoding == text::TEncoding::Utf8 && !delimited->Marked ? 0 : 1;
    ShowEncoding();
  }
  readWarnings_ += delimited->Warnings.size();
  for (const text::TReadWarning& warning : delimited->Warnings)
    ShowWarning(ReadWarningText(warning, name));
}

void TForm1::OfferToRestoreBackup(const std::string& name) {
  const std::optional<core::TBackup> backup = core::FindBackup(name);
  if (!backup) return;
  if (!Confirm(u"ファイル「" + FromUtf8(name) + u"」の保存が中断されたときのバックアップ「" +
               FromUtf8(backup->Path) + u"」が残っています。\r\n"
               u"ファイルをバックアップの内容に戻してから開きますか？"))
    return;
  try {
    core::RestoreBackup(name, backup->Path);
  } catch (const core::EVarnelError& error) {
    throw EFileError(error.what(), WriteErrorText(error.what(), name, Grid));
  }
}

void TForm1::ClearDocument() {
  Grid.Clear();
  // Nothing of the last file's layout stays: heights, widths, alignment.
  Grid.SetDefaultRowHeight(core::Grid::StandardRowHeight);
  Grid.SetColCount(2);
  Grid.SetColWidth(0, core::Grid::HeaderColWidth);
  Grid.SetColWidth(1, core::Grid::DefaultColWidth);
  Grid.VAlignment = core::TVAlignment::Center;
  Grid.PrintOrientation = core::TPrintOrientation::Portrait;
  Grid.Col = Grid.RowIndex = 1;
  Grid.Selection = {1, 1, 1, 1};
}

void TForm1::SizeColumns() {
  // Only the cells that hold a text are measured: an empty one needs the
  // margins alone, which every column gets.
  const int emptyWidth = Grid.RowCount() > 1 ? platform_.TextWidth(u"", false) : 0;
  std::vector<int> widest(Grid.ColCount(), emptyWidth);
  for (int c = 1; c < Grid.ColCount(); ++c)
    widest[c] = std::max(widest[c], platform_.TextWidth(Grid.Cell(c, 0), true));
  for (int r = 1; r < Grid.RowCount(); ++r)
    for (int c = 1, held = Grid.HeldCols(r); c <= held; ++c)
      if (const std::u16string_view text = Grid.Cell(c, r); !text.empty())
        widest[c] = std::max(widest[c], platform_.TextWidth(text, false));
  for (int c = 1; c < Grid.ColCount(); ++c) Grid.SetColWidth(c, widest[c] + 4);
  // A picture is content too: the columns of its cell or merged area are
  // widened, evenly, until together they are as wide as the picture is drawn.
  for (const auto& [c, r] : Grid.PictureCells()) {
    const std::shared_ptr<core::TCellObject> object = Grid.CellObject(c, r);
    if (object->PictureWidth <= 0) continue;
    const core::TGridRect area = Grid.MergedArea(c, r);
    const int columns = area.Right - area.Left + 1;
    int width = 0;
    for (int k = area.Left; k <= area.Right; ++k) width += Grid.ColWidth(k);
    const int missing = object->PictureWidth - width;
    if (missing <= 0) continue;
    for (int k = area.Left; k <= area.Right; ++k)
      Grid.SetColWidth(k, Grid.ColWidth(k) + (missing + columns - 1) / columns);
  }
}

bool TForm1::HasDataToSave() {
  if (Grid.UsedRowCount() > 0) return true;
  ShowWarning(u"出力するデータがありません");
  return false;
}

bool TForm1::SaveCommand() {
  if (!HasDataToSave()) return false;
  TFileDialogOptions options = SaveDialog;
  if (!fileName_.empty()) {
    options.StartName = fileName_;
    options.StartFilter = IsSpreadsheetName(fileName_) || IsXlsxName(fileName_)
                              ? DialogFilterWorkbooks
                              : DialogFilterText;
  }
  std::optional<std::string> name = platform_.SaveDialog(options);
  return name && SaveFile(*name);
}

bool TForm1::Save() {
  if (fileOperationRunning_) return false;
  CommitEditor();
  if (fileName_.empty() || !writesBack_) return SaveCommand();
  return HasDataToSave() && SaveFile(fileName_);
}

bool TForm1::SaveFile(const std::string& name) {
  if (OutputUnicode == 0 && !IsSpreadsheetName(name) && !IsXlsxName(name) &&
      !ConfirmShiftJisChanges())
    return false;
  // A ".csv" or ".tsv" name decides the delimiter; the panel shows it.
  if (std::optional<char16_t> delimiter = SaveDelimiterForName(name)) {
    Grid.Delimiter = *delimiter;
    ShowDelimiter();
  }
  std::optional<EFileError> refused;
  {
    TFileOperation operation(platform_, StatusBar, fileOperationRunning_);
    Editor.TrimRows();
    Editor.TrimCols();
    KeepSelectionInGrid();
    platform_.GridChanged();
    try {
      WriteGridFile(Grid, name, OutputUnicode == 1, OutputMark == 1);
    } catch (const core::EVarnelError& error) {
      EFileError failure(error.what(), WriteErrorText(error.what(), name, Grid));
      if (!IsRefusedTarget(error.what())) throw failure;
      refused = std::move(failure);
    }
  }
  if (refused) {
    // The file was left as it was: the data may go under another name.
    if (!Confirm(refused->Japanese() + u"\r\n別の名前で保存しますか？")) return false;
    const std::optional<std::string> other = platform_.SaveDialog(SaveDialog);
    if (!other) return false;
    if (*other == name) throw *refused;
    return SaveFile(*other);
  }
  Editor.MarkSaved();
  fileName_ = name;
  writesBack_ = true;
  SetCaption(FromUtf8(name));
  return true;
}

void TForm1::GridFileProgress(int progress) {
  StatusBar.SetProgress(PanelInfo, progress);
  platform_.ProcessPendingEvents();
}

bool TForm1::ConfirmShiftJisChanges() {
  const text::TCp932Changes changes = text::FindCp932Changes(Grid);
  if (changes.Count == 0) return true;
  const std::string facts = "Shift-JISで表せない文字が " + std::to_string(changes.Count) +
                            " 文字あります（最初は " + std::to_string(changes.Row) + " 行 " +
                            std::to_string(changes.Col) + " 列）";
  return Confirm(FromUtf8(facts) + u"\r\n「?」などに置き換えて保存しますか？");
}

void TForm1::ShowWarning(std::u16string_view text) {
  platform_.ShowWarning(text);
}

bool TForm1::Confirm(std::u16string_view text) {
  return platform_.Confirm(text);
}

void TForm1::ShowAbout() {
  platform_.ShowAboutBox();
}

}  // namespace app
