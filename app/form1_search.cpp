// The main window's column search bar.
#include "app/form1.h"

#include <functional>
#include <optional>
#include <string>

#include "app/cell_matcher.h"

namespace app {

// Showing the bar keeps its text, its not-found flag and the last match. Hiding it goes through
// SearchTextChanged with empty text, which clears the text, disables the buttons and resets the
// not-found flag.
void TForm1::ToggleSearchBar() {
  SearchBar.Visible = !SearchBar.Visible;
  if (SearchBar.Visible) {
    SearchBarChanged();
    return;
  }
  SearchTextChanged(u"");
}

void TForm1::SearchTextChanged(std::u16string_view text) {
  CommitEditor();
  SearchBar.Text = text;
  SearchBar.ButtonsEnabled = !text.empty();
  if (!text.empty()) {
    // A new text always searches from row 1 downward, whatever the current cell. A miss clears the
    // remembered match and leaves the selection where it is.
    const std::optional<int> row = FindInColumn(1, +1);
    SearchBar.NotFound = !row;
    FoundRow(row);
  } else {
    SearchBar.NotFound = false;
  }
  SearchBarChanged();
}

void TForm1::SearchNext() {
  SearchOn(+1);
}

void TForm1::SearchPrev() {
  SearchOn(-1);
}

// From the last match on; past the end of the column the same press goes on
// from the other end, and the information panel says so.
void TForm1::SearchOn(int step) {
  CommitEditor();
  const int otherEnd = step > 0 ? 1 : Grid.RowCount() - 1;
  std::optional<int> row =
      FindInColumn(SearchBar.LastFoundRow ? *SearchBar.LastFoundRow + step : otherEnd, step);
  // A search from a remembered match that finds nothing is retried from row 1 (going down) or from
  // the last row (going up). Without a remembered match, the search already began there. E.g. with
  // 5 data rows, a match at 5 and step +1, the search starts at 6, which is past the end, so the
  // retry from 1 runs.
  const bool wrapped = !row && SearchBar.LastFoundRow;
  if (wrapped) row = FindInColumn(otherEnd, step);
  FoundRow(row);
  if (wrapped && row)
    StatusBar.SetText(PanelInfo, step > 0 ? u"末尾まで検索したので、先頭から検索しました"
                                          : u"先頭まで検索したので、末尾から検索しました");
  SearchBarChanged();
}

void TForm1::SearchClose() {
  CommitEditor();
  SearchBar.Visible = false;
  SearchBarChanged();
}

std::optional<int> TForm1::FindInColumn(int startRow, int step) {
  const int col = Grid.Col;
  // Column 0 and row 0 hold the headers and are never searched.
  if (SearchBar.Text.empty() || col < 1 || col >= Grid.ColCount()) return std::nullopt;
  const bool byReading = Fold == text::TFold::Reading;
  const TCellMatcher matcher(SearchBar.Text, Fold,
                             byReading ? ReadingOrder.Analyser().Reading(SearchBar.Text) : u"");
  int row = 0;
  // Captures row by reference, so whenever the matcher calls it, it reads the row the loop is at.
  const std::function<std::u16string()> cellReading = [&] {
    return ReadingOrder.CellReading(Grid, col, row);
  };
  for (row = startRow; row >= 1 && row < Grid.RowCount(); row += step)
    if (matcher.Matches(Grid.Cell(col, row), byReading ? cellReading : nullptr)) return row;
  return std::nullopt;
}

void TForm1::FoundRow(std::optional<int> row) {
  SearchBar.LastFoundRow = row;
  if (row) SelectCell(Grid.Col, *row);
}

void TForm1::SearchBarChanged() {
  if (SearchBar.OnChange) SearchBar.OnChange();
}

}  // namespace app
