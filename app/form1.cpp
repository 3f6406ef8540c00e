#include "app/form1.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include "app/cell_matcher.h"
#include "app/file_io.h"
#include "app/utf8.h"
#include "core/row_sort.h"
#include "core/word_count.h"
#include "text/delimited_writer.h"

namespace app {
namespace {

constexpr int ModePanelWidth = 70;

// The busy cursor and the progress style of the information panel for the
// length of a file operation, restored on every way out, errors included.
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

// The busy cursor around a sort.
class TBusyCursor {
 public:
  explicit TBusyCursor(TPlatform& platform) : platform_(platform) { platform_.SetBusyCursor(true); }
  ~TBusyCursor() { platform_.SetBusyCursor(false); }

 private:
  TPlatform& platform_;
};

}  // namespace

TForm1::TForm1(TPlatform& platform) : platform_(platform) {
  Grid.Editing = true;  // the form's setting; the start switches to view mode
  Grid.OnFileProgress = [this](int progress) { GridFileProgress(progress); };
  Grid.OnGetFormat = [this](core::Grid& sender, int aCol, core::TSortStyle& aStyle,
                            std::u16string& aPrefix, std::u16string& aSuffix) {
    GridGetFormat(sender, aCol, aStyle, aPrefix, aSuffix);
  };
  Grid.OnCustomCompare.Handler = [this](core::Grid& sender, std::u16string_view str1,
                                        std::u16string_view str2,
                                        int& res) { GridCustomCompare(sender, str1, str2, res); };
  // GridCustomCompare is exactly CompareCellTexts under these flags, which lets
  // the sort count each cell once.
  Grid.OnCustomCompare.Flags = [this] { return SortFlags(); };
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
  SetCaption(NoFile);

  OpenDialog = {StatusBar.Panel(PanelOpen).HintTitle, std::u16string(DialogFilter)};
  SaveDialog = {StatusBar.Panel(PanelSave).HintTitle, std::u16string(DialogFilter)};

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
  if (Grid.FGridModified) canClose = Confirm(u"変更データが保存されていませんが\r\n終了しますか？");
}

void TForm1::StatusBarPanelClick(int panelIndex) {
  // Pending events run while a file is read or written; a second command then
  // would change the grid under the running one.
  if (fileOperationRunning_) return;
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

void TForm1::ShowSortOrder() {
  const bool many = SortByMany == 1, asc = SortByAsc == 1;
  const std::u16string countImage = many ? u"<img src=\"idx:6\">" : u"<img src=\"idx:5\">";
  StatusBar.SetText(PanelCountOrder, many ? u"多順" : u"少順");
  StatusBar.SetText(PanelSortWords, countImage + u" 語数");
  StatusBar.SetText(PanelSortChars, countImage + u" 文字数");
  StatusBar.SetText(PanelTextOrder, asc ? u"昇順" : u"降順");
  StatusBar.SetText(PanelSortText, asc ? u"<img src=\"idx:5\"> 文字" : u"<img src=\"idx:6\"> 文字");
}

void TForm1::SetCaption(std::u16string_view text) {
  caption_ = std::u16string(text) + u" - " + std::u16string(AppName);
  platform_.SetCaption(caption_);
}

void TForm1::SortRows(uint8_t word, uint8_t length) {
  SortByWord = word;
  SortByLen = length;
  {
    TBusyCursor busy(platform_);
    core::Sort(Grid, 1, core::TSortDirection::Ascending);
    Grid.RenumberRows();
  }
  platform_.Repaint();
}

void TForm1::GridGetFormat(core::Grid& sender, int aCol, core::TSortStyle& aStyle,
                           std::u16string& aPrefix, std::u16string& aSuffix) {
  aStyle = core::TSortStyle::Custom;
}

void TForm1::GridCustomCompare(core::Grid& sender, std::u16string_view str1,
                               std::u16string_view str2, int& res) {
  res = core::CompareCellTexts(str1, str2, SortFlags());
}

void TForm1::OpenCommand() {
  if (IsEditMode()) {
    ShowWarning(u"編集モードでファイルの読み込みはできません");
    return;
  }
  if (Grid.FGridModified) {
    if (!Confirm(u"データが保存されていませんが\r\n変更を破棄しますか？")) return;
    Grid.FGridModified = false;
  }
  std::optional<std::string> name = platform_.OpenDialog(OpenDialog);
  if (name) OpenFile(*name);
}

void TForm1::OpenFile(const std::string& name) {
  std::error_code error;
  const std::filesystem::path path(name);
  // A folder cannot be read as a file: it counts as missing.
  if (!std::filesystem::is_regular_file(path, error)) {
    ShowWarning(u"ファイルが見つかりません\r\n" + FromUtf8(name));
    return;
  }
  if (std::filesystem::file_size(path, error) == 0 && !error) {
    ShowWarning(u"ファイルが空です");
    return;
  }
  {
    TFileOperation operation(platform_, StatusBar, fileOperationRunning_);
    Grid.Clear();
    Grid.SetColCount(2);
    KeepSelectionInGrid();
    platform_.GridChanged();
    try {
      ReadGridFile(Grid, name);
    } catch (...) {
      KeepSelectionInGrid();
      platform_.GridChanged();
      throw;
    }
    Grid.RenumberHeaders();
    SizeColumns();
    Grid.FGridModified = false;
    SetViewMode();
    ShowMode();
    KeepSelectionInGrid();
    platform_.GridChanged();
  }
  SetCaption(FromUtf8(name));
}

void TForm1::SizeColumns() {
  for (int c = 1; c < Grid.ColCount(); ++c) {
    int widest = 0;
    for (int r = 0; r < Grid.RowCount(); ++r)
      widest = std::max(widest, platform_.TextWidth(Grid.Cell(c, r), r == 0));
    Grid.SetColWidth(c, widest + 4);
  }
}

void TForm1::SaveCommand() {
  if (Grid.UsedRowCount() == 0) {
    ShowWarning(u"出力するデータがありません");
    return;
  }
  std::optional<std::string> name = platform_.SaveDialog(SaveDialog);
  if (name) SaveFile(*name);
}

void TForm1::SaveFile(const std::string& name) {
  if (OutputUnicode == 0 && !IsSpreadsheetName(name) && !ConfirmShiftJisChanges()) return;
  TFileOperation operation(platform_, StatusBar, fileOperationRunning_);
  Grid.TrimRows();
  Grid.TrimCols();
  KeepSelectionInGrid();
  platform_.GridChanged();
  WriteGridFile(Grid, name, OutputUnicode == 1);
  Grid.FGridModified = false;
  SetCaption(FromUtf8(name));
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

void TForm1::SetViewMode() {
  Grid.Editing = false;
  AppendOnArrowDown = false;
  if (Grid.UsedRowCount() > 0) {
    const int before = Grid.RowCount();
    Grid.TrimRows();
    if (Grid.RowCount() != before) {
      KeepSelectionInGrid();
      platform_.GridChanged();
    }
  }
}

void TForm1::SetEditMode() {
  Grid.Editing = true;
  AppendOnArrowDown = true;
}

void TForm1::ShowMode() {
  const bool edit = IsEditMode();
  StatusBar.SetWidth(PanelEditMode, edit ? 0 : ModePanelWidth);
  StatusBar.SetWidth(PanelViewMode, edit ? ModePanelWidth : 0);
  modeImage_ = edit ? ImageEditMode : ImageViewMode;
  platform_.Repaint();
}

void TForm1::ToggleMode() {
  if (IsEditMode())
    SetViewMode();
  else
    SetEditMode();
  ShowMode();
}

void TForm1::GridKeyDown(int key, TShiftState shift) {
  if (IsViewMode() || fileOperationRunning_) return;
  const core::TGridRect sel = Grid.Selection;
  const int dataCols = Grid.ColCount() - core::Grid::FixedCols;
  const int selCols = sel.Right - sel.Left + 1, selRows = sel.Bottom - sel.Top + 1;
  const int lastRow = Grid.RowCount() - 1;
  if (selCols == dataCols) {
    if (key == KeyInsert && selRows == 1) {
      platform_.BeginUpdate();
      const int r = std::clamp(sel.Top, 1, lastRow + 1);
      Grid.InsertRows(r, 1);
      platform_.GridRowsInserted(r, 1);
      Grid.RenumberRows();
      SelectRow(r);
      Grid.FGridModified = true;
      platform_.EndUpdate();
    } else if (key == KeyDelete && sel.Top >= 1 && sel.Top <= lastRow) {
      platform_.BeginUpdate();
      int r = sel.Top;
      const int n = std::min(selRows, lastRow - r + 1);
      int s = r;
      // Deleting every data row keeps one empty row: put it in first.
      if (r == 1 && n == Grid.RowCount() - core::Grid::FixedRows) {
        Grid.InsertRows(1, 1);
        platform_.GridRowsInserted(1, 1);
        s = 2;
      }
      Grid.RemoveRows(s, n);
      platform_.GridRowsRemoved(s, n);
      Grid.RenumberRows();
      if (r > Grid.RowCount() - 1) --r;
      SelectRow(r);
      Grid.FGridModified = true;
      platform_.EndUpdate();
    }
    return;
  }
  if (selCols == 1 && selRows == 1) {
    if (key == KeyDown && sel.Top == lastRow) {
      platform_.BeginUpdate();
      Grid.InsertRows(Grid.RowCount(), 1);
      platform_.GridRowsInserted(lastRow + 1, 1);
      Grid.RenumberRows();
      platform_.EndUpdate();
    }
    if (key >= KeyFirstCharacter) platform_.OpenEditor();
  }
}

void TForm1::SelectRow(int row) {
  SelectCell(1, row);
  Grid.Selection = {1, row, std::max(1, Grid.ColCount() - 1), row};
  platform_.SelectionChanged();
}

void TForm1::SelectCell(int col, int row) {
  GridSelectCell(col, row);
  Grid.Col = col;
  Grid.RowIndex = row;
  Grid.Selection = {col, row, col, row};
  platform_.ScrollIntoView(col, row);
  platform_.SelectionChanged();
}

void TForm1::GridAutoAddRow(int row) {
  Grid.RenumberRows();
  platform_.Repaint();
}

void TForm1::GridColumnMoved(int fromIndex, int toIndex) {
  Grid.RenumberCols();
  platform_.Repaint();
}

void TForm1::GridSelectCell(int col, int row) {
  const bool show = IsViewMode() && !platform_.IsBusyCursor();
  StatusBar.SetText(PanelInfo, show ? CellInfo(Grid.Cell(col, row)) : u"");
}

std::u16string TForm1::CellInfo(std::u16string_view text) {
  const int chars = core::CountChars(text);
  const std::string info = "文字数:" + std::to_string(chars) + "(" + std::to_string(chars * 2) +
                           ") 語数:" + std::to_string(core::CountWords(text));
  return FromUtf8(info);
}

THAlign TForm1::GridGetAlignment(int row, int col) const {
  if (row == 0) return THAlign::Center;
  if (col == 0) return THAlign::Right;
  return THAlign::Left;
}

void TForm1::ToggleSearchBar() {
  SearchBar.Visible = !SearchBar.Visible;
  if (SearchBar.Visible) {
    SearchBarChanged();
    return;
  }
  SearchTextChanged(u"");
}

void TForm1::SearchTextChanged(std::u16string_view text) {
  SearchBar.Text = text;
  SearchBar.ButtonsEnabled = !text.empty();
  if (!text.empty()) {
    const std::optional<int> row = FindInColumn(1, +1);
    SearchBar.NotFound = !row;
    FoundRow(row);
  } else {
    SearchBar.NotFound = false;
  }
  SearchBarChanged();
}

void TForm1::SearchNext() {
  FoundRow(FindInColumn(SearchBar.LastFoundRow ? *SearchBar.LastFoundRow + 1 : 1, +1));
  SearchBarChanged();
}

void TForm1::SearchPrev() {
  const int start = SearchBar.LastFoundRow ? *SearchBar.LastFoundRow - 1 : Grid.RowCount() - 1;
  FoundRow(FindInColumn(start, -1));
  SearchBarChanged();
}

void TForm1::SearchClose() {
  SearchBar.Visible = false;
  SearchBarChanged();
}

std::optional<int> TForm1::FindInColumn(int startRow, int step) const {
  const int col = Grid.Col;
  if (SearchBar.Text.empty() || col < 1 || col >= Grid.ColCount()) return std::nullopt;
  const TCellMatcher matcher(SearchBar.Text);
  for (int r = startRow; r >= 1 && r < Grid.RowCount(); r += step)
    if (matcher.Matches(Grid.Cell(col, r))) return r;
  return std::nullopt;
}

void TForm1::FoundRow(std::optional<int> row) {
  SearchBar.LastFoundRow = row;
  if (row) SelectCell(Grid.Col, *row);
}

void TForm1::SearchBarChanged() {
  if (SearchBar.OnChange) SearchBar.OnChange();
}

void TForm1::ShowAbout() {
  platform_.ShowAboutBox();
}

void TForm1::KeepSelectionInGrid() {
  const int lastCol = std::max(1, Grid.ColCount() - 1), lastRow = std::max(1, Grid.RowCount() - 1);
  auto clampCol = [&](int c) { return std::clamp(c, 1, lastCol); };
  auto clampRow = [&](int r) { return std::clamp(r, 1, lastRow); };
  const core::TGridRect old = Grid.Selection;
  const int oldCol = Grid.Col, oldRow = Grid.RowIndex;
  Grid.Col = clampCol(Grid.Col);
  Grid.RowIndex = clampRow(Grid.RowIndex);
  Grid.Selection = {clampCol(old.Left), clampRow(old.Top), clampCol(old.Right),
                    clampRow(old.Bottom)};
  if (!(Grid.Selection == old) || Grid.Col != oldCol || Grid.RowIndex != oldRow)
    platform_.SelectionChanged();
}

}  // namespace app
