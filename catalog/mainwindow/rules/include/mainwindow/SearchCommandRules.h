#pragma once
// View > Search and the search it runs (RunSearch), the speed searches,
// File > Print Report and the hidden picture and sound searches. A search
// shows its first hit on the screen, opens the quick view at it, or sends
// every hit to the printer, an ASCII file or a dBase III file.
#include "mainwindow/EntryScreen.h"
#include "mainwindow/ReportDestinations.h"

#include <functional>

namespace qiv {

class SearchCommandRules : public EntryScreen {
public:
  explicit SearchCommandRules(WindowParts parts) : EntryScreen(parts), destinations_(parts) {}

  void Search();
  void RunSearch();
  void SpeedSearch(int item);
  void PrintReport();
  void SearchPictures();
  void SearchSounds();
  // The listings of File > Print Report's tags 1, 2, 4 and 5 (set by the
  // holder of the families).
  std::function<void(int)> RunListing;

private:
  struct Run;
  // The steps of RunSearch.
  bool FindFirstHit(Run& run);
  bool FirstSequentialHit(Run& run);
  bool FirstAlphaHit(Run& run);
  void ShowFirstHit(const Run& run);
  void QuickViewAtFirstHit(Run& run);
  void SendHitsToOutput(Run& run);
  bool EmitHit(Run& run, float n, const EntryRecord& entry);
  bool EmitRemainingHits(Run& run);
  bool EmitSequentialHits(Run& run);
  bool EmitAlphaHits(Run& run);
  void EndOutput(Run& run, bool aborted);
  void EndRun(Run& run);
  void HiddenSearch(const char* condition);

  ReportDestinations destinations_;
};

}  // namespace qiv
