// View > Search, RunSearch, the speed searches, File > Print Report and the
// hidden picture and sound searches.
#include "mainwindow/MainWindowRules.h"

#include "forms/Prompts.h"
#include "platform/UiServices.h"
#include "storage/CatalogFiles.h"
#include "storage/Criteria.h"
#include "storage/EntryScan.h"
#include "storage/FileProc.h"
#include "storage/LineIndexes.h"

namespace qiv {

namespace {

// The window disabled, the busy pointer and the progress box for one run;
// End() (or leaving the run any other way) puts all three back once.
class RunGuard {
public:
  // For one run, the constructor sets the busy pointer, disables the main window and sizes the
  // progress to the catalog's entry count.
  RunGuard(CatalogState& st, MainScreen& screen) : st_(st), screen_(screen) {
    plat::Ui().SetBusy(true);
    screen_.SetMainWindowEnabled(false);
    st_.Progress.BeginProgress(st_.Catalog.CurrentHeader.EntryCount, "Searching catalog...", -1);
  }
  ~RunGuard() { End(); }
  void End() {
    // ended_ makes End run its work only once, so an early End followed by the destructor restores
    // things a single time.
    if (ended_) return;
    ended_ = true;
    screen_.SetMainWindowEnabled(true);
    plat::Ui().SetBusy(false);
    st_.Progress.EndProgress();
  }

private:
  CatalogState& st_;
  MainScreen& screen_;
  bool ended_ = false;
};

// Only whole numbers from 1 to EntryCount pass. 0, 2.5 and EntryCount + 1 all fail, so a damaged
// NextEntry link ends a walk.
bool ValidEntry(const CatalogState& st, float n) {
  return n >= 1 && double(n) <= double(st.Catalog.CurrentHeader.EntryCount) && n == float(int64_t(n));
}

void PrinterError() { plat::Ui().Message("Printer Error.", kProgramTitle); }

}  // namespace

void MainWindowRules::Search() {
  if (!CatalogOpen() || !neighbours_.frmSearch) return;
  const bool accepted = neighbours_.frmSearch();
  // Pending events are handled after the dialog closes and before the long search starts.
  plat::Ui().PumpEvents();
  if (!accepted) return;
  RunSearch();
}

void MainWindowRules::RunSearch() {
  if (!CatalogOpen()) return;
  EraseScreen();
  plat::Ui().PumpEvents();
  ClearTotals();
  RunGuard guard(st_, screen_);
  const double count = st_.Catalog.CurrentHeader.EntryCount;
  // A sorted catalog is walked through the NextEntry chain from FirstSorted to LastSorted, not in
  // entry-number order.
  const bool sorted = st_.Catalog.CurrentSettings.SortFlag == 1.0f;
  float n = 0;
  EntryRecord entry;
  bool hit = false;

  // ---- the first hit
  if (st_.Search.Kind == 1) {
    if (sorted) {
      n = st_.Catalog.CurrentSettings.FirstSorted;
      // The step limit of count stops a chain that loops. A cancel from StepProgress, or a read
      // result other than -1, also ends the walk as "no match".
      for (double steps = 0; steps < count && ValidEntry(st_, n); ++steps) {
        if (st_.Progress.StepProgress()) break;
        if (ReadEntry(st_, entry, st_.Catalog.CurrentHeader, n, st_.Catalog.CatalogFileNo) != -1) break;
        if (SearchCriteriaTest(st_.Search, entry) != 0) {
          hit = true;
          break;
        }
        // LastSorted, or an entry linked to itself, ends the chain.
        if (n == st_.Catalog.CurrentSettings.LastSorted || entry.NextEntry == n) break;
        n = entry.NextEntry;
      }
    } else {
      EntryScanner scan(st_, st_.Catalog.CurrentHeader, st_.Catalog.CatalogFileNo);
      for (int64_t k = 1; k <= int64_t(count); ++k) {
        if (st_.Progress.StepProgress()) break;
        // Unsorted catalogs are read from 1 to count. A failed read is simply passed over, not
        // taken as an end.
        if (scan.Read(entry, k) == -1 && SearchCriteriaTest(st_.Search, entry) != 0) {
          n = float(k);
          hit = true;
          break;
        }
      }
    }
    if (!hit) {
      guard.End();
      plat::Ui().Message("No Matches Found!!!", kProgramTitle);
      return;
    }
  } else if (st_.Search.Kind == 0) {
    // Kind 0 uses the alphabetical index. StartAlphaSearch sets n to the first candidate, or the
    // handle to -1 after reporting the failure itself.
    StartAlphaSearch(st_.Indexes.AlphaIndexHandle, n);
    if (st_.Indexes.AlphaIndexHandle == -1) return;  // the index has said why
    for (double steps = 0; n > 0 && steps <= count; ++steps) {
      if (!ValidEntry(st_, n) || ReadEntry(st_, entry, st_.Catalog.CurrentHeader, n, st_.Catalog.CatalogFileNo) != -1) break;
      if (st_.Progress.StepProgress()) break;
      const int16_t test = AlphaCriteriaTest(st_.Search, entry);
      // A test result of 2 means "not yet", so the index moves on. A 1 is a hit only if the entry
      // is not past the range end. Any other result ends the search.
      if (test == 2) {
        n = IdxNext(st_.Indexes.AlphaIndexHandle);
        continue;
      }
      hit = test == 1 && PastRangeEnd(st_.Search, entry) == 0;
      break;
    }
    if (!hit) {
      // The index is closed only when nothing is found. On a hit it stays open for the walk or for
      // browsing.
      IdxClose(st_.Indexes.AlphaIndexHandle);
      st_.Indexes.AlphaIndexHandle = -1;
      guard.End();
      plat::Ui().Message("No Matches Found", kProgramTitle);
      return;
    }
  } else {
    return;
  }

  st_.Output.LastListedKey.clear();
  float hits = 1;
  // Closes the index and clears its range counts, ends the guard and erases the screen. Every path
  // after the first hit runs this except destination 0.
  auto commonEnd = [&] {
    if (st_.Indexes.AlphaIndexHandle >= 0) {
      IdxClose(st_.Indexes.AlphaIndexHandle);
      st_.Indexes.AlphaIndexHandle = -1;
      st_.Search.StartCriteriaCount = 0;
      st_.Search.EndCriteriaCount = 0;
    }
    guard.End();
    EraseScreen();
  };

  switch (st_.Output.ReportDest) {
    case 0:
      st_.Catalog.CurrentEntryNo = n;
      st_.Catalog.CurrentEntry = entry;
      ShowEntry(st_.Catalog.CurrentEntry);
      screen_.SetPanel("Entry", EntryPanelText(n));
      // BrowseMode 2 marks a criteria search and 3 an alphabetical one, for Next and Previous.
      BrowseMode = st_.Search.Kind == 1 ? 2 : 3;
      screen_.SetPanel("SearchMode", BrowseModeText(BrowseMode));
      return;  // the index stays open for Next and Previous
    case 2:
      // Progress and the busy pointer end before the list window opens. A sorted criteria search
      // is handed over as Kind 4.
      st_.Progress.EndProgress();
      plat::Ui().SetBusy(false);
      st_.QView.ListPosition = n;
      if (sorted && st_.Search.Kind == 1) st_.Search.Kind = 4;
      st_.QView.AlphaKey = AlphaKey;
      if (neighbours_.frmQView) neighbours_.frmQView();
      commonEnd();
      return;
    case 1:
    case 3:
    case 4:
      break;
    default:
      commonEnd();
      return;
  }

  // ---- printer, ASCII file, dBase III file
  SearchOutput* out = OutputFor(st_.Output.ReportDest);
  bool ready = false;
  plat::Ui().SetBusy(false);
  try {
    // A null output, a refusal from Prepare or an exception from it ends the run before anything
    // is written.
    ready = out && out->Prepare();
  } catch (...) {
    PrinterError();
  }
  if (!ready) {
    commonEnd();
    return;
  }
  plat::Ui().PumpEvents();
  plat::Ui().SetBusy(true);
  // -1 when the output asked to stop.
  auto emit = [&](float at, const EntryRecord& e) -> bool {
    try {
      if (out->Output(at, e) == -1) return false;
    } catch (...) {
      PrinterError();
    }
    hits += 1;
    return true;
  };
  const bool single = st_.Output.ReportDest == 1 && st_.Catalog.CurrentSettings.SingleListing != 0;
  auto emitHit = [&](float at, const EntryRecord& e) -> bool {
    if (single && e.Lines[7] == st_.Output.LastListedKey) return true;
    if (st_.Output.ReportDest == 1) st_.Output.LastListedKey = e.Lines[7];
    return emit(at, e);
  };
  // Counting starts again here, so hits equals the entries actually emitted. Skipped duplicates
  // are not counted.
  hits = 0;
  bool aborted = !emitHit(n, entry);

  // ---- the continuation walk
  if (!aborted && st_.Search.Kind == 1 && sorted) {
    // The walk goes on past the first hit in the same order it was found, within the same step
    // limit.
    for (double steps = 0; steps < count && n != st_.Catalog.CurrentSettings.LastSorted; ++steps) {
      if (st_.Progress.StepProgress()) break;
      const float next = entry.NextEntry;
      if (!ValidEntry(st_, next) || next == n) break;
      n = next;
      if (ReadEntry(st_, entry, st_.Catalog.CurrentHeader, n, st_.Catalog.CatalogFileNo) != -1) break;
      if (SearchCriteriaTest(st_.Search, entry) != 0 && !emitHit(n, entry)) {
        aborted = true;
        break;
      }
    }
  } else if (!aborted && st_.Search.Kind == 1) {
    EntryScanner scan(st_, st_.Catalog.CurrentHeader, st_.Catalog.CatalogFileNo);
    // An unsorted search goes on from the entry after the first hit.
    for (int64_t k = int64_t(n) + 1; k <= int64_t(count); ++k) {
      if (st_.Progress.StepProgress()) break;
      if (scan.Read(entry, k) != -1) continue;
      if (SearchCriteriaTest(st_.Search, entry) != 0 && !emitHit(float(k), entry)) {
        aborted = true;
        break;
      }
    }
  } else if (!aborted) {
    // Each step takes the next index entry. Reaching the range end or a test result of 0 stops the
    // walk, and a 2 is passed over.
    for (double steps = 0; steps < count; ++steps) {
      if (st_.Progress.StepProgress()) break;
      n = IdxNext(st_.Indexes.AlphaIndexHandle);
      if (n <= 0 || !ValidEntry(st_, n)) break;
      if (ReadEntry(st_, entry, st_.Catalog.CurrentHeader, n, st_.Catalog.CatalogFileNo) != -1) break;
      if (st_.Search.EndCriteriaCount > 0 && PastRangeEnd(st_.Search, entry) != 0) break;
      const int16_t test = AlphaCriteriaTest(st_.Search, entry);
      if (test == 0) break;
      if (test == 1 && !emitHit(n, entry)) {
        aborted = true;
        break;
      }
    }
  }

  try {
    // On an abort the guard ends before Abort. Finish gets the hit count only when the walk
    // completed or was cancelled.
    if (aborted) {
      guard.End();
      out->Abort();
    } else {
      plat::Ui().SetBusy(false);
      out->Finish(hits);
    }
  } catch (...) {
    PrinterError();
  }
  commonEnd();
}

void MainWindowRules::SpeedSearch(int item) {
  // Items 0 to 2 choose a line from Layout. A line outside the catalog's lines does nothing.
  if (!CatalogOpen() || item < 0 || item > 2) return;
  const int16_t line = Layout.SpeedSearchLines[size_t(item)];
  if (line < 0 || line >= kLineCount) return;
  const std::string name = st_.Catalog.LineDefs[size_t(line)].Name;
  const auto text =
      screen_.AskText("Search for " + name, "Enter search criteria", st_.Catalog.CurrentHeader.LineLengths[size_t(line)]);
  if (!text) return;
  // The answer replaces all criteria with one alphabetical criterion on that line. Input is
  // limited to the line's stored length.
  st_.Search.Criteria[0] = Criterion{line, *text};
  st_.Search.CriteriaCount = 1;
  st_.Search.Kind = 0;
  st_.Search.Line = line;
  RunSearch();
}

void MainWindowRules::PrintReport() {
  if (!CatalogOpen()) return;
  if (st_.Report.CurrentReportName.empty()) {
    plat::Ui().Message("No report format has been selected.", kProgramTitle);
    return;
  }
  if (!neighbours_.frmPrintReport) return;
  const int tag = neighbours_.frmPrintReport();
  // Tags 1 to 8 are accepted. Tag 5 is refused when the program is view-only or SecurityCode is
  // -1.
  if (tag <= 0 || tag > 8) return;
  const bool viewOnly = st_.Program.ViewOnly == -1 || st_.Program.SecurityCode == -1;
  if (tag == 5 && viewOnly) return;
  const int16_t saved = st_.Output.ReportDest;
  // Every choice prints: the destination is forced to the printer and restored afterwards. Tag 3
  // is the full search, tags 6 to 8 are speed searches 0 to 2, and the rest go to RunListing.
  st_.Output.ReportDest = 1;
  plat::Ui().PumpEvents();
  switch (tag) {
    case 3: Search(); break;
    case 6:
    case 7:
    case 8: SpeedSearch(tag - 6); break;
    default:
      if (RunListing) RunListing(tag);
      break;
  }
  st_.Output.ReportDest = saved;
}

namespace {
// The hidden searches: alphabetical on line 19, to the main window.
void HiddenSearch(MainWindowRules& w, CatalogState& st, MainScreen& screen, const char* condition) {
  // The results always go to the main window. The caller's destination is restored after the run,
  // though the panel text is not.
  const int16_t saved = st.Output.ReportDest;
  st.Output.ReportDest = 0;
  screen.SetPanel("RptDest", "MAIN WINDOW");
  st.Search.Kind = 0;
  st.Search.Line = 19;
  st.Search.CriteriaCount = 0;
  if (*condition) {
    st.Search.Criteria[0] = Criterion{19, condition};
    st.Search.CriteriaCount = 1;
  }
  w.RunSearch();
  st.Output.ReportDest = saved;
}
}  // namespace

// Runs the hidden search with no criterion.
void MainWindowRules::SearchPictures() { HiddenSearch(*this, st_, screen_, ""); }
// Runs the hidden search with "S" as its one criterion.
void MainWindowRules::SearchSounds() { HiddenSearch(*this, st_, screen_, "S"); }

}  // namespace qiv
