#pragma once
// The order in which the sequential walks of the open catalog visit its
// entries: the sequential search and its Next and Previous, the search's
// output, the quick view's sequential list and qivdump's walk all go
// through one SequentialOrder, so none of them can leave an entry out.
//
// Unsorted: entries 1 to the count. Sorted: the sort chain from its first
// entry (FirstSorted) along NextEntry to its last, then every active entry
// the chain does not hold, by number: those saved, copied in or undeleted
// since the sort (their links are not the chain's). An entry deleted when
// the sort ran stays out while it is deleted, as the chain leaves it out;
// one deleted since stays in the chain. Previous is the exact mirror. Each entry comes at most once; a chain that runs in a circle or
// leaves the entries ends where it does so.
//
// Whether an entry is in the chain: a walker that went along the whole
// chain from its first entry knows the entries it passed. Otherwise an
// entry is in the chain when both its neighbours link back to it (or it is
// the chain's end on that side, FirstSorted or LastSorted): in a whole
// chain only its members pass.
#include "storage/CatalogState.h"
#include "storage/EntryScan.h"

#include <cstdint>
#include <unordered_set>

namespace qiv {

class SequentialOrder {
public:
  // The open catalog: its header, entries file and sort state as they are now.
  explicit SequentialOrder(CatalogState& st);
  bool Sorted() const { return sorted_; }
  // The first entry of the order, read into entry; 0 when there is none.
  float First(EntryRecord& entry);
  // The entry after (before) entry n in the order, read into entry; 0 at
  // the end (the start). n need not have been read through this walker.
  float After(float n, EntryRecord& entry);
  float Before(float n, EntryRecord& entry);
  // Whether entry n, whose record is given, is in the sort chain.
  bool InChain(int64_t n, const EntryRecord& entry);

private:
  bool Valid(float n) const;
  bool Read(int64_t n, EntryRecord& entry);
  bool LinksBack(int64_t n, float link, bool forward);
  float ChainStep(int64_t n, const EntryRecord& at, bool forward, EntryRecord& entry);
  bool OutsideAndActive(int64_t n, const EntryRecord& entry);
  float Outside(int64_t from, bool forward, EntryRecord& entry);
  float ByNumber(int64_t from, bool forward, EntryRecord& entry);
  float LastOfChain(EntryRecord& entry);

  CatalogState& st_;
  EntryScanner scan_;
  int64_t count_ = 0;
  bool sorted_ = false;
  float first_ = 0, last_ = 0;
  std::unordered_set<int64_t> passed_;  // chain entries this walker went through
  bool tracing_ = false;                // walking on from the chain's first entry
  int64_t traced_ = 0;                  // the last chain entry of that walk
  bool wholeChain_ = false;             // passed_ holds the whole chain
};

}  // namespace qiv
