// Next and Previous in browse modes 2 to 7: the walks of the search hits,
// the global search, the listed range, the alphabetical list and the
// deleted entries, and the opening of an alphabetical walk.
#include "mainwindow/BrowseRules.h"

#include "platform/UiServices.h"
#include "storage/CatalogFiles.h"
#include "storage/Criteria.h"
#include "storage/EntryScan.h"
#include "storage/FileProc.h"
#include "storage/LineIndexes.h"
#include "storage/SequentialOrder.h"

namespace qiv {

namespace {

// PrevSearchMatch passes false, so the end of a backward search is shown without a beep.
void End(const char* text, bool beep = true) {
  if (beep) plat::Ui().Beep();
  plat::Ui().Message(text, kProgramTitle);
}

// Restores the normal pointer on every way out of a walk.
struct BusyPointer {
  BusyPointer() { plat::Ui().SetBusy(true); }
  ~BusyPointer() { plat::Ui().SetBusy(false); }
};

}  // namespace

// Any mode outside 2 to 7 gives 0, which AfterWalk treats as no step.
float BrowseRules::WalkFor(bool forward, EntryRecord& entry) {
  switch (state_.BrowseMode) {
    case 2: return forward ? NextSearchMatch(entry) : PrevSearchMatch(entry);
    case 3: return forward ? NextAlphaMatch(entry) : PrevAlphaMatch(entry);
    case 4: return forward ? NextGlobalMatch(entry) : PrevGlobalMatch(entry);
    case 5: return forward ? NextInRange(entry) : PrevInRange(entry);
    case 6: return forward ? NextInAlphaList(entry) : PrevInAlphaList(entry);
    case 7: return forward ? NextDeletedEntry(entry) : PrevDeletedEntry(entry);
    default: return 0;
  }
}

// ---- mode 2: sequential search hits, in the catalog's sequential order
// (along the sort chain and on to the entries saved since the sort)

namespace {

// The next (previous) hit from the entry on the screen; 0 when none.
float SequentialHit(CatalogState& st, EntryRecord& entry, bool forward) {
  // Each After or Before call fills entry and gives the next number in the sequential order, and 0
  // or less ends the walk. The walk starts from the current number, so the entry on screen is
  // never tested itself.
  SequentialOrder order(st);
  float n = st.Catalog.CurrentEntryNo;
  while ((n = forward ? order.After(n, entry) : order.Before(n, entry)) > 0)
    if (SearchCriteriaTest(st.Search, entry) != 0) return n;
  return 0;
}

}  // namespace

// The busy pointer lives in an inner block, so it is reset before the message box. A miss returns
// the current number, which AfterWalk ignores.
float BrowseRules::NextSearchMatch(EntryRecord& entry) {
  {
    BusyPointer busy;
    if (const float n = SequentialHit(st_, entry, true); n > 0) return n;
  }
  End("No Match Found");
  return st_.Catalog.CurrentEntryNo;
}

float BrowseRules::PrevSearchMatch(EntryRecord& entry) {
  {
    BusyPointer busy;
    if (const float n = SequentialHit(st_, entry, false); n > 0) return n;
  }
  End("No Match Found", false);
  return st_.Catalog.CurrentEntryNo;
}

// ---- mode 3: alphabetical search hits along the open key index

float BrowseRules::NextAlphaMatch(EntryRecord& entry) {
  {
    BusyPointer busy;
    // The walk takes at most EntryCount + 1 index steps, so it ends even if the index keeps giving
    // numbers.
    const int64_t bound = int64_t(st_.Catalog.CurrentHeader.EntryCount) + 1;
    for (int64_t steps = 0; st_.Indexes.AlphaIndexHandle >= 0 && steps < bound; ++steps) {
      const float n = IdxNext(st_.Indexes.AlphaIndexHandle);
      // ReadEntry gives -1 on success. Any other result ends the walk, and so does an index number
      // of 0 or less.
      if (n <= 0 || ReadEntry(st_, entry, st_.Catalog.CurrentHeader, n, st_.Catalog.CatalogFileNo) != -1) break;
      // A result of 0 ends the walk, 2 skips this entry, and any other value goes on to the range
      // check.
      const int16_t test = AlphaCriteriaTest(st_.Search, entry);
      if (test == 0) break;
      if (test == 2) continue;
      // Only the forward walk checks PastRangeEnd. PrevAlphaMatch has no such check.
      if (PastRangeEnd(st_.Search, entry) != 0) break;
      // The index can return the entry on screen, so that number is passed over rather than shown
      // again.
      if (n != st_.Catalog.CurrentEntryNo) return n;
    }
  }
  End("You are at the end.");
  return st_.Catalog.CurrentEntryNo;
}

float BrowseRules::PrevAlphaMatch(EntryRecord& entry) {
  {
    BusyPointer busy;
    const int64_t bound = int64_t(st_.Catalog.CurrentHeader.EntryCount) + 1;
    for (int64_t steps = 0; st_.Indexes.AlphaIndexHandle >= 0 && steps < bound; ++steps) {
      const float n = IdxPrev(st_.Indexes.AlphaIndexHandle);
      if (n <= 0 || ReadEntry(st_, entry, st_.Catalog.CurrentHeader, n, st_.Catalog.CatalogFileNo) != -1) break;
      const int16_t test = AlphaCriteriaTest(st_.Search, entry);
      if (test == 0) break;
      if (test == 2) continue;
      if (n != st_.Catalog.CurrentEntryNo) return n;
    }
  }
  End("You are at the beginning.");
  return st_.Catalog.CurrentEntryNo;
}

// ---- mode 4: global search hits

float BrowseRules::NextGlobalMatch(EntryRecord& entry) {
  {
    BusyPointer busy;
    // Entry numbers are scanned upward from the current one plus one up to EntryCount. The hit is
    // the first entry that reads (-1) and passes GlobalTextTest.
    EntryScanner scan(st_, st_.Catalog.CurrentHeader, st_.Catalog.CatalogFileNo);
    const int64_t count = int64_t(st_.Catalog.CurrentHeader.EntryCount);
    for (int64_t n = int64_t(st_.Catalog.CurrentEntryNo) + 1; n <= count; ++n)
      if (scan.Read(entry, n) == -1 && GlobalTextTest(st_.Search, st_.Catalog, entry) != 0) return float(n);
  }
  End("No matches found.");
  return st_.Catalog.CurrentEntryNo;
}

float BrowseRules::PrevGlobalMatch(EntryRecord& entry) {
  {
    BusyPointer busy;
    EntryScanner scan(st_, st_.Catalog.CurrentHeader, st_.Catalog.CatalogFileNo);
    // The start is capped at EntryCount: with current 50 and 40 entries it starts at 40. With
    // current 1 it starts at 0 and the loop does not run.
    const int64_t start =
        std::min<int64_t>(int64_t(st_.Catalog.CurrentEntryNo) - 1, int64_t(st_.Catalog.CurrentHeader.EntryCount));
    for (int64_t n = start; n >= 1; --n)
      if (scan.Read(entry, n) == -1 && GlobalTextTest(st_.Search, st_.Catalog, entry) != 0) return float(n);
  }
  End("No matches found.");
  return st_.Catalog.CurrentEntryNo;
}

// ---- mode 5: the listed range

float BrowseRules::NextInRange(EntryRecord& entry) {
  // The walk stops at RangeEnd or at EntryCount, whichever comes first. With range 10 to 30 and 25
  // entries, Next ends after 25.
  if (st_.Catalog.CurrentEntryNo >= st_.Search.RangeEnd ||
      st_.Catalog.CurrentEntryNo >= st_.Catalog.CurrentHeader.EntryCount) {
    End("End of Current List");
    return st_.Catalog.CurrentEntryNo;
  }
  const float n = st_.Catalog.CurrentEntryNo + 1;
  // A failed read gives 0, so the screen keeps the current entry.
  return ReadAt(n, entry) ? n : 0;
}

float BrowseRules::PrevInRange(EntryRecord& entry) {
  if (st_.Catalog.CurrentEntryNo <= st_.Search.RangeStart || st_.Catalog.CurrentEntryNo <= 1) {
    End("Start of Current List");
    return st_.Catalog.CurrentEntryNo;
  }
  const float n = st_.Catalog.CurrentEntryNo - 1;
  return ReadAt(n, entry) ? n : 0;
}

// ---- mode 6: the alphabetical list

float BrowseRules::NextInAlphaList(EntryRecord& entry) {
  // Mode 6 applies no criteria and follows the index as it stands. Without an open index n is 0,
  // and the message is shown.
  const float n = st_.Indexes.AlphaIndexHandle >= 0 ? IdxNext(st_.Indexes.AlphaIndexHandle) : 0;
  if (n > 0) return ReadAt(n, entry) ? n : 0;
  End("You are at the end.");
  // The index's own end value goes back to AfterWalk.
  return n;
}

float BrowseRules::PrevInAlphaList(EntryRecord& entry) {
  const float n = st_.Indexes.AlphaIndexHandle >= 0 ? IdxPrev(st_.Indexes.AlphaIndexHandle) : 0;
  if (n > 0) return ReadAt(n, entry) ? n : 0;
  End("You are at the beginning.");
  return n;
}

// ---- mode 7: deleted entries

float BrowseRules::NextDeletedEntry(EntryRecord& entry) {
  {
    BusyPointer busy;
    EntryScanner scan(st_, st_.Catalog.CurrentHeader, st_.Catalog.CatalogFileNo);
    const int64_t count = int64_t(st_.Catalog.CurrentHeader.EntryCount);
    for (int64_t n = int64_t(st_.Catalog.CurrentEntryNo) + 1; n <= count; ++n) {
      // The UI handles its events every 20 entry numbers, so the window keeps responding during a
      // long scan.
      if (n % 20 == 0) plat::Ui().PumpEvents();
      if (scan.Read(entry, n) == -1 && entry.Status == kStatusDeleted) return float(n);
    }
  }
  End("No More Deleted Records");
  return st_.Catalog.CurrentEntryNo;
}

float BrowseRules::PrevDeletedEntry(EntryRecord& entry) {
  {
    BusyPointer busy;
    EntryScanner scan(st_, st_.Catalog.CurrentHeader, st_.Catalog.CatalogFileNo);
    const int64_t start =
        std::min<int64_t>(int64_t(st_.Catalog.CurrentEntryNo) - 1, int64_t(st_.Catalog.CurrentHeader.EntryCount));
    for (int64_t n = start; n >= 1; --n) {
      if (n % 20 == 0) plat::Ui().PumpEvents();
      if (scan.Read(entry, n) == -1 && entry.Status == kStatusDeleted) return float(n);
    }
  }
  End("Start of Current List");
  return st_.Catalog.CurrentEntryNo;
}

// ---- the start of an alphabetical walk

void TrimSearchKey(const CatalogState& st, std::string& key) {
  const int16_t line = st.Search.Line;
  // The key is cut to the search line's length, capped at 24. A line number outside the table
  // counts as 0 and empties the key: length 40 with a 30-character key gives 24 characters.
  int n = line >= 0 && line < kLineCount ? st.Catalog.CurrentHeader.LineLengths[size_t(line)] : 0;
  if (n > 24) n = 24;
  if (n < 0) n = 0;
  if (int(key.size()) > n) key.resize(size_t(n));
}

void StartAlphaSearch(CatalogState& st, std::string& alphaKey, int16_t& handle, float& first) {
  // If the index cannot be opened (-1), first stays 0 and alphaKey keeps its old text.
  handle = OpenLineIndex(st.Paths, st.Search.Line, st.Catalog.CurrentHeader, st.Catalog.CatalogName, 0);
  first = 0;
  if (handle == -1) return;
  alphaKey.clear();
  // Start criteria win whenever there are any, and the count is clamped to 0..kLineCount. The last
  // criterion on the search line sets the key, without its trailing spaces.
  const bool fromStart = st.Search.StartCriteriaCount > 0;
  const CriteriaTable& list = fromStart ? st.Search.StartCriteria : st.Search.Criteria;
  const int count = std::clamp<int>(fromStart ? st.Search.StartCriteriaCount : st.Search.CriteriaCount, 0, kLineCount);
  for (int k = 0; k < count; ++k) {
    if (list[size_t(k)].Line != st.Search.Line) continue;
    alphaKey = list[size_t(k)].Text;
    while (!alphaKey.empty() && alphaKey.back() == ' ') alphaKey.pop_back();
  }
  TrimSearchKey(st, alphaKey);
  // first is whatever IdxFind returns for the trimmed key, and the walk then goes on from that
  // index position.
  first = IdxFind(handle, alphaKey);
}

}  // namespace qiv
