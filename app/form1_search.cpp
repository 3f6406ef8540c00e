// The main window's column search bar.
#include "app/form1.h"

#include <optional>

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

}  // namespace app
