// RunSearch, the speed searches and Print Report.
#include "storage/SaveMarkTesting.h"
#include "BrowseFixture.h"

using namespace qiv;
using namespace qiv::browsetest;

TEST_F(Browse, AlphabeticalSearchAndItsWalk) {
  Make({{"Dune", "", "", false},
        {"Dubliners", "", "", false},
        {"Emma", "", "", false},
        {"Duino Elegies", "", "", false},
        {"Dracula", "", "", true}});
  // A speed search: the prompt, then an alphabetical run to the main window.
  w->State.Layout.SpeedSearchLines = {0, -1, -1};
  screen.text = "Du";
  w->Searches.SpeedSearch(0);
  EXPECT_EQ(screen.askedCaption, "Search for TITLE         ");
  EXPECT_EQ(screen.askedLength, 30);
  EXPECT_EQ(st.Search.Kind, 0);
  EXPECT_EQ(st.Catalog.CurrentEntryNo, 2);  // Dubliners
  EXPECT_EQ(w->State.BrowseMode, 3);
  EXPECT_GE(st.Indexes.AlphaIndexHandle, 0);
  w->Browse.Next();
  EXPECT_EQ(st.Catalog.CurrentEntryNo, 4);  // Duino
  w->Browse.Next();
  EXPECT_EQ(st.Catalog.CurrentEntryNo, 1);  // Dune
  w->Browse.Next();
  EXPECT_EQ(st.Catalog.CurrentEntryNo, 1);
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"You are at the end."});

  // No hit: the index closes.
  ui.ClearTranscript();
  screen.text = "Zz";
  w->Searches.SpeedSearch(0);
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"No Matches Found"});
  EXPECT_EQ(st.Indexes.AlphaIndexHandle, -1);
  EXPECT_EQ(w->State.BrowseMode, 1);

  // Cancel in the prompt: nothing happens.
  screen.text.reset();
  ui.ClearTranscript();
  w->Searches.SpeedSearch(0);
  EXPECT_TRUE(ui.Transcript().empty());
}

TEST_F(Browse, RunSearchToAnOutput) {
  Make({{"A", "hit", "", false}, {"B", "", "", false}, {"C", "hit", "", false}, {"D", "hit", "", false}});
  // A stale matching record in the slot after the last entry is never read.
  EntryRecord stale = Read(1);
  WriteEntry(::qiv::TestChange(st, st.Catalog.CatalogFileNo), st, stale, st.Catalog.CurrentHeader, 5,
             st.Catalog.CatalogFileNo);
  st.Search.Kind = 1;
  st.Search.Criteria[0] = {1, "hit"};
  st.Search.CriteriaCount = 1;
  st.Output.ReportDest = 3;
  w->Searches.RunSearch();
  EXPECT_EQ(nb.output.hits, (std::vector<float>{1, 3, 4}));
  EXPECT_EQ(nb.output.finished, 3);
  EXPECT_EQ(w->State.BrowseMode, 1);
  EXPECT_TRUE(screen.enabled);
  EXPECT_FALSE(ui.IsBusy());

  // The abort exit: no totals.
  nb.output = RecordingOutput{};
  nb.output.abortAfter = 2;
  w->Searches.RunSearch();
  EXPECT_EQ(nb.output.hits.size(), 2u);
  EXPECT_TRUE(nb.output.aborted);
  EXPECT_EQ(nb.output.finished, -1);
  EXPECT_TRUE(screen.enabled);

  // The output cancelled in its own dialog (title, file name): nothing
  // output, the window back as it was.
  nb.output = RecordingOutput{};
  nb.output.ready = false;
  w->Searches.RunSearch();
  EXPECT_TRUE(nb.output.hits.empty());
  EXPECT_EQ(nb.output.finished, -1);
  EXPECT_TRUE(screen.enabled);
  EXPECT_FALSE(ui.IsBusy());

  // Quick view: the first hit handed over.
  st.Output.ReportDest = 2;
  w->Searches.RunSearch();
  EXPECT_EQ(nb.quickViews, 1);
  EXPECT_EQ(st.QView.ListPosition, 1);
}

TEST_F(Browse, PrintReportRestoresTheDestination) {
  Make({{"A", "", "", false}});
  st.Output.ReportDest = 2;
  w->Searches.PrintReport();
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"No report format has been selected."});
  st.Catalog.CurrentSettings.ChangeReport("LIST");
  nb.printTag = 3;
  int16_t seen = -1;
  nb.search = [&] {
    seen = st.Output.ReportDest;
    return false;
  };
  w->Searches.PrintReport();
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(st.Output.ReportDest, 2);
  int listing = 0;
  w->Searches.RunListing = [&](int tag) { listing = tag; };
  nb.printTag = 5;
  st.Program.SecurityCode = -1;  // view-only: no Find Deleted
  w->Searches.PrintReport();
  EXPECT_EQ(listing, 0);
  st.Program.SecurityCode = 0;
  w->Searches.PrintReport();
  EXPECT_EQ(listing, 5);
}

TEST_F(Browse, RunSearchFirstHitTable) {
  Make({{"Emma", "hit", "", false},
        {"Dune", "hit", "", false},
        {"Anna", "", "", false},
        {"Zed", "hit", "", true},
        {"Dubliners", "", "", false}});
  SortSetupLevels(1);
  w->Utilities.Sort();  // chain: Anna 3, Dubliners 5, Dune 2, Emma 1
  ASSERT_EQ(st.Catalog.CurrentSettings.SortFlag, 1.0f);
  RecordingProgress progress;
  st.Progress.SetView(&progress);
  // The note line's index cannot be opened (a folder stands in its place).
  ASSERT_EQ(::mkdir((dir / IndexFileName(1, "BOOKS")).c_str(), 0700), 0);
  const struct {
    const char* name;
    bool sorted;
    int16_t kind, line, dest;
    Criterion criterion;
    float shown;        // entry shown (dest 0) or handed to the quick view
    int16_t modeAfter;  // BrowseMode after
    bool indexOpen;     // AlphaIndexHandle >= 0 after
    int16_t kindAfter;
    std::vector<std::string> messages;
  } cases[] = {
      {"sequential unsorted", false, 1, 0, 0, {1, "hit"}, 1, 2, false, 1, {}},
      {"sequential sorted", true, 1, 0, 0, {1, "hit"}, 2, 2, false, 1, {}},
      {"alphabetical", true, 0, 0, 0, {0, "Du"}, 5, 3, true, 0, {}},
      {"no hit, sequential", false, 1, 0, 0, {1, "none"}, 6, 1, false, 1, {"No Matches Found!!!"}},
      {"no hit, sorted", true, 1, 0, 0, {1, "none"}, 6, 1, false, 1, {"No Matches Found!!!"}},
      {"no hit, alphabetical", false, 0, 0, 0, {0, "Q"}, 6, 1, false, 0, {"No Matches Found"}},
      {"index fails to open",
       false,
       0,
       1,
       0,
       {1, "hit"},
       6,
       1,
       false,
       0,
       {(dir / IndexFileName(1, "BOOKS")) + "\nIt is not an index file, or it is damaged."}},  // the box names the file
      {"quick view, sorted", true, 1, 0, 2, {1, "hit"}, 2, 1, false, 4, {}},
      {"quick view, alphabetical", false, 0, 0, 2, {0, "Du"}, 5, 1, false, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui.ClearTranscript();
    st.Catalog.CurrentSettings.Change([&](CatalogSettings& v) { v.SortFlag = c.sorted ? 1.0f : 0.0f; });
    st.Search.Kind = c.kind;
    st.Search.Line = c.line;
    st.Search.Criteria[0] = c.criterion;
    st.Search.CriteriaCount = 1;
    st.Search.StartCriteriaCount = 0;
    st.Search.EndCriteriaCount = 1;  // an end point past every hit
    st.Search.EndCriteria[0] = {0, "Zz"};
    st.Output.ReportDest = c.dest;
    st.QView.ListPosition = 0;
    At(4, 1);
    w->Searches.RunSearch();
    if (c.dest == 0) EXPECT_EQ(st.Catalog.CurrentEntryNo, c.shown);
    else EXPECT_EQ(st.QView.ListPosition, c.shown);
    EXPECT_EQ(w->State.BrowseMode, c.modeAfter);
    EXPECT_EQ(st.Indexes.AlphaIndexHandle >= 0, c.indexOpen);
    EXPECT_EQ(st.Search.Kind, c.kindAfter);
    if (c.kind == 0 && c.dest == 2) {
      EXPECT_EQ(st.Search.EndCriteriaCount, 0);  // the common end empties the points
    } else if (c.kind == 0 && c.dest == 0) {
      EXPECT_EQ(st.Search.EndCriteriaCount, 1);  // kept for Next and Previous
    }
    EXPECT_EQ(ui.Messages(), c.messages);
    EXPECT_TRUE(screen.enabled);
    EXPECT_FALSE(ui.IsBusy());
    EXPECT_FALSE(progress.open);
    if (st.Indexes.AlphaIndexHandle >= 0) IdxClose(st.Indexes.AlphaIndexHandle);
    st.Indexes.AlphaIndexHandle = -1;
  }
  EXPECT_EQ(nb.quickViews, 2);
}

// Every hit after the first goes to the output in the search's own order:
// entry numbers, the sort chain, or the line's index up to the first entry
// past the criteria.
TEST_F(Browse, RunSearchToAnOutputInEachOrder) {
  Make({{"Emma", "hit", "", false},
        {"Dune", "hit", "", false},
        {"Anna", "", "", false},
        {"Zed", "hit", "", true},
        {"Dubliners", "hit", "", false}});
  SortSetupLevels(1);
  w->Utilities.Sort();  // chain: Anna 3, Dubliners 5, Dune 2, Emma 1
  ASSERT_EQ(st.Catalog.CurrentSettings.SortFlag, 1.0f);
  const struct {
    const char* name;
    bool sorted;
    int16_t kind;
    Criterion criterion;
    std::vector<float> hits;
  } cases[] = {
      {"sequential unsorted", false, 1, {1, "hit"}, {1, 2, 5}},
      {"sequential sorted", true, 1, {1, "hit"}, {5, 2, 1}},
      {"alphabetical", true, 0, {0, "Du"}, {5, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    nb.output = RecordingOutput{};
    st.Catalog.CurrentSettings.Change([&](CatalogSettings& v) { v.SortFlag = c.sorted ? 1.0f : 0.0f; });
    st.Search.Kind = c.kind;
    st.Search.Line = 0;
    st.Search.Criteria[0] = c.criterion;
    st.Search.CriteriaCount = 1;
    st.Search.StartCriteriaCount = 0;
    st.Search.EndCriteriaCount = 0;
    st.Output.ReportDest = 3;
    w->Searches.RunSearch();
    EXPECT_EQ(nb.output.hits, c.hits);
    EXPECT_EQ(nb.output.finished, float(c.hits.size()));
    EXPECT_EQ(st.Indexes.AlphaIndexHandle, -1);
    EXPECT_TRUE(screen.enabled);
  }
}

TEST_F(Browse, RunSearchCancelledBeforeTheFirstHit) {
  // Enough entries for the progress box; Cancel is pressed as it opens.
  std::vector<std::string> titles;
  for (int i = 0; i < 300; ++i) titles.push_back("T" + std::to_string(i));
  std::vector<E> es;
  for (const std::string& t : titles) es.push_back({t.c_str(), "", "", false});
  es.back().note = "hit";
  Make(es);
  RecordingProgress progress;
  st.Progress.SetView(&progress);
  st.Progress.SetYield([this] { st.Progress.CancelPressed(); });
  st.Search.Kind = 1;
  st.Search.Criteria[0] = {1, "hit"};
  st.Search.CriteriaCount = 1;
  for (int16_t dest : {0, 3}) {
    st.Output.ReportDest = dest;
    ui.ClearTranscript();
    At(1, 1);
    w->Searches.RunSearch();
    EXPECT_EQ(progress.shown.back(), "Searching catalog...");
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"No Matches Found!!!"});
    EXPECT_EQ(st.Catalog.CurrentEntryNo, 301);  // the screen erased
    EXPECT_EQ(w->State.BrowseMode, 1);
    EXPECT_TRUE(nb.output.hits.empty());
    EXPECT_TRUE(screen.enabled);
    EXPECT_FALSE(ui.IsBusy());
    EXPECT_FALSE(progress.open);
  }
}
