// Next and Previous in browse modes 2 to 7 and the opening of an
// alphabetical walk.
#include "storage/SaveMarkTesting.h"
#include "BrowseFixture.h"
#include "storage/SequentialOrder.h"

using namespace qiv;
using namespace qiv::browsetest;

TEST_F(Browse, ChainWithACycleOrALinkPastTheCountEnds) {
  Make({{"A", "", "", false}, {"B", "", "", false}, {"C", "", "", false}});
  st.Catalog.CurrentSettings.Change([&](CatalogSettings& v) { v.SortFlag = 1.0f; });
  st.Search.Criteria[0] = {1, "never"};
  st.Search.CriteriaCount = 1;
  EntryRecord r = Read(1);
  r.NextEntry = 2;
  WriteEntry(::qiv::TestChange(st, st.Catalog.CatalogFileNo), st, r, st.Catalog.CurrentHeader, 1,
             st.Catalog.CatalogFileNo);
  r = Read(2);
  r.NextEntry = 1;  // a cycle
  WriteEntry(::qiv::TestChange(st, st.Catalog.CatalogFileNo), st, r, st.Catalog.CurrentHeader, 2,
             st.Catalog.CatalogFileNo);
  r = Read(3);
  r.PrevEntry = 99;  // past the count
  WriteEntry(::qiv::TestChange(st, st.Catalog.CatalogFileNo), st, r, st.Catalog.CurrentHeader, 3,
             st.Catalog.CatalogFileNo);
  At(1, 2);
  w->Browse.Next();
  At(3, 2);
  w->Browse.Previous();
  EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"No Match Found", "No Match Found"}));
  EXPECT_EQ(st.Catalog.CurrentEntryNo, 3);
}

TEST_F(Browse, WalkEndsByMode) {
  Make({{"Alpha", "x", "", false},
        {"Beta", "", "", true},
        {"Gamma", "", "island.wav", false},
        {"Delta", "", "", false},
        {"Epsilon", "", "", true}});
  const struct {
    int16_t mode;
    bool next;
    float start;
    float shown;
    const char* message;  // "" none
  } cases[] = {
      {4, true, 1, 3, ""},  // only in line 20
      {4, true, 3, 3, "No matches found."},
      {4, false, 3, 3, "No matches found."},
      {5, false, 3, 2, ""},  // the range shows a deleted entry too
      {5, true, 2, 3, ""},
      {5, true, 4, 4, "End of Current List"},
      {5, false, 2, 2, "Start of Current List"},
      {7, true, 1, 2, ""},
      {7, true, 2, 5, ""},
      {7, true, 5, 5, "No More Deleted Records"},
      {7, false, 5, 2, ""},
      {7, false, 2, 2, "Start of Current List"},
      {6, true, 1, 1, "You are at the end."},  // no index open
      {3, false, 1, 1, "You are at the beginning."},
  };
  st.Search.Text = "ISLAND";
  st.Catalog.CurrentSettings.ChangeCase(false);
  st.Search.RangeStart = 2;
  st.Search.RangeEnd = 4;
  for (const auto& c : cases) {
    ui.ClearTranscript();
    At(c.start, c.mode);
    c.next ? w->Browse.Next() : w->Browse.Previous();
    EXPECT_EQ(st.Catalog.CurrentEntryNo, c.shown) << c.mode << " " << c.next << " " << c.start;
    EXPECT_EQ(ui.Messages(), *c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{})
        << c.mode << " " << c.next << " " << c.start;
    EXPECT_EQ(w->State.BrowseMode, c.mode);
    EXPECT_FALSE(ui.IsBusy());
  }
}

// A sequential search in an unsorted catalog walks the entries by number:
// the hits at the first and the last entry are reached from either end,
// and at the last hit each way the entry stays with "No Match Found".
TEST_F(Browse, UnsortedSequentialSearchReachesTheFirstAndTheLastEntry) {
  Make({{"Alpha", "hit", "", false},
        {"Beta", "", "", false},
        {"Gamma", "hit", "", true},  // deleted: never a hit
        {"Delta", "", "", false},
        {"Epsilon", "hit", "", false}});
  ASSERT_NE(st.Catalog.CurrentSettings.SortFlag, 1.0f);
  st.Search.Criteria[0] = {1, "hit"};
  st.Search.CriteriaCount = 1;
  const struct {
    bool next;
    float start, shown;
    bool end;  // "No Match Found"
  } cases[] = {
      {true, 1, 5, false},  {true, 2, 5, false},  {true, 5, 5, true},
      {false, 5, 1, false}, {false, 4, 1, false}, {false, 1, 1, true},
  };
  for (const auto& c : cases) {
    ui.ClearTranscript();
    At(c.start, 2);
    c.next ? w->Browse.Next() : w->Browse.Previous();
    EXPECT_EQ(st.Catalog.CurrentEntryNo, c.shown) << c.next << " from " << c.start;
    EXPECT_EQ(ui.Messages(), c.end ? std::vector<std::string>{"No Match Found"} : std::vector<std::string>{})
        << c.next << " from " << c.start;
  }
}

TEST_F(Browse, StartAlphaSearchKey) {
  Make({{"Dune", "", "", false}});
  const struct {
    std::vector<Criterion> start, search;
    const char* key;
  } cases[] = {
      {{}, {{0, "Du  "}}, "Du"},
      {{}, {{1, "x"}}, ""},
      {{{0, "Em"}}, {{0, "Du"}}, "Em"},
      {{{1, "Em"}}, {{0, "Du"}}, ""},   // a start point on another line
      {{}, {{0, "A"}, {0, "B"}}, "B"},  // the last one wins
      {{}, {{0, "abcdefghijklmnopqrstuvwxyz0123"}}, "abcdefghijklmnopqrstuvwx"},
  };
  for (const auto& c : cases) {
    st.Search.Line = 0;
    st.Search.StartCriteriaCount = int16_t(c.start.size());
    for (size_t i = 0; i < c.start.size(); ++i) st.Search.StartCriteria[i] = c.start[i];
    st.Search.CriteriaCount = int16_t(c.search.size());
    for (size_t i = 0; i < c.search.size(); ++i) st.Search.Criteria[i] = c.search[i];
    int16_t h = -1;
    float first = 0;
    StartAlphaSearch(st, w->State.AlphaKey, h, first);
    ASSERT_GE(h, 0);
    IdxClose(h);
    EXPECT_EQ(w->State.AlphaKey, c.key);
  }
}

// A sorted catalog's sequential walks reach every entry: the sort chain in
// title order, then the entries saved since the sort by number (typed in,
// undeleted, added by another program). An entry whose title changed keeps
// its place in the chain. The search's first hit, its output, Next and
// Previous to both ends, and the walk of a new start agree.
TEST_F(Browse, SequentialWalksOfASortedCatalogReachTheEntriesSavedSinceTheSort) {
  Make({{"Emma", "x", "", false}, {"Dune", "x", "", false}, {"Beloved", "x", "", true}, {"Anna", "x", "", false}});
  SortSetupLevels(1);
  w->Utilities.Sort();
  ASSERT_EQ(st.Catalog.CurrentSettings.SortFlag, 1.0f);  // Anna 4, Dune 2, Emma 1
  w->Entries.EraseScreen();
  screen.boxes[0] = "Mint";
  screen.boxes[1] = "x";
  w->Entries.SaveEntry();  // 5
  screen.boxes[0] = "Cobalt";
  screen.boxes[1] = "x";
  w->Entries.SaveEntry();  // 6
  At(2, 0);
  w->Entries.ShowEntry(st.Catalog.CurrentEntry);
  screen.boxes[0] = "Zeta";
  w->Entries.SaveEntry();  // Dune's title changed: it stays in its place
  At(3, 0);
  w->Entries.ShowEntry(st.Catalog.CurrentEntry);
  w->Entries.UndeleteEntry();  // Beloved, deleted at the sort
  ASSERT_EQ(st.Catalog.CurrentHeader.EntryCount, 6);
  const std::vector<float> order = {4, 2, 1, 3, 5, 6};

  st.Search.Criteria[0] = {1, "x"};
  st.Search.CriteriaCount = 1;
  st.Search.Kind = 1;
  st.Output.ReportDest = 3;
  w->Searches.RunSearch();
  EXPECT_EQ(nb.output.hits, order) << "the search's output";

  st.Search.Criteria[0] = {0, "Mint"};
  st.Output.ReportDest = 0;
  w->Searches.RunSearch();
  EXPECT_EQ(st.Catalog.CurrentEntryNo, 5) << "a search for the new entry finds it";

  st.Search.Criteria[0] = {1, "x"};
  w->Searches.RunSearch();
  std::vector<float> forward = {st.Catalog.CurrentEntryNo};
  for (size_t i = 0; i < order.size(); ++i) {
    w->Browse.Next();
    if (st.Catalog.CurrentEntryNo != forward.back()) forward.push_back(st.Catalog.CurrentEntryNo);
  }
  EXPECT_EQ(forward, order) << "Next";
  std::vector<float> backward = {st.Catalog.CurrentEntryNo};
  for (size_t i = 0; i < order.size(); ++i) {
    w->Browse.Previous();
    if (st.Catalog.CurrentEntryNo != backward.back()) backward.push_back(st.Catalog.CurrentEntryNo);
  }
  EXPECT_EQ(backward, std::vector<float>(order.rbegin(), order.rend())) << "Previous";

  // A new start walks the same order, and back.
  CatalogState fresh;
  fresh.Paths.CatalogDir = st.Paths.CatalogDir;
  fresh.Catalog.CatalogFileNo = OpenCatalog(fresh, st.Paths.CatalogDir, "BOOKS");
  ASSERT_GT(fresh.Catalog.CatalogFileNo, 0);
  ReadCatalogSettings(fresh, JoinPath(st.Paths.CatalogDir, "BOOKS"));
  SequentialOrder walk(fresh);
  EntryRecord e;
  std::vector<float> again;
  for (float n = walk.First(e); n > 0; n = walk.After(n, e)) again.push_back(n);
  EXPECT_EQ(again, order) << "after a new start";
  std::vector<float> back;
  for (float n = 6; n > 0; n = SequentialOrder(fresh).Before(n, e)) back.push_back(n);
  EXPECT_EQ(back, std::vector<float>(order.rbegin(), order.rend())) << "back after a new start";
  fresh.Files->CloseAll();
}
