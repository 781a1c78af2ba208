#pragma once
// Key index engine, private: the B+tree over the page store. Positions,
// walks in key order, and the changes (insert with splits, delete with
// merges), each change copying the pages on its path first.
#include "KeyIndexPages.h"

#include <cstdint>
#include <vector>

namespace qivlib::keyindex {

struct PathElem {
  uint32_t page;
  int idx;  // child taken in a branch; item in the leaf
};

// A position in the tree: the path from the root to an item. Valid while
// the store's generation is unchanged.
struct Pos {
  std::vector<PathElem> path;
  bool end = true;  // no item (past the end, or empty tree)
};

class Tree {
public:
  explicit Tree(PageStore& store) : s(store) {}

  // Descends to the first item for which before(item) is false; before must
  // be true for a prefix of the items in key order.
  template <class Before>
  Pos Seek(Before before) {
    Pos pos;
    if (!s.work.root) return pos;
    pos = Descend(before);
    pos.end = false;
    if (pos.path.back().idx >= s.Get(pos.path.back().page, 0).Count()) {
      if (!NextLeaf(pos)) pos.end = true;
    }
    return pos;
  }

  bool Next(Pos& pos);
  bool Prev(Pos& pos);
  bool First(Pos& pos);
  bool Last(Pos& pos);
  // The item at pos (not past the end).
  ItemRef At(const Pos& pos) { return s.Get(pos.path.back().page, 0).Item(pos.path.back().idx); }

  void Insert(const ItemRef& it);
  // Removes the item; false when there is none.
  bool Delete(const ItemRef& it);
  // Empties the index; the old pages are freed with the transaction.
  void Clear();

private:
  // The path to where before(item) turns false, staying in the leaf that
  // covers it (its index may be the leaf's count). The tree is not empty.
  template <class Before>
  Pos Descend(Before before) {
    Pos pos;
    uint32_t no = s.work.root;
    for (uint32_t level = s.work.height - 1;; --level) {
      Node n = s.Get(no, level);
      int lo = 0, hi = n.Count();
      while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (before(n.Item(mid))) lo = mid + 1;
        else hi = mid;
      }
      pos.path.push_back({no, lo});
      if (level == 0) break;
      no = n.Child(lo);
    }
    return pos;
  }

  // Moves to the first item of the following leaf (skipping empty ones).
  bool NextLeaf(Pos& pos);
  bool PrevLeaf(Pos& pos);
  void MakePathWritable(Pos& pos);
  uint32_t SplitInsert(uint32_t no, int pos, const uint8_t* item, uint32_t size, std::vector<uint8_t>& sep);
  void Rebalance(Pos& pos);
  void RemoveChild(uint32_t branch, int ci);

  PageStore& s;
};

}  // namespace qivlib::keyindex
