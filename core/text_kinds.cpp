/*
 * Numbers a column's distinct texts. Every data row is hashed first, then the rows are walked in
 * order and each text is looked up in a hash index whose entries are kinds, compared through the
 * text of their first row. Each text that is not found gets a new kind.
 */
#include "core/text_kinds.h"

#include <string_view>

#include "core/cell_compare.h"
#include "core/hash_index.h"
#include "core/row_sort.h"
#include "core/run_both.h"

namespace core {

TTextKinds GatherKinds(const Grid& grid, int col, bool fold) {
  const size_t rowCount = static_cast<size_t>(grid.RowCount());
  TTextKinds result;
  // Kind[row] holds the row's hash first, then its kind.
  std::vector<int32_t>& kinds = result.Kind;
  kinds.resize(rowCount);
  auto hash = [&](size_t from, size_t to) {
    for (size_t row = from; row < to; ++row)
      kinds[row] = static_cast<int32_t>(HashText(grid.Cell(col, static_cast<int>(row)), fold));
  };
  // n counts the data rows. One thread hashes rows 1 to middle - 1 and the other the rest; with
  // one row or none, middle is 1 and the first half is empty.
  const size_t n = rowCount == 0 ? 0 : rowCount - 1;
  const size_t middle = 1 + n / 2;
  // Column 0's row numbers are made on first reading, which one thread does.
  RunBoth(
      col != 0 && n >= ParallelItems, [&] { hash(1, middle); },
      [&] { hash(middle, rowCount); });

  std::vector<uint32_t>& firstRows = result.FirstRows;  // by kind
  // Kinds, and texts looked up, in the column's order: ties are equal texts.
  struct TKindOrder {
    const Grid* G;
    int Col;
    bool Fold;
    const std::vector<uint32_t>* FirstRows;
    std::u16string_view Text(uint32_t kind) const {
      return G->Cell(Col, static_cast<int>((*FirstRows)[kind]));
    }
    int Compare(std::u16string_view a, std::u16string_view b) const {
      return Fold ? CompareText(a, b) : a.compare(b);
    }
    bool Less(uint32_t a, uint32_t b) const { return Compare(Text(a), Text(b)) < 0; }
    bool Less(std::u16string_view a, uint32_t b) const { return Compare(a, Text(b)) < 0; }
    bool Less(uint32_t a, std::u16string_view b) const { return Compare(Text(a), b) < 0; }
    // Equal texts must have the same length, so the compare runs only when the lengths match.
    bool Equal(std::u16string_view a, uint32_t b) const {
      const std::u16string_view text = Text(b);
      return a.size() == text.size() && Compare(a, text) == 0;
    }
  };
  THashIndex<uint32_t, TKindOrder> index(TKindOrder{&grid, col, fold, &firstRows});
  index.Reserve(512);
  for (size_t row = 1; row < rowCount; ++row) {
    // The hash was stored as int32 and is cast back to the same 32 bits before this row's slot is
    // overwritten with its kind.
    const uint32_t h = static_cast<uint32_t>(kinds[row]);
    const std::u16string_view text = grid.Cell(col, static_cast<int>(row));
    if (const uint32_t* kind = index.Find(h, text)) {
      kinds[row] = static_cast<int32_t>(*kind);
      continue;
    }
    // Kinds are numbered as they first occur, so kind k's first row is FirstRows[k], and it
    // increases with k.
    const uint32_t kind = static_cast<uint32_t>(firstRows.size());
    firstRows.push_back(static_cast<uint32_t>(row));
    index.Insert(h, kind);
    kinds[row] = static_cast<int32_t>(kind);
  }
  return result;
}

}  // namespace core
