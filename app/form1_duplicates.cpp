// The main window's duplicates and counts: the 同一視 toggle and the 重複
// panel's commands. The rows are grouped by core on the keys of the chosen
// level (app/same_text.h); each command is one change of the history.
#include <string>
#include <vector>

#include "app/busy_cursor.h"
#include "app/form1.h"
#include "app/same_text.h"
#include "app/utf8.h"
#include "reading/analyser.h"

namespace app {
namespace {

// 1234567 as "1,234,567".
std::u16string WithThousands(size_t number) {
  // The digits are built as narrow text and widened once at the end, so the separator loop only
  // has to handle ASCII.
  const std::string digits = std::to_string(number);
  std::string out;
  for (size_t k = 0; k < digits.size(); ++k) {
    // A comma goes before each digit that has a multiple of three digits after it. For "1234567"
    // (size 7), that is k = 1 (six digits follow) and k = 4 (three follow), giving "1,234,567".
    // The k > 0 test keeps "123" from getting a leading comma.
    if (k > 0 && (digits.size() - k) % 3 == 0) out += ',';
    out += digits[k];
  }
  return FromUtf8(out);
}

}  // namespace

void TForm1::ToggleFold() {
  // NextFold steps through the levels. The reading level needs the analyser, so that level is
  // tried before Fold changes.
  text::TFold next = text::NextFold(Fold);
  if (next == text::TFold::Reading) {
    try {
      // Asking for the analyser loads the reading dictionary. If that throws, the warning carries
      // the library's message, and the toggle lands on Exact instead of Reading. This way the
      // toggle never leaves Fold at a level it cannot group by.
      ReadingOrder.Analyser();
    } catch (const reading::EReadingUnavailable& e) {
      ShowWarning(u"読みの辞書を読み込めないため、読みでは同一視できません\r\n" +
                  FromUtf8(e.what()));
      next = text::TFold::Exact;
    }
  }
  // Fold is set before ShowFold, which reads it to choose the panel text.
  Fold = next;
  ShowFold();
  // A search in progress finds again under the new level.
  if (SearchBar.Visible && !SearchBar.Text.empty()) SearchTextChanged(SearchBar.Text);
}

void TForm1::ShowFold() {
  // Exact and KanaWidth are named; any other level shows the reading label.
  StatusBar.SetText(PanelFold, Fold == text::TFold::Exact       ? u"完全一致"
                               : Fold == text::TFold::KanaWidth ? u"かな・幅"
                                                                : u"読み");
}

void TForm1::DuplicatesMenu() {
  // The fixed item array is copied into the vector that the platform's menu takes. The chosen
  // index comes back as the callback's argument.
  const std::vector<std::u16string> items(std::begin(DuplicatesMenuItems),
                                          std::end(DuplicatesMenuItems));
  platform_.ShowCommandMenu(PanelDuplicates, items, [this](int item) {
    // The menu answers from the event loop: the same guards as a click.
    if (fileOperationRunning_) return;
    // Text still open in the in-place editor is committed first, so the grouping and sorting below
    // see it.
    CommitEditor();
    RunDuplicatesCommand(item);
  });
}

void TForm1::RunDuplicatesCommand(int item) {
  // The item index is matched against the three command constants. An unknown index does nothing.
  switch (item) {
    case ItemAddCounts:
      AddCounts();
      break;
    case ItemRemoveDuplicates:
      RemoveDuplicates();
      break;
    case ItemSortByCount:
      SortByCount();
      break;
    default:
      break;
  }
}

// Only the commands that write or delete texts call this. SortByCount does not, so sorting by
// count still runs in view mode.
bool TForm1::DuplicatesMayChangeTexts() {
  if (IsEditMode()) return true;
  ShowWarning(u"表示モードではデータを変更できません\r\n編集モードに切り替えてください");
  return false;
}

core::TTextGroups TForm1::GroupWords() {
  core::TSortProgress progress;
  // The keys follow the current Fold and get the same progress object that the grouping reports
  // to, so both show in one progress display.
  const core::TSameTextKeys keys = SameTextKeys(Fold, ReadingOrder, &progress);
  core::TTextGroups groups;
  // Rows are grouped on column 1's text. The result is assigned inside the lambda, which captures
  // groups by reference.
  RunShowingProgress([&] { groups = core::GroupRows(Grid, 1, keys); }, progress);
  return groups;
}

void TForm1::AddCounts() {
  if (!DuplicatesMayChangeTexts()) return;
  {
    // The busy cursor lives for the enclosing block, so it is restored on the early return too.
    TBusyCursor busy(platform_);
    const core::TTextGroups groups = GroupWords();
    // No groups means there is nothing to count: no column is added and no change goes into the
    // history.
    if (groups.Sizes.empty()) {
      StatusBar.SetText(PanelInfo, u"数える語がありません");
      return;
    }
    // Group is indexed by grid row, with entry 0 for the header row, so counts has one entry per
    // data row. Rows whose Group is NoGroup keep an empty string.
    std::vector<std::u16string> counts(groups.Group.size() - 1);
    for (size_t row = 1; row < groups.Group.size(); ++row)
      if (groups.Group[row] != core::NoGroup)
        counts[row - 1] = FromUtf8(std::to_string(groups.Sizes[groups.Group[row]]));
    // The counts go into the first column past the used ones. With two used columns that is column
    // 3, and the message says so.
    const int col = Grid.UsedColCount() + 1;
    Editor.FillEmptyColumn(col, counts);
    Grid.RenumberHeaders();
    platform_.GridChanged();
    StatusBar.SetText(PanelInfo, u"出現数を " + FromUtf8(std::to_string(col)) + u" 列目に付けました");
  }
}

void TForm1::RemoveDuplicates(bool withCounts) {
  if (!DuplicatesMayChangeTexts()) return;
  TBusyCursor busy(platform_);
  const core::TTextGroups groups = GroupWords();
  int kept = 0;
  // KeepFirstOrder returns a row order with the kept rows first and sets kept to their number.
  const std::vector<int32_t> order = core::KeepFirstOrder(groups, kept);
  // Data rows minus kept rows. For example, 8 rows with 4 kept leaves 4 to remove.
  const int removed = Grid.RowCount() - 1 - kept;
  // With withCounts set, the command goes on even without duplicates, so the counts column is
  // still added.
  if (removed == 0 && !withCounts) {
    StatusBar.SetText(PanelInfo, u"重複はありません");
    return;
  }
  // The kept rows move up, the duplicates below them go: one change.
  Editor.BeginGroup();
  // The grid is moved and then the same order is recorded. Together with the counts and the
  // removal, this sits inside one history group, so one undo restores the original rows.
  core::MoveRows(Grid, order);
  Editor.RecordSort(order);
  if (withCounts && !groups.Sizes.empty()) {
    std::vector<std::u16string> counts(kept);
    for (int at = 1; at <= kept; ++at)
      if (const int32_t group = groups.Group[order[at]]; group != core::NoGroup)
        counts[at - 1] = FromUtf8(std::to_string(groups.Sizes[group]));
    Editor.FillEmptyColumn(Grid.UsedColCount() + 1, counts);
  }
  // After the move, every row below the kept ones is a duplicate, so they all go in one call.
  if (removed > 0) Editor.RemoveRows(kept + 1, removed);
  Editor.EndGroup();
  Grid.RenumberHeaders();
  // The grid may have lost rows, so the selection is pulled back inside it.
  KeepSelectionInGrid();
  platform_.GridChanged();
  StatusBar.SetText(PanelInfo, removed == 0 ? std::u16string(u"重複はありません")
                                            : u"重複 " + WithThousands(removed) +
                                                  u" 行を削除しました");
}

void TForm1::SortByCount() {
  {
    TBusyCursor busy(platform_);
    core::TSortProgress progress;
    // Collation, keys and the sort all report to one progress object.
    const core::TCollate collate = TextCollate(progress);
    const core::TSameTextKeys keys = SameTextKeys(Fold, ReadingOrder, &progress);
    std::vector<int32_t> order;
    RunShowingProgress(
        [&] {
          order = core::SortByCount(Grid, SortFlags(), collate, keys, &progress, FirstSortedRow());
        },
        progress);
    // The sorted order is handed to the history by move, so a sort by count undoes as the other
    // sorts do.
    Editor.RecordSort(std::move(order));
    Grid.RenumberRows();
  }
  // Repaint and cell information come after the block, once the busy cursor is gone.
  platform_.Repaint();
  ShowCellInfo();
  StatusBar.SetText(PanelInfo, u"出現数順に並べ替えました");
}

}  // namespace app
