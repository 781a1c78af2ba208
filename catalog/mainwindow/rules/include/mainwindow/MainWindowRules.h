#pragma once
// The holder of the main window's command families, over one window state
// they share: the window (a MainScreen) binds its controls to each family;
// tools, benchmarks and tests make one over a HeadlessScreen. The picture
// and sound commands are MediaRules (MediaRules.h), the enabled states,
// layout and keys MainRules.h.
#include "mainwindow/BrowseRules.h"
#include "mainwindow/EntryRules.h"
#include "mainwindow/ListingRules.h"
#include "mainwindow/SearchCommandRules.h"
#include "mainwindow/UtilityRules.h"

namespace qiv {

struct MainWindowRules {
  MainWindowRules(CatalogState& st, MainScreen& screen, NeighbourServices& neighbours)
      : Entries(Parts(st, screen, neighbours)),
        Browse(Parts(st, screen, neighbours)),
        Searches(Parts(st, screen, neighbours)),
        Listings(Parts(st, screen, neighbours)),
        Utilities(Parts(st, screen, neighbours)) {
    Searches.RunListing = [this](int tag) { Listings.RunListingTag(tag); };
  }
  MainWindowRules(const MainWindowRules&) = delete;
  MainWindowRules& operator=(const MainWindowRules&) = delete;

  WindowState State;
  EntryRules Entries;
  BrowseRules Browse;
  SearchCommandRules Searches;
  ListingRules Listings;
  UtilityRules Utilities;

private:
  WindowParts Parts(CatalogState& st, MainScreen& screen, NeighbourServices& neighbours) {
    return {st, screen, neighbours, State};
  }
};

}  // namespace qiv
