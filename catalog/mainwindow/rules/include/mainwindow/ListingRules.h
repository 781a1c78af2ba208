#pragma once
// The four listings of the View menu (List Range, List Alphabetically,
// Global Search, Find Deleted) and File > Print Report's listings, View >
// Totals, Print Current Entry and the printing commands of the File and
// Reports menus. A listing shows its first entry on the screen, opens the
// quick view at it, or sends every entry it finds to a destination
// (ReportDestinations).
#include "mainwindow/EntryScreen.h"
#include "mainwindow/ReportDestinations.h"

namespace qiv {

class ListingRules : public EntryScreen {
public:
  explicit ListingRules(WindowParts parts) : EntryScreen(parts), destinations_(parts) {}

  void ListRange();
  void ListAlpha();
  void GlobalSearch();
  void FindDeleted();
  // File > Print Report's tags 1, 2, 4 and 5.
  void RunListingTag(int tag);
  void Totals();
  void PrintCurrentEntry();
  void PrinterSetup();
  void EjectPage();
  void ReportMaintenance();

  ReportDestinations& Destinations() { return destinations_; }

private:
  struct Kind;
  struct Walk;
  // The steps of RunListingWalk.
  void RunListingWalk(const Kind& kind);
  bool FindStart(Walk& walk);
  bool PrepareDestination(Walk& walk);
  bool OpenDestination(Walk& walk);
  bool TakeHit(Walk& walk, float n, const EntryRecord& entry);
  void WalkRange(Walk& walk);
  void WalkAlpha(Walk& walk);
  void WalkAll(Walk& walk);
  void FinishWalk(Walk& walk);
  void CloseAlphaWalk(const Walk& walk);

  ReportDestinations destinations_;
};

}  // namespace qiv
