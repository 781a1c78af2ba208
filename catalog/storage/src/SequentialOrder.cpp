#include "storage/SequentialOrder.h"

#include "storage/CatalogFiles.h"

#include <algorithm>
#include <cmath>

namespace qiv {

SequentialOrder::SequentialOrder(CatalogState& st)
    : st_(st), scan_(st, st.Catalog.CurrentHeader, st.Catalog.CatalogFileNo) {
  const double count = st.Catalog.CurrentHeader.EntryCount;
  count_ = count >= 1 ? int64_t(count) : 0;
  sorted_ = st.Catalog.CurrentSettings.SortFlag == 1.0f;
  first_ = st.Catalog.CurrentSettings.FirstSorted;
  last_ = st.Catalog.CurrentSettings.LastSorted;
}

bool SequentialOrder::Valid(float n) const { return n >= 1 && double(n) <= double(count_) && n == std::floor(n); }

bool SequentialOrder::Read(int64_t n, EntryRecord& entry) {
  return ReadEntry(st_, entry, st_.Catalog.CurrentHeader, float(n), st_.Catalog.CatalogFileNo) == -1;
}

// The neighbour link names links back to n, or n is the chain's end on
// that side.
bool SequentialOrder::LinksBack(int64_t n, float link, bool forward) {
  if (link == float(n)) return float(n) == (forward ? last_ : first_);
  EntryRecord other;
  if (!Valid(link) || !Read(int64_t(link), other)) return false;
  return (forward ? other.PrevEntry : other.NextEntry) == float(n);
}

bool SequentialOrder::InChain(int64_t n, const EntryRecord& entry) {
  if (!sorted_) return false;
  if (passed_.count(n) != 0) return true;
  if (wholeChain_) return false;
  return LinksBack(n, entry.PrevEntry, false) && LinksBack(n, entry.NextEntry, true);
}

// One link along the chain from n (whose record is at); 0 at the chain's
// end, at a link that leaves the entries, or back to an entry passed.
float SequentialOrder::ChainStep(int64_t n, const EntryRecord& at, bool forward, EntryRecord& entry) {
  const float link = forward ? at.NextEntry : at.PrevEntry;
  if (float(n) == (forward ? last_ : first_) || link == float(n) || !Valid(link)) return 0;
  if (passed_.count(int64_t(link)) != 0 || !Read(int64_t(link), entry)) return 0;
  passed_.insert(int64_t(link));
  return link;
}

// Every readable entry by number, from `from` on (or down).
float SequentialOrder::ByNumber(int64_t from, bool forward, EntryRecord& entry) {
  if (forward) {
    for (int64_t k = std::max<int64_t>(from, 1); k <= count_; ++k)
      if (scan_.Read(entry, k) == -1) return float(k);
  } else {
    for (int64_t k = std::min(from, count_); k >= 1; --k)
      if (scan_.Read(entry, k) == -1) return float(k);
  }
  return 0;
}

// An entry the sort left out of the chain and that is still deleted stays
// out, as it does in the chain's walk.
bool SequentialOrder::OutsideAndActive(int64_t n, const EntryRecord& entry) {
  return entry.Status != kStatusDeleted && !InChain(n, entry);
}

// The active entries outside the chain by number, from `from` on (or
// down; below the first of them the order goes on at the chain's last
// entry).
float SequentialOrder::Outside(int64_t from, bool forward, EntryRecord& entry) {
  if (forward) {
    for (int64_t k = std::max<int64_t>(from, 1); k <= count_; ++k)
      if (scan_.Read(entry, k) == -1 && OutsideAndActive(k, entry)) return float(k);
    return 0;
  }
  for (int64_t k = std::min(from, count_); k >= 1; --k)
    if (scan_.Read(entry, k) == -1 && OutsideAndActive(k, entry)) return float(k);
  return LastOfChain(entry);
}

float SequentialOrder::LastOfChain(EntryRecord& entry) {
  if (!Valid(last_) || !Read(int64_t(last_), entry) || !InChain(int64_t(last_), entry)) return 0;
  passed_.insert(int64_t(last_));
  return last_;
}

float SequentialOrder::First(EntryRecord& entry) {
  tracing_ = false;
  if (!sorted_) return ByNumber(1, true, entry);
  if (Valid(first_) && Read(int64_t(first_), entry)) {
    passed_.insert(int64_t(first_));
    tracing_ = true;
    traced_ = int64_t(first_);
    return first_;
  }
  wholeChain_ = true;  // no chain: every entry is outside it
  return Outside(1, true, entry);
}

float SequentialOrder::After(float n, EntryRecord& entry) {
  const int64_t k = n >= 1 ? int64_t(std::floor(n)) : 0;
  if (!sorted_) return ByNumber(k + 1, true, entry);
  const bool onTrace = tracing_ && traced_ == k;
  tracing_ = false;
  EntryRecord at;
  if (!Valid(n) || !Read(k, at) || !InChain(k, at)) return Outside(k + 1, true, entry);
  if (const float next = ChainStep(k, at, true, entry); next > 0) {
    tracing_ = onTrace;
    traced_ = int64_t(next);
    return next;
  }
  // The chain ends here; a walk that went along all of it from its first
  // entry knows every entry it holds.
  if (onTrace) wholeChain_ = true;
  return Outside(1, true, entry);
}

float SequentialOrder::Before(float n, EntryRecord& entry) {
  const int64_t k = n >= 1 ? int64_t(std::ceil(n)) : 0;
  if (!sorted_) return ByNumber(k - 1, false, entry);
  tracing_ = false;
  EntryRecord at;
  if (!Valid(n) || !Read(k, at) || !InChain(k, at)) return Outside(k - 1, false, entry);
  return ChainStep(k, at, false, entry);
}

}  // namespace qiv
