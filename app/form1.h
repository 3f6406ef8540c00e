// The main window's logic, without a window toolkit: the settings, the commands
// of the command bar, open and save, the modes and row editing, the column
// search and the cell information. It owns the table document and the bar's
// panels and speaks to the screen only through TPlatform.
#pragma once

#include <chrono>
#include <functional>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_status_bar.h"
#include "app/document_editor.h"
#include "app/platform.h"
#include "app/search_bar.h"
#include "app/ui_texts.h"
#include "core/grid.h"
#include "core/row_sort.h"
#include "core/text_groups.h"
#include "reading/reading_order.h"
#include "text/fold.h"

namespace app {

// Key codes GridKeyDown acts on (the classic virtual-key numbers). Every key
// with a code of 48 or more (digits, letters, keypad, function keys, the other
// character keys) counts as a character key.
enum TKeyCode : int {
  KeyDown = 40,
  KeyInsert = 45,
  KeyDelete = 46,
  KeyFirstCharacter = 48,
};

struct TShiftState {
  bool Shift = false, Ctrl = false, Alt = false;
};

enum class THAlign { Left, Center, Right };

class TForm1 {
 public:
  // Call FormCreate once the platform is ready to be used.
  explicit TForm1(TPlatform& platform);
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // Window events.
  void FormCreate();
  void FormActivate();
  void FormCloseQuery(bool& canClose);
  void StatusBarPanelClick(int panelIndex);

  // Settings shown on the command bar.
  void ToggleDelimiter();
  void ShowDelimiter();
  void ToggleEncoding();
  void ShowEncoding();
  void ToggleCountOrder();
  void ToggleTextOrder();
  // コード順 (code order, the start setting) or 読み順 (reading order) for the
  // text step of the three sorts. Turning the reading order on loads its
  // dictionary; when that fails a warning says why and the code order stays.
  void ToggleCollation();
  void ShowSortOrder();
  // 見出し行: whether row 1 is a header that every sort leaves in place.
  void ToggleHeaderRow();
  void ShowHeaderRow();
  // The caption: "*" while there are unsaved changes, the file's name (or
  // "no file"), " - varnel".
  void SetCaption(std::u16string_view text);
  void ShowCaption();
  const std::u16string& Caption() const { return caption_; }

  // Sorting rows by column 1; word and length are 0 or 1.
  void SortRows(uint8_t word, uint8_t length);

  // Open and save; file names are bytes as the file system holds them, shown
  // with U+FFFD where they are not UTF-8. Errors of the file layers
  // (core::EVarnelError) propagate.
  void OpenCommand();
  // A file named on the command line or dropped on the window: the open
  // command's guards, then OpenFile.
  void OpenGivenFile(const std::string& name);
  // Opens the file as it is (no guards of the command). A name ending in
  // .csv reads commas, .tsv or .txt tabs, any other the delimiter the panel
  // shows; the panel then shows the one used. Errors of the file layers come
  // as EFileError.
  void OpenFile(const std::string& name);
  // Save As (the save panel, Ctrl+Shift+S): the save dialog, starting from
  // the open file's name, folder and the filter of its kind. True when the
  // document was written.
  bool SaveCommand();
  // Ctrl+S: the open file written in its format, without a dialog; a new
  // document, or a file that cannot be written as it was read, goes to Save
  // As. True when the document was written.
  bool Save();
  // Writes the document to `name`; that file is then the open one. False
  // when the user declined a lossy save.
  bool SaveFile(const std::string& name);
  // The file the document was opened from or last saved to; empty for a new
  // document.
  const std::string& FileName() const { return fileName_; }
  // Asks whether to give the file the content of a complete backup that an
  // interrupted save left beside it, and does so on Yes.
  void OfferToRestoreBackup(const std::string& name);
  // Whether the grid may grow to a data area of rows by cols; if not, the
  // cap's warning is shown.
  bool RoomInGrid(int64_t rows, int64_t cols);
  void GridFileProgress(int progress);

  void ShowWarning(std::u16string_view text);
  bool Confirm(std::u16string_view text);

  // Modes: edit mode is Grid.Editing.
  bool IsEditMode() const { return Grid.Editing; }
  bool IsViewMode() const { return !Grid.Editing; }
  void SetViewMode();
  void SetEditMode();
  void ShowMode();
  void ToggleMode();
  // The picture cell (0, 0) shows: ImageEditMode or ImageViewMode.
  int ModeImageIndex() const { return modeImage_; }

  // Grid events. The view calls GridKeyDown before its own handling of the
  // key and GridSelectCell whenever the current cell is about to become
  // (col, row). GridAutoAddRow and GridColumnMoved follow AppendRow and
  // MoveColumn.
  // In edit mode: Delete empties the selected cells; Insert on one whole
  // row inserts a row above it; any character key on one cell opens the
  // editor; the down arrow on the last row appends a row.
  void GridKeyDown(int key, TShiftState shift);
  // Ctrl++ and the context menu's 行を挿入: as many empty rows as the
  // selection spans, above it, selected. Edit mode only.
  void InsertRowsAboveSelection();
  // Ctrl+- and 行を削除: the rows the selection spans; deleting every row
  // leaves one empty row. Edit mode only.
  void DeleteSelectedRows();
  void GridAutoAddRow(int row);
  void GridColumnMoved(int fromIndex, int toIndex);

  // Changes the user makes in the view, all through Editor and in edit mode
  // only. SetCellText: an in-place edit ended keeping its text. CutCells
  // empties the selected cells (the view copies them first); PasteCells
  // writes rows of texts from the selection's top left cell on, growing the
  // grid where they reach beyond it. AppendRow:
  // the cursor moved on past the last row. MoveColumn: a column header was
  // dragged from `from` to `to` (also in view mode).
  void SetCellText(int col, int row, std::u16string_view text);
  void CutCells();
  void PasteCells(const TCellRows& rows);
  void AppendRow();
  void MoveColumn(int from, int to);
  // Ctrl+Z and Ctrl+Y (Ctrl+Shift+Z); in view mode only for the changes
  // that keep the texts (sorts, moved columns, appended rows).
  void Undo();
  void Redo();
  void GridSelectCell(int col, int row);
  THAlign GridGetAlignment(int row, int col) const;
  // The cell information text "文字数:%d(%d) 語数:%d" of a cell text.
  static std::u16string CellInfo(std::u16string_view text);
  // The current cell's information: CellInfo, and in the reading order the
  // reading the order uses for the cell (" 読み: とうきょう"; stored furigana
  // as stored).
  std::u16string CurrentCellInfo(int col, int row);

  // The column search bar.
  void ToggleSearchBar();
  void SearchTextChanged(std::u16string_view text);  // search from scratch
  void SearchNext();                                 // find-next button, Enter
  void SearchPrev();                                 // find-previous button, Ctrl+Enter
  void SearchClose();                                // close button: hides, keeps the text

  void ShowAbout();

  // Duplicates and counts of the words in column 1 (form1_duplicates.cpp),
  // under the same-word level Fold, which the search bar follows too.
  // 同一視: 完全一致 → かな・幅 → 読み; turning the reading level on loads
  // the reading dictionary, and when that fails a warning says why and the
  // level goes back to 完全一致.
  void ToggleFold();
  void ShowFold();
  // The 重複 panel: a menu of the commands below (DuplicatesMenuItems).
  void DuplicatesMenu();
  void RunDuplicatesCommand(int item);
  // 出現数を付ける: a column after the last used one holding, for each row
  // with a word, how many rows hold the same word. Edit mode only.
  void AddCounts();
  // 重複を削除: keeps the first row of each group of the same words, in the
  // order the rows had, and removes the others; withCounts adds the count
  // column too, holding each group's size on its kept row. Edit mode only.
  void RemoveDuplicates(bool withCounts = false);
  // 出現数順に並べ替え: rows by the size of their group (larger first under
  // 多順), groups of one size in the text order (コード順 or 読み順, 昇順 or
  // 降順), the rows of a group together in the order they had.
  void SortByCount();

  // Run-time settings, each 0 or 1.
  uint8_t SortByWord = 0;
  uint8_t SortByLen = 0;
  uint8_t SortByMany = 1;
  uint8_t SortByAsc = 1;
  uint8_t OutputUnicode = 0;
  // UTF-8 output begins with a byte-order mark; 0 only after opening a UTF-8
  // file that had none (choosing UTF8 on the bar sets it again).
  uint8_t OutputMark = 1;
  uint8_t FirstTime = 1;
  uint8_t SortByReading = 0;  // 1: the reading order
  // 1: row 1 is a header, left in place by every sort. Opening a workbook
  // sets it when row 1 looks like one (LooksLikeHeaderRow), delimited text
  // clears it.
  uint8_t HeaderRow = 0;
  text::TFold Fold = text::TFold::Exact;  // the same-word level (同一視)

  core::Grid Grid;
  // The one way the program changes Grid; it keeps the undo history and the
  // modified flag.
  TDocumentEditor Editor{Grid};
  TCommandStatusBar StatusBar;
  TSearchBar SearchBar;
  bool AppendOnArrowDown = true;  // the down arrow on the last row appends a row
  TFileDialogOptions OpenDialog, SaveDialog;
  // The reading order's analyser and the keys it worked out, kept by text.
  reading::TReadingOrder ReadingOrder;

  // Whether a file's name sets the delimiter it is read with (varnel-batch
  // turns this off when told the delimiter).
  bool DelimiterFromName = true;
  // Whether opening delimited text sets the output encoding to the file's
  // (varnel-batch turns this off when told the encoding).
  bool EncodingFromFile = true;
  // Whether opening a file beside which an interrupted save left a complete
  // backup asks to restore it (varnel-batch warns on its own instead).
  bool OfferBackups = true;
  // The warnings the last open showed about what it read (bytes that are no
  // characters, a quote never closed, a cell's text cut to what a cell
  // holds); the file was read nonetheless.
  size_t ReadWarnings() const { return readWarnings_; }
  // A sort that runs longer shows its progress and keeps the window painted.
  std::chrono::milliseconds SortProgressAfter{500};

  // True while a file is read or written or a long sort runs: pending events
  // run then, and the view must not let the user change the grid.
  bool FileOperationRunning() const { return fileOperationRunning_; }

 private:
  // Both open paths: edit mode refuses, unsaved changes are given up only
  // when the user agrees. True when the open may go on.
  bool ReadyToOpen();
  // With unsaved changes, asks 「変更を保存しますか？」: 保存 saves as Ctrl+S
  // does. True when the caller may go on (saved, or the changes given up).
  bool AskToSaveChanges();
  // Whether there is anything to write; warns when there is not.
  bool HasDataToSave();
  // Empties the document and its layout for the next file.
  void ClearDocument();
  void SizeColumns();
  // Sorts by column 1 under the sort settings and the collation, showing the
  // progress of a long sort; the order the rows were put in, as core::Sort
  // gives it.
  std::vector<int32_t> SortShowingProgress(const core::TCollate& collate,
                                           core::TSortProgress& progress);
  // Runs work on a thread of its own, showing progress once it runs long.
  void RunShowingProgress(const std::function<void()>& work, core::TSortProgress& progress);
  // The text order's collation: the reading order's keys under 読み順.
  core::TCollate TextCollate(core::TSortProgress& progress);
  // The rows grouped by their column-1 words under Fold, showing progress.
  core::TTextGroups GroupWords();
  // Duplicates and counts change texts: in view mode a warning says so.
  bool DuplicatesMayChangeTexts();
  // Before a Shift-JIS save: when some characters cannot be written as they
  // are, asks whether to save them replaced (No is the default).
  bool ConfirmShiftJisChanges();
  // Makes (col, row) the current and only selected cell and scrolls to it.
  void SelectCell(int col, int row);
  // Selects rows row … row + count − 1 across all data columns, the first
  // cell of the first current.
  void SelectRows(int row, int count);
  // The first row from startRow on, going by step (+1 down, -1 up), whose cell
  // in the current column matches the search text under Fold.
  std::optional<int> FindInColumn(int startRow, int step);
  // Remembers a search's result and moves the current cell to a match.
  void FoundRow(std::optional<int> row);
  void SearchBarChanged();
  // Find-next (+1) or find-previous (-1).
  void SearchOn(int step);
  // The information panel for the current cell, after its text may have
  // changed under it (a sort, an edit, an undo).
  void ShowCellInfo() { GridSelectCell(Grid.Col, Grid.RowIndex); }
  core::TSortFlags SortFlags() const { return {SortByWord, SortByLen, SortByMany, SortByAsc}; }
  // The first row the sorts move.
  int FirstSortedRow() const { return HeaderRow == 1 ? 2 : 1; }
  // Keeps the current cell and the selection inside the data area after the
  // counts shrank.
  void KeepSelectionInGrid();
  // Shows the document after an undo or redo that touched `area`.
  void ShowHistoryStep(const std::optional<core::TGridRect>& area);
  // Before a command runs, an open in-place editor keeps its text.
  void CommitEditor();

  TPlatform& platform_;
  std::u16string captionName_ = std::u16string(NoFile);
  std::u16string caption_;
  std::string fileName_;
  // Whether a save in the name's format writes the file back as it was read
  // (not so for a workbook under a name of another kind).
  bool writesBack_ = false;
  int modeImage_ = ImageViewMode;
  bool fileOperationRunning_ = false;
  size_t readWarnings_ = 0;
};

}  // namespace app
