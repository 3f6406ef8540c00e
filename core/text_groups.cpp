#include "core/text_groups.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "core/hash_index.h"
#include "core/keyed_hash.h"
#include "core/text_kinds.h"

namespace core {
namespace {

uint64_t HashKey(std::string_view key) {
  return HashBytesKeyed(reinterpret_cast<const uint8_t*>(key.data()), key.size());
}

// Groups of kinds by equal keys: each group is known by the key of its
// first kind, and looked up by key.
struct TGroupOrder {
  const TCollationKeys* Keys;
  const std::vector<uint32_t>* FirstKey;  // by group: the index of its key
  std::string_view Key(uint32_t group) const { return Keys->Key((*FirstKey)[group]); }
  bool Less(uint32_t a, uint32_t b) const { return Key(a) < Key(b); }
  bool Less(std::string_view a, uint32_t b) const { return a < Key(b); }
  bool Less(uint32_t a, std::string_view b) const { return Key(a) < b; }
  bool Equal(std::string_view a, uint32_t b) const { return a == Key(b); }
};

}  // namespace

TTextGroups GroupRows(const Grid& grid, int col, const TSameTextKeys& keys) {
  TTextKinds kinds = GatherKinds(grid, col, false);
  // The kinds asked about: all but the empty text.
  std::vector<uint32_t> rows, asked;
  rows.reserve(kinds.FirstRows.size());
  asked.reserve(kinds.FirstRows.size());
  for (uint32_t kind = 0; kind < kinds.FirstRows.size(); ++kind) {
    if (grid.Cell(col, static_cast<int>(kinds.FirstRows[kind])).empty()) continue;
    rows.push_back(kinds.FirstRows[kind]);
    asked.push_back(kind);
  }
  // By kind: its group; kinds go in the order of their first rows, so the
  // groups come numbered in that order too.
  std::vector<int32_t> kindGroup(kinds.FirstRows.size(), NoGroup);
  kinds.FirstRows = std::vector<uint32_t>();
  uint32_t groupCount = 0;
  if (!keys) {
    for (const uint32_t kind : asked) kindGroup[kind] = static_cast<int32_t>(groupCount++);
  } else {
    TCollationKeys list;
    keys(grid, col, rows, list);
    if (list.Count() != rows.size())
      throw std::logic_error("the keys of the same text came in another count than the texts");
    std::vector<uint32_t> firstKey;  // by group
    THashIndex<uint32_t, TGroupOrder> index(TGroupOrder{&list, &firstKey});
    for (size_t k = 0; k < rows.size(); ++k) {
      const std::string_view key = list.Key(k);
      const uint64_t h = HashKey(key);
      if (const uint32_t* group = index.Find(h, key)) {
        kindGroup[asked[k]] = static_cast<int32_t>(*group);
        continue;
      }
      firstKey.push_back(static_cast<uint32_t>(k));
      index.Insert(h, groupCount);
      kindGroup[asked[k]] = static_cast<int32_t>(groupCount++);
    }
  }

  TTextGroups groups;
  groups.Group = std::move(kinds.Kind);
  groups.Sizes.assign(groupCount, 0);
  for (size_t row = 1; row < groups.Group.size(); ++row) {
    const int32_t group = kindGroup[groups.Group[row]];
    groups.Group[row] = group;
    if (group != NoGroup) ++groups.Sizes[group];
  }
  return groups;
}

std::vector<int32_t> KeepFirstOrder(const TTextGroups& groups, int& kept) {
  const size_t rowCount = groups.Group.size();
  std::vector<int32_t> order(std::max<size_t>(rowCount, 1));
  std::vector<bool> seen(groups.Sizes.size());
  size_t at = 1;
  for (size_t row = 1; row < rowCount; ++row) {
    const int32_t group = groups.Group[row];
    if (group != NoGroup && seen[group]) continue;
    if (group != NoGroup) seen[group] = true;
    order[at++] = static_cast<int32_t>(row);
  }
  kept = static_cast<int>(at - 1);
  std::fill(seen.begin(), seen.end(), false);
  for (size_t row = 1; row < rowCount; ++row) {
    const int32_t group = groups.Group[row];
    if (group == NoGroup) continue;
    if (seen[group]) order[at++] = static_cast<int32_t>(row);
    seen[group] = true;
  }
  return order;
}

std::vector<int32_t> SortByCount(Grid& grid, const TSortFlags& flags, const TCollate& collate,
                                 const TSameTextKeys& keys, TSortProgress* progress,
                                 int firstRow) {
  const int rowCount = grid.RowCount();
  firstRow = std::max(firstRow, 1);
  // The text order first: groups of one size then go by the first text of
  // each in it, and the groups come numbered in that order.
  TSortFlags textFlags = flags;
  textFlags.SortByWord = textFlags.SortByLen = 0;
  std::vector<int32_t> textOrder =
      Sort(grid, 1, TSortDirection::Ascending, textFlags, collate, progress, firstRow);
  if (rowCount < firstRow + 2) return {};
  if (textOrder.empty()) {
    textOrder.resize(rowCount);
    for (int at = 0; at < rowCount; ++at) textOrder[at] = at;
  }
  TTextGroups groups;
  try {
    groups = GroupRows(grid, 1, keys);
  } catch (...) {
    std::vector<int32_t> back(textOrder.size());
    for (size_t at = 0; at < textOrder.size(); ++at) back[textOrder[at]] = static_cast<int32_t>(at);
    MoveRows(grid, back);
    throw;
  }
  // A header row is no word.
  for (int r = 1; r < firstRow; ++r)
    if (int32_t& group = groups.Group[r]; group != NoGroup) {
      --groups.Sizes[group];
      group = NoGroup;
    }

  // Positions in the text order, sorted by group size, group, and where the
  // row stood before the sort.
  const bool many = flags.SortByMany == 1;
  std::vector<int32_t> positions(rowCount);
  for (int at = 0; at < rowCount; ++at) positions[at] = at;
  auto rank = [&](int32_t at) -> uint64_t {
    const int32_t group = groups.Group[at];
    if (group == NoGroup) return UINT64_MAX;
    const uint64_t size = groups.Sizes[group];
    return (many ? UINT32_MAX - size : size) << 32 | static_cast<uint32_t>(group);
  };
  std::stable_sort(positions.begin() + firstRow, positions.end(), [&](int32_t a, int32_t b) {
    const uint64_t ra = rank(a), rb = rank(b);
    if (ra != rb) return ra < rb;
    return ra != UINT64_MAX && textOrder[a] < textOrder[b];
  });
  MoveRows(grid, positions);
  std::vector<int32_t> order(rowCount);
  for (int at = 0; at < rowCount; ++at) order[at] = textOrder[positions[at]];
  return order;
}

}  // namespace core
