// The four listings of the View menu (List Range, List Alphabetically,
// Global Search, Find Deleted), View > Totals, Print Current Entry and the
// printing commands of the File and Reports menus.
#include "mainwindow/ListingRules.h"

#include "mainwindow/BrowseRules.h"
#include "platform/Numbers.h"
#include "platform/UiServices.h"
#include "storage/CatalogFiles.h"
#include "storage/Criteria.h"
#include "storage/EntryScan.h"
#include "storage/FileProc.h"
#include "storage/LineIndexes.h"

#include <cmath>

namespace qiv {

namespace {

bool AnyTotaledLine(const CatalogState& st) {
  for (int i = 0; i < kLineCount; ++i)
    if (IsTotaledLine(st.Catalog.LineDefs[size_t(i)].LineType)) return true;
  return false;
}

// The value a totaled line adds: a calculated line its computed value.
double LineValue(const CatalogState& st, const EntryRecord& e, int i) {
  // Both branches go through plat::Val, so a computed result and a stored line's text are turned
  // into numbers the same way before they are summed.
  if (st.Catalog.Formulas[size_t(i)].Active) return plat::Val(CalcLineValue(st.Catalog, e, i));
  return plat::Val(e.Lines[size_t(i)]);
}

// The window disabled, the busy pointer and the progress box of a listing:
// every way out gives all three back, once.
class ListingGuard {
public:
  // The guard keeps references to the state and the screen, so it must not outlive either; nothing
  // changes until Start is called.
  ListingGuard(CatalogState& st, MainScreen& screen) : st_(st), screen_(screen) {}
  // End runs again here, so any early return from a walk or from Totals still gives back the
  // pointer, the window and the progress box.
  ~ListingGuard() { End(); }
  // The hourglass, the window disabled and, when asked, the progress box.
  void Start(float count, const std::string& text, bool progress = true) {
    plat::Ui().SetBusy(true);
    screen_.SetMainWindowEnabled(false);
    // progress_ remembers an open box, so a second Start never opens a second one; OpenDestination
    // can call Start twice for one walk.
    if (progress && !progress_) st_.Progress.BeginProgress(count, text, -1);
    progress_ = progress_ || progress;
    active_ = true;
  }
  // Only the progress box goes here; the window stays disabled and the guard active until End,
  // which is how a quick view hit keeps the main window off.
  void CloseProgress() {
    if (progress_) st_.Progress.EndProgress();
    progress_ = false;
  }
  // Repeated calls do nothing after the first, because active_ is cleared before the pointer and
  // window are restored.
  void End() {
    CloseProgress();
    if (!active_) return;
    active_ = false;
    plat::Ui().SetBusy(false);
    screen_.SetMainWindowEnabled(true);
  }
  bool Active() const { return active_; }

private:
  CatalogState& st_;
  MainScreen& screen_;
  bool progress_ = false;
  bool active_ = false;
};

// Index numbers arrive as floats, so the floor test rejects fractions: with EntryCount 10, n = 3
// passes while 0, 11 and 2.5 fail.
bool ValidEntry(const CatalogState& st, float n) {
  return n >= 1 && double(n) <= double(st.Catalog.CurrentHeader.EntryCount) && n == std::floor(n);
}

void PrinterError() { plat::Ui().Message("Printer Error.", kProgramTitle); }

}  // namespace

// ---- the listings

struct ListingRules::Kind {
  // 2 walks a range, 3 the alphabetical index, 6 tests each entry's text; WalkAll treats any other
  // value as a search for deleted entries.
  int16_t SearchKind = 0;
  // Passed to ShowFound when the first hit goes to the screen.
  int16_t BrowseMode = 0;
  const char* ProgressText = "";
  bool ProgressFirst = false;  // destination prepared first, progress for every destination
  // Sent with CountRecords to OutputFor, which sets up the destination.
  bool DeleteWhenEmpty = false;
  bool CountRecords = false;
  const char* NoHit = nullptr;  // with a beep
};

// Tags other than 1, 2, 4 and 5 do nothing.
void ListingRules::RunListingTag(int tag) {
  switch (tag) {
    case 1: ListRange(); break;
    case 2: ListAlpha(); break;
    case 4: GlobalSearch(); break;
    case 5: FindDeleted(); break;
    default: break;
  }
}

void ListingRules::ListRange() {
  // A refused or missing form ends here before any state changes; PumpEvents lets pending events
  // run before the walk disables the window.
  if (!CatalogOpen() || !neighbours_.frmListRange) return;
  const bool accepted = neighbours_.frmListRange();
  plat::Ui().PumpEvents();
  if (!accepted) return;
  RunListingWalk({2, 5, "Creating list of entries...", false, false, false, nullptr});
}

void ListingRules::ListAlpha() {
  if (!CatalogOpen() || !neighbours_.frmListAlpha) return;
  // AlphaKey is emptied before the form runs, so the walk and the quick view never see a key from
  // an earlier run.
  state_.AlphaKey.clear();
  const bool accepted = neighbours_.frmListAlpha();
  plat::Ui().PumpEvents();
  if (!accepted) return;
  RunListingWalk({3, 6, "Creating alphabetical list...", false, false, false, nullptr});
}

void ListingRules::GlobalSearch() {
  if (!CatalogOpen() || !neighbours_.frmGlobalSearch) return;
  const bool accepted = neighbours_.frmGlobalSearch();
  plat::Ui().PumpEvents();
  if (!accepted) return;
  RunListingWalk({6, 4, "Global search in progress...", true, true, true, "No Matches Found"});
}

void ListingRules::FindDeleted() {
  // Returns without walking when ViewOnly or SecurityCode holds -1.
  if (!CatalogOpen() || st_.Program.ViewOnly == -1 || st_.Program.SecurityCode == -1) return;
  RunListingWalk({5, 7, "Finding Deleted Entries...", true, true, false, "No Deleted Records Found"});
}

// One listing's walk: where it sends its hits, how far it came.
struct ListingRules::Walk {
  // ReportDest and EntryCount are read once here, so the whole walk uses the same values; toOutput
  // covers destinations 1, 3 and 4, the ones served by a SearchOutput.
  Walk(const Kind& k, CatalogState& st, MainScreen& screen)
      : kind(k),
        dest(st.Output.ReportDest),
        toOutput(dest == 1 || dest == 3 || dest == 4),
        count(st.Catalog.CurrentHeader.EntryCount),
        alpha(k.SearchKind == 3),
        guard(st, screen) {}
  const Kind& kind;
  const int16_t dest;
  const bool toOutput;
  const double count;
  const bool alpha;
  float first = 0;  // the alphabetical walk's first entry
  SearchOutput* out = nullptr;
  float hits = 0;
  bool aborted = false;  // the output asked to stop
  bool stopped = false;  // the first hit went to the screen or the quick view
  ListingGuard guard;
};

void ListingRules::RunListingWalk(const Kind& kind) {
  // Totals start at zero for every listing; an early return after this leaves the restoring to the
  // Walk's guard destructor.
  destinations_.ClearTotals();
  Walk walk(kind, st_, screen_);
  if (!FindStart(walk)) return;
  if (!OpenDestination(walk)) return;
  if (kind.SearchKind == 2) WalkRange(walk);
  else if (walk.alpha) WalkAlpha(walk);
  else WalkAll(walk);
  FinishWalk(walk);
}

bool ListingRules::FindStart(Walk& walk) {
  if (!walk.alpha) return true;
  EraseScreen();
  // Without start criteria the whole index is opened and walked from IdxFirst; otherwise
  // StartAlphaSearch positions at AlphaKey and sets both the handle and first.
  if (st_.Search.StartCriteriaCount < 1) {
    st_.Indexes.AlphaIndexHandle =
        OpenLineIndex(st_.Paths, st_.Search.Line, st_.Catalog.CurrentHeader, st_.Catalog.CatalogName, 0);
    if (st_.Indexes.AlphaIndexHandle == -1) return false;
    walk.first = IdxFirst(st_.Indexes.AlphaIndexHandle);
  } else {
    StartAlphaSearch(st_, state_.AlphaKey, st_.Indexes.AlphaIndexHandle, walk.first);
    if (st_.Indexes.AlphaIndexHandle == -1) return false;
    if (walk.first == 0) {
      plat::Ui().Message("No Matches Found", kProgramTitle);
      return false;
    }
  }
  return walk.first > 0;  // an empty or failing index has said why
}

// The destination and the progress box: a global search and the deleted
// entries prepare the destination first and show progress for every
// destination; the others show progress only for an output.
bool ListingRules::OpenDestination(Walk& walk) {
  const Kind& kind = walk.kind;
  // A range counts its own steps, e.g. RangeStart 5 and RangeEnd 12 give 8; every other listing
  // counts all entries.
  const float progressCount =
      kind.SearchKind == 2 ? st_.Search.RangeEnd - st_.Search.RangeStart + 1 : float(walk.count);
  if (kind.ProgressFirst) {
    if (!PrepareDestination(walk)) return false;
    walk.guard.Start(progressCount, kind.ProgressText);
    return true;
  }
  // Output destinations get the progress box before Prepare; the screen and the quick view get the
  // guard on the next lines without a box.
  if (walk.toOutput) walk.guard.Start(progressCount, kind.ProgressText);
  if (!PrepareDestination(walk)) return false;
  if (!walk.guard.Active()) walk.guard.Start(progressCount, kind.ProgressText, false);
  return true;
}

bool ListingRules::PrepareDestination(Walk& walk) {
  if (!walk.toOutput) return true;
  walk.out = destinations_.OutputFor(walk.dest, {walk.kind.DeleteWhenEmpty, walk.kind.CountRecords});
  if (!walk.out) {
    plat::Ui().Beep();
    plat::Ui().Message("The dBase III export is not available.", kProgramTitle);
    return false;
  }
  // The pointer is normal while Prepare runs and busy again only if it succeeded; a throw counts
  // as failure once the printer error is shown.
  plat::Ui().SetBusy(false);
  bool ok = false;
  try {
    ok = walk.out->Prepare();
  } catch (...) {
    PrinterError();
  }
  if (ok) plat::Ui().SetBusy(true);
  return ok;
}

// Handles one hit: false ends the walk.
bool ListingRules::TakeHit(Walk& walk, float n, const EntryRecord& entry) {
  // The guard ends first, so the main window is usable when the first hit is shown, and the walk
  // stops there.
  if (walk.dest == 0) {
    walk.guard.End();
    ShowFound(n, entry, walk.kind.BrowseMode);
    walk.stopped = true;
    return false;
  }
  if (walk.dest == 2) {
    // The progress box and busy pointer go, but the window stays disabled until FinishWalk ends
    // the guard.
    walk.guard.CloseProgress();
    plat::Ui().SetBusy(false);
    st_.QView.ListPosition = n;
    st_.Search.Kind = walk.kind.SearchKind;
    st_.QView.AlphaKey = state_.AlphaKey;
    if (neighbours_.frmQView) neighbours_.frmQView();
    walk.stopped = true;
    return false;
  }
  if (!walk.toOutput || !walk.out) return false;
  int16_t r = 0;
  try {
    // An exception leaves r at 0, so after the printer error the entry still counts as a hit and
    // the walk goes on.
    r = walk.out->Output(n, entry);
  } catch (...) {
    PrinterError();
  }
  if (r == -1) {
    walk.aborted = true;
    return false;
  }
  walk.hits += 1;
  if (walk.dest == 1) plat::Ui().PumpEvents();
  return true;
}

void ListingRules::WalkRange(Walk& walk) {
  EntryScanner scan(st_, st_.Catalog.CurrentHeader, st_.Catalog.CatalogFileNo);
  EntryRecord entry;
  // Bounded by both RangeEnd and the entry count: range 5..12 in a catalog of 9 entries reads 5 to
  // 9. A read result other than -1 ends the range, while WalkAll skips such entries.
  for (int64_t n = int64_t(st_.Search.RangeStart); n <= int64_t(st_.Search.RangeEnd) && n <= int64_t(walk.count); ++n) {
    if (st_.Progress.StepProgress()) break;
    if (scan.Read(entry, n) != -1) break;
    if (!TakeHit(walk, float(n), entry)) break;
  }
}

void ListingRules::WalkAlpha(Walk& walk) {
  EntryRecord entry;
  float n = walk.first;
  // steps caps the walk at count + 1 entries, and an IdxNext result of zero or less ends it.
  for (double steps = 0; n > 0 && steps <= walk.count; ++steps) {
    if (st_.Progress.StepProgress()) break;
    if (!ValidEntry(st_, n) || ReadEntry(st_, entry, st_.Catalog.CurrentHeader, n, st_.Catalog.CatalogFileNo) != -1)
      break;
    // With end criteria, the first entry that PastRangeEnd flags ends the walk.
    if (st_.Search.EndCriteriaCount > 0 && PastRangeEnd(st_.Search, entry) != 0) break;
    if (!TakeHit(walk, n, entry)) break;
    // A handle below zero ends the walk before IdxNext is asked for it.
    if (st_.Indexes.AlphaIndexHandle < 0) break;
    n = IdxNext(st_.Indexes.AlphaIndexHandle);
  }
}

// Global Search and Find Deleted: every entry in number order.
void ListingRules::WalkAll(Walk& walk) {
  EntryScanner scan(st_, st_.Catalog.CurrentHeader, st_.Catalog.CatalogFileNo);
  EntryRecord entry;
  for (int64_t n = 1; n <= int64_t(walk.count); ++n) {
    if (st_.Progress.StepProgress()) break;
    // An entry that cannot be read is skipped, not treated as the end.
    if (scan.Read(entry, n) != -1) continue;
    const bool wanted = walk.kind.SearchKind == 6 ? GlobalTextTest(st_.Search, st_.Catalog, entry) != 0
                                                  : entry.Status == kStatusDeleted;
    if (wanted && !TakeHit(walk, float(n), entry)) break;
  }
}

void ListingRules::FinishWalk(Walk& walk) {
  walk.guard.End();
  if (walk.dest == 0 && walk.stopped) return;  // Next and Previous go on from here
  // After the quick view the index and criteria are released and the screen erased.
  if (walk.dest == 2 && walk.stopped) {
    CloseAlphaWalk(walk);
    EraseScreen();
    return;
  }
  if (walk.aborted) {
    try {
      walk.out->Abort();
    } catch (...) {
      PrinterError();
    }
    CloseAlphaWalk(walk);
    EraseScreen();
    return;
  }
  // The beep and message appear only for kinds with NoHit text, Global Search and Find Deleted.
  if (walk.hits == 0 && !walk.stopped && walk.kind.NoHit) {
    plat::Ui().Beep();
    plat::Ui().Message(walk.kind.NoHit, kProgramTitle);
  }
  if (!walk.toOutput || !walk.out) {
    // Without an output, the alphabetical index is released except for destination 0.
    if (walk.alpha && walk.dest != 0) CloseAlphaWalk(walk);
    return;
  }
  try {
    walk.out->Finish(walk.hits);
  } catch (...) {
    PrinterError();
  }
  CloseAlphaWalk(walk);
  EraseScreen();
}

// Zeroing both counts makes the next FindStart open the whole index instead of starting from
// AlphaKey.
void ListingRules::CloseAlphaWalk(const Walk& walk) {
  if (!walk.alpha) return;
  if (st_.Indexes.AlphaIndexHandle >= 0) {
    IdxClose(st_.Indexes.AlphaIndexHandle);
    st_.Indexes.AlphaIndexHandle = -1;
  }
  st_.Search.StartCriteriaCount = 0;
  st_.Search.EndCriteriaCount = 0;
}

// ---- totals and printing

void ListingRules::Totals() {
  // Without a totaled line nothing is added up or shown.
  if (!CatalogOpen() || !AnyTotaledLine(st_)) return;
  ListingGuard guard(st_, screen_);
  destinations_.ClearTotals();
  guard.Start(st_.Catalog.CurrentHeader.EntryCount, "ADDING UP TOTALS...");
  EntryScanner scan(st_, st_.Catalog.CurrentHeader, st_.Catalog.CatalogFileNo);
  EntryRecord e;
  const int64_t count = int64_t(st_.Catalog.CurrentHeader.EntryCount);
  for (int64_t n = 1; n <= count; ++n) {
    // A cancelled progress returns before any message; the guard's destructor restores the window.
    if (st_.Progress.StepProgress()) return;
    if (scan.Read(e, n) != -1) continue;
    for (int i = 0; i < kLineCount; ++i)
      if (IsTotaledLine(st_.Catalog.LineDefs[size_t(i)].LineType))
        st_.Output.LineTotals[size_t(i)] += LineValue(st_, e, i);
  }
  guard.End();
  std::string prompt;
  // An empty prompt makes the message hold only the totals.
  destinations_.ShowTotalsMessage(prompt);
}

void ListingRules::EjectPage() { destinations_.EndPrintJob(); }

void ListingRules::PrinterSetup() {
  if (neighbours_.PrinterSetup) neighbours_.PrinterSetup();
}

void ListingRules::ReportMaintenance() {
  if (neighbours_.frmRptMaintenance) neighbours_.frmRptMaintenance();
}

void ListingRules::PrintCurrentEntry() {
  if (!CatalogOpen()) return;
  if (st_.Catalog.CurrentSettings.CurrentReportName.empty()) {
    plat::Ui().Message("No report format has been selected.", kProgramTitle);
    return;
  }
  const int16_t saved = st_.Output.ReportDest;
  // The print goes to the printer whatever the chosen destination; the saved value is restored
  // even after an error.
  st_.Output.ReportDest = 1;
  try {
    st_.Print.LastGroupText.clear();
    if (neighbours_.ApplyPrinterFont) neighbours_.ApplyPrinterFont();
    // throw 0 routes a missing printer or PrintEntry service into the same message as a failed
    // print.
    if (!destinations_.NeighbourPrinter() || !neighbours_.PrintEntry) throw 0;
    neighbours_.PrintEntry(st_.Catalog.CurrentEntryNo, st_.Catalog.CurrentEntry);
  } catch (...) {
    plat::Ui().Message("Printer Error.", kProgramTitle);
  }
  st_.Output.ReportDest = saved;
}

}  // namespace qiv
