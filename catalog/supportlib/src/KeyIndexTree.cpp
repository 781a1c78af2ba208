// Key index engine: the B+tree's walks and changes.
#include "KeyIndexTree.h"

#include <cstring>

namespace qivlib::keyindex {

// Climbs from the leaf's parent to the lowest branch that has a child right of the one taken,
// steps to that child and goes down its leftmost children with idx 0. An empty leaf reached this
// way is skipped by going round again, and the result is false when no branch has a child left.
// Example: root count 3 and path [{root,1},{leaf,3}] move to root child 2, item 0.
bool Tree::NextLeaf(Pos& pos) {
  for (;;) {
    int k = int(pos.path.size()) - 2;
    while (k >= 0) {
      Node b = s.Get(pos.path[size_t(k)].page, s.work.height - 1 - uint32_t(k));
      if (pos.path[size_t(k)].idx < b.Count()) break;
      --k;
    }
    if (k < 0) return false;
    pos.path.resize(size_t(k) + 1);
    pos.path.back().idx++;
    uint32_t level = s.work.height - 1 - uint32_t(k);
    uint32_t no = s.Get(pos.path.back().page, level).Child(pos.path.back().idx);
    while (level-- > 0) {
      pos.path.push_back({no, 0});
      if (level > 0) no = s.Get(no, level).Child(0);
    }
    if (s.Get(pos.path.back().page, 0).Count() > 0) return true;
  }
}

// The mirror of NextLeaf: it climbs while the child taken is the leftmost, steps one child left
// and goes down the rightmost children, which are index Count() in a branch and Count() - 1 in a
// leaf. An empty leaf gives -1, and the loop climbs again.
bool Tree::PrevLeaf(Pos& pos) {
  for (;;) {
    int k = int(pos.path.size()) - 2;
    while (k >= 0 && pos.path[size_t(k)].idx == 0) --k;
    if (k < 0) return false;
    pos.path.resize(size_t(k) + 1);
    pos.path.back().idx--;
    uint32_t level = s.work.height - 1 - uint32_t(k);
    uint32_t no = s.Get(pos.path.back().page, level).Child(pos.path.back().idx);
    while (level-- > 0) {
      Node n = s.Get(no, level);
      int last = level > 0 ? n.Count() : n.Count() - 1;
      pos.path.push_back({no, last});
      if (level > 0) no = n.Child(last);
    }
    if (pos.path.back().idx >= 0) return true;
  }
}

// On failure pos is restored, so it stays on the last item instead of becoming end.
bool Tree::Next(Pos& pos) {
  if (pos.end) return false;
  Node leaf = s.Get(pos.path.back().page, 0);
  if (pos.path.back().idx + 1 < leaf.Count()) {
    pos.path.back().idx++;
    return true;
  }
  Pos save = pos;
  if (NextLeaf(pos)) return true;
  pos = save;
  return false;
}

bool Tree::Prev(Pos& pos) {
  if (pos.end) return Last(pos);
  if (pos.path.back().idx > 0) {
    pos.path.back().idx--;
    return true;
  }
  Pos save = pos;
  if (PrevLeaf(pos)) return true;
  pos = save;
  return false;
}

bool Tree::First(Pos& pos) {
  pos = Seek([](const ItemRef&) { return false; });
  return !pos.end;
}

// An empty last leaf (idx -1) sends PrevLeaf after the last item elsewhere; on false pos is left
// unchanged.
bool Tree::Last(Pos& pos) {
  Pos p;
  if (!s.work.root) return false;
  uint32_t no = s.work.root;
  for (uint32_t level = s.work.height - 1;; --level) {
    Node n = s.Get(no, level);
    int idx = level > 0 ? n.Count() : n.Count() - 1;
    p.path.push_back({no, idx});
    if (level == 0) break;
    no = n.Child(idx);
  }
  p.end = false;
  if (p.path.back().idx < 0 && !PrevLeaf(p)) return false;
  pos = p;
  return true;
}

// Makes every page on the path belong to the transaction, fixing the
// child pointers of the copies.
void Tree::MakePathWritable(Pos& pos) {
  // work.root follows the root's copy. Each later step reads a parent through Data, which holds
  // because that parent became writable in the step before.
  uint32_t level = s.work.height - 1;
  uint32_t no = s.Writable(pos.path[0].page, level);
  pos.path[0].page = no;
  s.work.root = no;
  for (size_t k = 1; k < pos.path.size(); ++k) {
    --level;
    Node parent{s.Data(pos.path[k - 1].page)};
    uint32_t c = parent.Child(pos.path[k - 1].idx);
    uint32_t w = s.Writable(c, level);
    // Only a copy, which has a new page number, needs the parent's pointer changed.
    if (w != c) Node{s.Data(pos.path[k - 1].page)}.SetChild(pos.path[k - 1].idx, w);
    pos.path[k].page = w;
  }
}

// Splits the items of page no plus one new item at position pos into no
// and a new right page. Returns the separator (encoded in sep) and the
// new page.
uint32_t Tree::SplitInsert(uint32_t no, int pos, const uint8_t* item, uint32_t size, std::vector<uint8_t>& sep) {
  // The page is rebuilt in place, so items point into this copy of it.
  Page old;
  std::memcpy(old.d, s.Data(no), kPageSize);
  Node src{old.d};
  bool leaf = src.IsLeaf();
  int count = src.Count();
  std::vector<std::pair<const uint8_t*, uint32_t>> items;
  items.reserve(size_t(count) + 1);
  for (int i = 0; i < count; ++i) {
    if (i == pos) items.push_back({item, size});
    items.push_back({old.d + src.Slot(i), src.ItemSize(i)});
  }
  if (pos == count) items.push_back({item, size});
  uint32_t total = 0;
  for (auto& it : items) total += it.second + 2;
  // Split by bytes; both halves keep at least one item (a branch's
  // middle item moves up).
  size_t m = 0;
  // m counts the items that fit in half the bytes, slots included. Four 100-byte items give 102
  // each, a total of 408 and a half of 204, so m = 2. A branch keeps m at most size - 2, so the
  // right page keeps an item besides the middle one that goes up.
  uint32_t acc = 0;
  while (m < items.size() - 1 && acc + items[m].second + 2 <= total / 2) acc += items[m++].second + 2;
  if (m == 0) m = 1;
  if (!leaf && m >= items.size() - 1) m = items.size() - 2;
  uint32_t right = s.Alloc();
  uint8_t* lp = s.Data(no);
  uint8_t* rp = s.Data(right);
  uint8_t level = src.Level();
  if (leaf) {
    InitNode(lp, kLeaf, 0, 0);
    InitNode(rp, kLeaf, 0, 0);
    for (size_t i = 0; i < m; ++i) AppendRaw(lp, items[i].first, items[i].second);
    for (size_t i = m; i < items.size(); ++i) AppendRaw(rp, items[i].first, items[i].second);
    // The leaf separator copies the right page's first item and appends the right page's number as
    // its child.
    const uint8_t* f = items[m].first;
    sep.assign(f, f + f[0] + 5);
    sep.resize(sep.size() + 4);
    St32(sep.data() + f[0] + 5, right);
  } else {
    // A branch's middle item goes up: its child becomes the right page's leftmost child, and its
    // own child becomes the right page.
    const uint8_t* mid = items[m].first;
    uint32_t midChild = Ld32(mid + 5 + mid[0]);
    InitNode(lp, kBranch, level, src.LeftChild());
    InitNode(rp, kBranch, level, midChild);
    for (size_t i = 0; i < m; ++i) AppendRaw(lp, items[i].first, items[i].second);
    for (size_t i = m + 1; i < items.size(); ++i) AppendRaw(rp, items[i].first, items[i].second);
    sep.assign(mid, mid + mid[0] + 9);
    St32(sep.data() + mid[0] + 5, right);
  }
  return right;
}

void Tree::Insert(const ItemRef& it) {
  // This is true for every item up to and including it, so a duplicate goes after its equals.
  auto before = [&](const ItemRef& x) { return CompareItems(x, it) <= 0; };
  Pos pos = Descend(before);
  MakePathWritable(pos);
  uint8_t enc[kMaxKeyLength + 9];
  uint32_t size = EncodeItem(enc, it, false, 0);
  std::vector<uint8_t> item(enc, enc + size), sep;
  // Each split keeps the left half on the old page number, so the parent's pointer stays right.
  // The separator goes in at that child's index, just after the pointer.
  for (int k = int(pos.path.size()) - 1;; --k) {
    uint32_t page = pos.path[size_t(k)].page;
    int at = pos.path[size_t(k)].idx;
    if (InsertRaw(s.Data(page), at, item.data(), uint32_t(item.size()))) break;
    uint32_t right = SplitInsert(page, at, item.data(), uint32_t(item.size()), sep);
    // A split root gets a new root one level up over both halves.
    if (k == 0) {
      uint32_t newRoot = s.Alloc();
      InitNode(s.Data(newRoot), kBranch, uint8_t(s.work.height), page);
      AppendRaw(s.Data(newRoot), sep.data(), uint32_t(sep.size()));
      s.work.root = newRoot;
      s.work.height++;
      if (s.work.height > kMaxHeight) throw Failure(IDX_IO_ERROR);
      break;
    }
    (void)right;
    item = sep;
    // The separator goes after the child we came from.
  }
  s.work.count++;
  ++s.gen;
}

// Merges or drops underfull pages from the leaf of pos upwards.
void Tree::Rebalance(Pos& pos) {
  for (int k = int(pos.path.size()) - 1; k >= 0; --k) {
    uint32_t level = s.work.height - 1 - uint32_t(k);
    uint32_t page = pos.path[size_t(k)].page;
    Node n{s.Data(page)};
    if (k == 0) {
      // An empty root leaf empties the tree; a root branch with one child
      // hands the root to it.
      while (s.work.root) {
        Node r{s.Data(s.work.root)};
        if (s.work.height == 1 && r.Count() == 0) {
          s.Free(s.work.root);
          s.work.root = 0;
          s.work.height = 0;
        } else if (s.work.height > 1 && r.Count() == 0) {
          uint32_t old = s.work.root;
          s.work.root = r.LeftChild();
          s.work.height--;
          s.Free(old);
          // Collapsing continues only while the new root belongs to the transaction.
          if (!s.owned.count(s.work.root)) break;
        } else {
          break;
        }
      }
      return;
    }
    uint32_t used = n.UsedBytes();
    // A page that has items and at least a quarter page (1024 bytes) of items and slots ends the
    // walk.
    if (n.Count() > 0 && used >= kPageSize / 4) return;
    uint32_t parentNo = pos.path[size_t(k) - 1].page;
    int ci = pos.path[size_t(k) - 1].idx;
    Node parent{s.Data(parentNo)};
    // An empty leaf whose parent has a separator is cut out and freed.
    if (level == 0 && n.Count() == 0 && parent.Count() > 0) {
      RemoveChild(parentNo, ci);
      s.Free(page);
      continue;
    }
    // Merge with a neighbour when both fit in one page; a lone child
    // leaves the question to its parent.
    int li, ri;
    // The merge partner is the right neighbour, or the left one for the last child. A parent with
    // no separator gives no partner, and the walk moves up.
    if (ci < parent.Count()) {
      li = ci;
      ri = ci + 1;
    } else if (ci > 0) {
      li = ci - 1;
      ri = ci;
    } else continue;
    uint32_t lno = parent.Child(li), rno = parent.Child(ri);
    Node l = s.Get(lno, level), r = s.Get(rno, level);
    uint32_t need = l.UsedBytes() + r.UsedBytes();
    // Merged branches also take the parent's separator and its slot.
    if (level > 0) need += parent.ItemSize(li) + 2;
    if (need > kPageSize - kNodeHeader) return;
    lno = s.Writable(lno, level);
    Node{s.Data(parentNo)}.SetChild(li, lno);
    uint8_t* lp = s.Data(lno);
    Node rn = s.Get(rno, level);
    if (level > 0) {
      // The parent's separator comes down, pointing at the right page's
      // leftmost child.
      Node pn{s.Data(parentNo)};
      const uint8_t* sep = s.Data(parentNo) + pn.Slot(li);
      std::vector<uint8_t> down(sep, sep + sep[0] + 9);
      // Example: merging children 2 and 3 brings down separator 2, with its child set to child 3's
      // leftmost child.
      St32(down.data() + sep[0] + 5, rn.LeftChild());
      if (!InsertRaw(lp, Node{lp}.Count(), down.data(), uint32_t(down.size()))) throw Failure(IDX_CORRUPT);
    }
    for (int i = 0; i < rn.Count(); ++i)
      if (!InsertRaw(lp, Node{lp}.Count(), rn.p + rn.Slot(i), rn.ItemSize(i))) throw Failure(IDX_CORRUPT);
    // This drops separator li, which bounded the right page, together with the pointer to it.
    RemoveChild(parentNo, ri);
    s.Free(rno);
  }
}

// Removes child ci of a branch with the separator that bounds it.
void Tree::RemoveChild(uint32_t branch, int ci) {
  // Removing child 0 moves child 1 into the leftmost place and drops separator 0. Removing child
  // ci drops separator ci - 1, which carries its pointer. A ci of 0 needs at least one separator.
  Node b{s.Data(branch)};
  if (ci == 0) {
    b.SetChild(0, b.Child(1));
    RemoveSlot(b.p, 0);
  } else {
    RemoveSlot(b.p, ci - 1);
  }
}

bool Tree::Delete(const ItemRef& it) {
  // Only an exact match of key, case and entry is removed.
  Pos pos = Seek([&](const ItemRef& x) { return CompareItems(x, it) < 0; });
  if (pos.end || CompareItems(At(pos), it) != 0) return false;
  MakePathWritable(pos);
  RemoveSlot(s.Data(pos.path.back().page), pos.path.back().idx);
  s.work.count--;
  ++s.gen;
  Rebalance(pos);
  return true;
}

void Tree::Clear() {
  if (s.work.root) {
    // Collects every page depth first, each branch giving Count() + 1 children, and then frees
    // them all.
    std::vector<std::pair<uint32_t, uint32_t>> stack{{s.work.root, s.work.height - 1}};
    std::vector<uint32_t> all;
    while (!stack.empty()) {
      auto [no, level] = stack.back();
      stack.pop_back();
      all.push_back(no);
      if (level == 0) continue;
      Node n = s.Get(no, level);
      for (int i = 0; i <= n.Count(); ++i) stack.push_back({n.Child(i), level - 1});
    }
    for (uint32_t no : all) s.Free(no);
  }
  s.work.root = 0;
  s.work.height = 0;
  s.work.count = 0;
  ++s.gen;
}

}  // namespace qivlib::keyindex
