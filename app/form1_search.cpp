// The main window's column search bar.
#include "app/form1.h"

#include <functional>
#include <optional>
#include <string>

#include "app/cell_matcher.h"

namespace app {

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
    const std::optional<int> row = FindInColumn(1, +1);
    SearchBar.NotFound = !row;
    FoundRow(row);
  } else {
    SearchBar.NotFound = false;
  }
  SearchBarChanged();
}

void TForm1::SearchNext() {
  CommitEditor();
  FoundRow(FindInColumn(SearchBar.LastFoundRow ? *SearchBar.LastFoundRow + 1 : 1, +1));
  SearchBarChanged();
}

void TForm1::SearchPrev() {
  CommitEditor();
  const int start = SearchBar.LastFoundRow ? *SearchBar.LastFoundRow - 1 : Grid.RowCount() - 1;
  FoundRow(FindInColumn(start, -1));
  SearchBarChanged();
}

void TForm1::SearchClose() {
  CommitEditor();
  SearchBar.Visible = false;
  SearchBarChanged();
}

std::optional<int> TForm1::FindInColumn(int startRow, int step) {
  const int col = Grid.Col;
  if (SearchBar.Text.empty() || col < 1 || col >= Grid.ColCount()) return std::nullopt;
  const bool byReading = Fold == text::TFold::Reading;
  const TCellMatcher matcher(SearchBar.Text, Fold,
                             byReading ? ReadingOrder.Analyser().Reading(SearchBar.Text) : u"");
  int row = 0;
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
