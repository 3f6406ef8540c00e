// THashIndex: distinct items found by hash and comparison, at a bounded cost
// whatever the items are.
//
// Open addressing with linear probing over a power-of-two table kept at most
// half full. The hashes are keyed per process (core/keyed_hash.h), so crafted
// input cannot aim many items at one slot; and should a run of occupied slots
// still grow long, a probe stops after MaxProbes slots: the items it could
// not place go to a tree ordered by comparison. Every lookup therefore costs
// at most MaxProbes slots and O(log n) comparisons, even when all items share
// one hash.
//
// TOrder compares items, and lookup keys with items: for Id a, b and key k,
//   bool Less(Id a, Id b), Less(k, a), Less(a, k)   a strict weak order whose
//                                                   ties are the equal items
//   bool Equal(k, a)
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace core {

template <class TId, class TOrder, class TAllocator = std::allocator<std::pair<TId, uint64_t>>>
class THashIndex {
 public:
  static constexpr size_t MaxProbes = 64;

  explicit THashIndex(TOrder order = {})
      : order_(std::move(order)), tree_(TTreeLess{&order_, &work_}) {}
  // The tree's comparison points into the index.
  THashIndex(const THashIndex&) = delete;
  THashIndex& operator=(const THashIndex&) = delete;

  // The item equal to key, or nullptr.
  template <class TKey>
  const TId* Find(uint64_t hash, const TKey& key) {
    hash |= 1;
    if (!slots_.empty()) {
      const size_t mask = slots_.size() - 1;
      size_t at = (hash >> 1) & mask;
      for (size_t probe = 0; probe < MaxProbes && slots_[at].second; ++probe, at = (at + 1) & mask) {
        ++work_;
        if (slots_[at].second == hash && order_.Equal(key, slots_[at].first))
          return &slots_[at].first;
      }
    }
    if (tree_.empty()) return nullptr;
    const auto found = tree_.find(TLookup<TKey>{key});
    return found == tree_.end() ? nullptr : &*found;
  }

  // Adds an item that Find does not find.
  void Insert(uint64_t hash, TId id) {
    Reserve(count_ + 1);
    Place(hash, id);
    ++count_;
  }

  // Room for count items at half load at most.
  void Reserve(size_t count) {
    if (2 * count <= slots_.size()) return;
    size_t capacity = std::max<size_t>(16, slots_.size());
    while (capacity < 2 * count) capacity *= 2;
    TSlots old(capacity, TAllocator());
    old.swap(slots_);
    for (const auto& slot : old)
      if (slot.second) Place(slot.second, slot.first);
  }

  size_t Size() const { return count_; }
  // Slots visited and comparisons made by the tree so far: what the index
  // has cost, for tests that check it stays bounded.
  uint64_t Work() const { return work_; }

 private:
  // A slot: an item and its hash with the lowest bit set (0: empty); the
  // slot an item starts its probe at comes from the hash's other bits.
  using TSlots = std::vector<std::pair<TId, uint64_t>, TAllocator>;

  template <class TKey>
  struct TLookup {
    const TKey& Key;
  };
  struct TTreeLess {
    using is_transparent = void;
    const TOrder* Order;
    uint64_t* Work;
    bool operator()(const TId& a, const TId& b) const { return ++*Work, Order->Less(a, b); }
    template <class TKey>
    bool operator()(const TLookup<TKey>& k, const TId& b) const {
      return ++*Work, Order->Less(k.Key, b);
    }
    template <class TKey>
    bool operator()(const TId& a, const TLookup<TKey>& k) const {
      return ++*Work, Order->Less(a, k.Key);
    }
  };

  void Place(uint64_t hash, TId id) {
    hash |= 1;
    const size_t mask = slots_.size() - 1;
    size_t at = (hash >> 1) & mask;
    for (size_t probe = 0; probe < MaxProbes; ++probe, at = (at + 1) & mask) {
      if (!slots_[at].second) {
        slots_[at] = {id, hash};
        return;
      }
    }
    tree_.insert(id);
  }

  TOrder order_;
  uint64_t work_ = 0;
  TSlots slots_;
  std::set<TId, TTreeLess> tree_;
  size_t count_ = 0;
};

}  // namespace core
