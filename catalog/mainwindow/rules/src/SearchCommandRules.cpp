// View > Search, RunSearch, the speed searches, File > Print Report and the
// hidden picture and sound searches.
#include "mainwindow/SearchCommandRules.h"

#include "mainwindow/BrowseRules.h"

#include "forms/Prompts.h"
#include "platform/UiServices.h"
#include "storage/CatalogFiles.h"
#include "storage/Criteria.h"
#include "storage/EntryScan.h"
#include "storage/FileProc.h"
#include "storage/LineIndexes.h"
#include "storage/SequentialOrder.h"

namespace qiv {

namespace {

// The window disabled, the busy pointer and the progress box for one run;
// End() (or leaving the run any other way) puts all three back once.
class RunGuard {
public:
  RunGuard(CatalogState& st, MainScreen& screen) : st_(st), screen_(screen) {
    plat::Ui().SetBusy(true);
    screen_.SetMainWindowEnabled(false);
    st_.Progress.BeginProgress(st_.Catalog.CurrentHeader.EntryCount, "Searching catalog...", -1);
  }
  ~RunGuard() { End(); }
  void End() {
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

bool ValidEntry(const CatalogState& st, float n) {
  return n >= 1 && double(n) <= double(st.Catalog.CurrentHeader.EntryCount) && n == float(int64_t(n));
}

void PrinterError() { plat::Ui().Message("Printer Error.", kProgramTitle); }

}  // namespace

void SearchCommandRules::Search() {
  if (!CatalogOpen() || !neighbours_.frmSearch) return;
  const bool accepted = neighbours_.frmSearch();
  plat::Ui().PumpEvents();
  if (!accepted) return;
  RunSearch();
}

// One search run: its guard, the hit it stands at and its output.
struct SearchCommandRules::Run {
  Run(CatalogState& st, MainScreen& screen)
      : guard(st, screen),
        count(st.Catalog.CurrentHeader.EntryCount),
        sorted(st.Catalog.CurrentSettings.SortFlag == 1.0f),
        order(st) {}
  RunGuard guard;
  const double count;
  const bool sorted;
  SequentialOrder order;  // the sequential search's walk
  float n = 0;            // the entry the search stands at
  EntryRecord entry;
  SearchOutput* out = nullptr;
  bool single = false;  // a single listing: one hit for each key of line 7
  float hits = 0;
};

void SearchCommandRules::RunSearch() {
  if (!CatalogOpen()) return;
  EraseScreen();
  plat::Ui().PumpEvents();
  destinations_.ClearTotals();
  Run run(st_, screen_);
  if (!FindFirstHit(run)) return;
  st_.Output.LastListedKey.clear();
  switch (st_.Output.ReportDest) {
    case 0:
      ShowFound(run.n, run.entry, st_.Search.Kind == 1 ? 2 : 3);
      return;  // the index stays open for Next and Previous
    case 2: QuickViewAtFirstHit(run); break;
    case 1:
    case 3:
    case 4: SendHitsToOutput(run); break;
    default: break;
  }
  EndRun(run);
}

// ---- the first hit

bool SearchCommandRules::FindFirstHit(Run& run) {
  if (st_.Search.Kind == 1) {
    if (FirstSequentialHit(run)) return true;
    run.guard.End();
    plat::Ui().Message("No Matches Found!!!", kProgramTitle);
    return false;
  }
  if (st_.Search.Kind != 0) return false;
  StartAlphaSearch(st_, state_.AlphaKey, st_.Indexes.AlphaIndexHandle, run.n);
  if (st_.Indexes.AlphaIndexHandle == -1) return false;  // the index has said why
  if (FirstAlphaHit(run)) return true;
  IdxClose(st_.Indexes.AlphaIndexHandle);
  st_.Indexes.AlphaIndexHandle = -1;
  run.guard.End();
  plat::Ui().Message("No Matches Found", kProgramTitle);
  return false;
}

// In the catalog's sequential order: along the sort chain and on to the
// entries saved since the sort in a sorted catalog, else by number.
bool SearchCommandRules::FirstSequentialHit(Run& run) {
  for (run.n = run.order.First(run.entry); run.n > 0; run.n = run.order.After(run.n, run.entry)) {
    if (st_.Progress.StepProgress()) return false;
    if (SearchCriteriaTest(st_.Search, run.entry) != 0) return true;
  }
  return false;
}

// Along the search line's index from the key the criteria give.
bool SearchCommandRules::FirstAlphaHit(Run& run) {
  for (double steps = 0; run.n > 0 && steps <= run.count; ++steps) {
    if (!ValidEntry(st_, run.n) ||
        ReadEntry(st_, run.entry, st_.Catalog.CurrentHeader, run.n, st_.Catalog.CatalogFileNo) != -1)
      return false;
    if (st_.Progress.StepProgress()) return false;
    const int16_t test = AlphaCriteriaTest(st_.Search, run.entry);
    if (test == 2) {
      run.n = IdxNext(st_.Indexes.AlphaIndexHandle);
      continue;
    }
    return test == 1 && PastRangeEnd(st_.Search, run.entry) == 0;
  }
  return false;
}

// ---- the destinations

void SearchCommandRules::QuickViewAtFirstHit(Run& run) {
  st_.Progress.EndProgress();
  plat::Ui().SetBusy(false);
  st_.QView.ListPosition = run.n;
  if (run.sorted && st_.Search.Kind == 1) st_.Search.Kind = 4;
  st_.QView.AlphaKey = state_.AlphaKey;
  if (neighbours_.frmQView) neighbours_.frmQView();
}

// The printer, an ASCII file or a dBase III file: every hit from the first.
void SearchCommandRules::SendHitsToOutput(Run& run) {
  run.out = destinations_.OutputFor(st_.Output.ReportDest);
  bool ready = false;
  plat::Ui().SetBusy(false);
  try {
    ready = run.out && run.out->Prepare();
  } catch (...) {
    PrinterError();
  }
  if (!ready) return;
  plat::Ui().PumpEvents();
  plat::Ui().SetBusy(true);
  run.single = st_.Output.ReportDest == 1 && st_.Catalog.CurrentSettings.SingleListing != 0;
  const bool aborted = !EmitHit(run, run.n, run.entry) || !EmitRemainingHits(run);
  EndOutput(run, aborted);
}

// One hit to the output; false when the output asked to stop.
bool SearchCommandRules::EmitHit(Run& run, float n, const EntryRecord& entry) {
  if (run.single && entry.Lines[7] == st_.Output.LastListedKey) return true;
  if (st_.Output.ReportDest == 1) st_.Output.LastListedKey = entry.Lines[7];
  try {
    if (run.out->Output(n, entry) == -1) return false;
  } catch (...) {
    PrinterError();
  }
  run.hits += 1;
  return true;
}

// The hits after the first; false when the output asked to stop.
bool SearchCommandRules::EmitRemainingHits(Run& run) {
  if (st_.Search.Kind != 1) return EmitAlphaHits(run);
  return EmitSequentialHits(run);
}

// On from the first hit in the order the first hit was found in.
bool SearchCommandRules::EmitSequentialHits(Run& run) {
  while (!st_.Progress.StepProgress() && (run.n = run.order.After(run.n, run.entry)) > 0)
    if (SearchCriteriaTest(st_.Search, run.entry) != 0 && !EmitHit(run, run.n, run.entry)) return false;
  return true;
}

bool SearchCommandRules::EmitAlphaHits(Run& run) {
  for (double steps = 0; steps < run.count; ++steps) {
    if (st_.Progress.StepProgress()) break;
    run.n = IdxNext(st_.Indexes.AlphaIndexHandle);
    if (run.n <= 0 || !ValidEntry(st_, run.n)) break;
    if (ReadEntry(st_, run.entry, st_.Catalog.CurrentHeader, run.n, st_.Catalog.CatalogFileNo) != -1) break;
    if (st_.Search.EndCriteriaCount > 0 && PastRangeEnd(st_.Search, run.entry) != 0) break;
    const int16_t test = AlphaCriteriaTest(st_.Search, run.entry);
    if (test == 0) break;
    if (test == 1 && !EmitHit(run, run.n, run.entry)) return false;
  }
  return true;
}

void SearchCommandRules::EndOutput(Run& run, bool aborted) {
  try {
    if (aborted) {
      run.guard.End();
      run.out->Abort();
    } else {
      plat::Ui().SetBusy(false);
      run.out->Finish(run.hits);
    }
  } catch (...) {
    PrinterError();
  }
}

// The alphabetical walk's index and range closed, the window given back,
// the screen erased.
void SearchCommandRules::EndRun(Run& run) {
  if (st_.Indexes.AlphaIndexHandle >= 0) {
    IdxClose(st_.Indexes.AlphaIndexHandle);
    st_.Indexes.AlphaIndexHandle = -1;
    st_.Search.StartCriteriaCount = 0;
    st_.Search.EndCriteriaCount = 0;
  }
  run.guard.End();
  EraseScreen();
}

// ---- the other ways to a search

void SearchCommandRules::SpeedSearch(int item) {
  if (!CatalogOpen() || item < 0 || item > 2) return;
  const int16_t line = state_.Layout.SpeedSearchLines[size_t(item)];
  if (line < 0 || line >= kLineCount) return;
  const std::string name = st_.Catalog.LineDefs[size_t(line)].Name;
  const auto text = screen_.AskText("Search for " + name, "Enter search criteria",
                                    st_.Catalog.CurrentHeader.LineLengths[size_t(line)]);
  if (!text) return;
  st_.Search.Criteria[0] = Criterion{line, *text};
  st_.Search.CriteriaCount = 1;
  st_.Search.Kind = 0;
  st_.Search.Line = line;
  RunSearch();
}

void SearchCommandRules::PrintReport() {
  if (!CatalogOpen()) return;
  if (st_.Catalog.CurrentSettings.CurrentReportName.empty()) {
    plat::Ui().Message("No report format has been selected.", kProgramTitle);
    return;
  }
  if (!neighbours_.frmPrintReport) return;
  const int tag = neighbours_.frmPrintReport();
  if (tag <= 0 || tag > 8) return;
  const bool viewOnly = st_.Program.ViewOnly == -1 || st_.Program.SecurityCode == -1;
  if (tag == 5 && viewOnly) return;
  const int16_t saved = st_.Output.ReportDest;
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

// The hidden searches: alphabetical on line 19, to the main window.
void SearchCommandRules::HiddenSearch(const char* condition) {
  const int16_t saved = st_.Output.ReportDest;
  st_.Output.ReportDest = 0;
  screen_.SetPanel("RptDest", "MAIN WINDOW");
  st_.Search.Kind = 0;
  st_.Search.Line = 19;
  st_.Search.CriteriaCount = 0;
  if (*condition) {
    st_.Search.Criteria[0] = Criterion{19, condition};
    st_.Search.CriteriaCount = 1;
  }
  RunSearch();
  st_.Output.ReportDest = saved;
}

void SearchCommandRules::SearchPictures() { HiddenSearch(""); }
void SearchCommandRules::SearchSounds() { HiddenSearch("S"); }

}  // namespace qiv
