// Utilities > Sort: the chain, its edge cases, a full disk, a stop at any
// step.
#include "BrowseFixture.h"

#include <filesystem>

using namespace qiv;
using namespace qiv::browsetest;

// The sort work files (NAME.DAT's hidden .XXXXXX.sortidx.wdx and
// .plainidx.wdx) left in folder.
static int SortWorkFiles(const std::filesystem::path& folder) {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    const std::string f = e.path().filename().string();
    if (f.ends_with(".sortidx.wdx") || f.ends_with(".plainidx.wdx")) ++n;
  }
  return n;
}

// Six entries, the fourth deleted: the chain in title order, with self links
// at both ends; numbers, status and texts unchanged; the deleted entry's
// links untouched.
static const std::vector<std::tuple<const char*, const char*, const char*, bool>> kSix = {
    {"Emma", "", "", false},  {"Dune", "", "", false}, {"Beloved", "", "", false},
    {"Carrie", "", "", true}, {"Anna", "", "", false}, {"Faust", "", "", false}};

TEST_F(Browse, SortLinksTheActiveEntriesInOrder) {
  std::vector<E> es;
  for (auto& [t, n, f, d] : kSix) es.push_back({t, n, f, d});
  Make(es);
  SortSetupLevels(1);
  w->Utilities.Sort();
  EXPECT_EQ(st.Catalog.CurrentSettings.SortFlag, 1.0f);
  EXPECT_EQ(screen.panels["Sorted"], "SORTED");
  EXPECT_EQ(st.Catalog.CurrentSettings.FirstSorted, 5);
  EXPECT_EQ(st.Catalog.CurrentSettings.LastSorted, 6);
  // Anna 5, Beloved 3, Dune 2, Emma 1, Faust 6.
  const std::vector<std::pair<float, float>> links = {{6, 2}, {1, 3}, {2, 5}, {0, 0}, {3, 5}, {6, 1}};
  for (size_t i = 0; i < links.size(); ++i) {
    const EntryRecord r = Read(float(i + 1));
    EXPECT_EQ(r.NextEntry, links[i].first) << i + 1;
    EXPECT_EQ(r.PrevEntry, links[i].second) << i + 1;
    EXPECT_EQ(r.Lines[0].substr(0, 4), std::string(std::get<0>(kSix[i])).substr(0, 4));
    EXPECT_EQ(r.Status, std::get<3>(kSix[i]) ? kStatusDeleted : kStatusActive);
  }
  EXPECT_EQ(st.Catalog.CurrentHeader.EntryCount, 6);
  // The settings on disk say sorted.
  CatalogSettings s;
  ReadCatalogSettings(st, JoinPath(st.Paths.CatalogDir, "BOOKS"));
  s = st.Catalog.CurrentSettings;
  EXPECT_EQ(s.SortFlag, 1.0f);

  // Mode 2 follows the chain: Beloved(3) -> Dune(2) -> Emma(1) -> Faust(6), then the end.
  At(3, 2);
  for (float expected : {2.f, 1.f, 6.f}) {
    w->Browse.Next();
    EXPECT_EQ(st.Catalog.CurrentEntryNo, expected);
  }
  ui.ClearTranscript();
  w->Browse.Next();
  EXPECT_EQ(st.Catalog.CurrentEntryNo, 6);
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"No Match Found"});
  EXPECT_EQ(ui.BeepCount(), 1);
  // At the chain's start Previous ends without a beep.
  At(5, 2);
  ui.ClearTranscript();
  w->Browse.Previous();
  EXPECT_EQ(st.Catalog.CurrentEntryNo, 5);
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"No Match Found"});
  EXPECT_EQ(ui.BeepCount(), 0);
  EXPECT_EQ(w->State.BrowseMode, 2);

  // A sequential search to the main window starts at the chain's first hit.
  st.Search.Kind = 1;
  st.Search.Criteria[0] = {0, "e"};
  st.Search.CriteriaCount = 1;
  w->Searches.RunSearch();
  EXPECT_EQ(st.Catalog.CurrentEntryNo, 3);  // Beloved: the first in sorted order holding "e"
  EXPECT_EQ(w->State.BrowseMode, 2);
  EXPECT_TRUE(screen.enabled);
  EXPECT_FALSE(ui.IsBusy());

  // Setup cancelled: the panel follows SortFlag.
  nb.sortSetup = [] { return false; };
  w->Utilities.Sort();
  EXPECT_EQ(screen.panels["Sorted"], "SORTED");
  // No levels left: unsorted.
  SortSetupLevels(0);
  w->Utilities.Sort();
  EXPECT_EQ(st.Catalog.CurrentSettings.SortFlag, 0.0f);
  EXPECT_EQ(screen.panels["Sorted"], "UNSORTED");
}

TEST_F(Browse, SortEdgeCases) {
  Make({{"Solo", "", "", false}, {"Gone", "", "", true}});
  SortSetupLevels(1);
  w->Utilities.Sort();
  EXPECT_EQ(Read(1).NextEntry, 1);
  EXPECT_EQ(Read(1).PrevEntry, 1);
  EXPECT_EQ(st.Catalog.CurrentSettings.SortFlag, 1.0f);

  // Stopped at the first step.
  st.Progress.SetYield([this] { st.Progress.CancelPressed(); });
  st.Progress.state.ProgressCancel = 0;
  ui.ClearTranscript();
  w->Utilities.Sort();
  EXPECT_EQ(st.Catalog.CurrentSettings.SortFlag, 0.0f);
  EXPECT_EQ(screen.panels["Sorted"], "UNSORTED");
  EXPECT_TRUE(screen.enabled);
}

TEST_F(Browse, SortWithoutActiveEntriesAndReadOnly) {
  Make({{"Gone", "", "", true}});
  SortSetupLevels(1);
  w->Utilities.Sort();
  EXPECT_EQ(st.Catalog.CurrentSettings.SortFlag, 0.0f);
  EXPECT_EQ(screen.panels["Sorted"], "UNSORTED");
  st.Catalog.CatalogReadOnly = -1;
  bool asked = false;
  nb.sortSetup = [&] {
    asked = true;
    return true;
  };
  ui.ClearTranscript();
  w->Utilities.Sort();
  EXPECT_FALSE(asked);
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"The catalog BOOKS is read-only. It cannot be sorted."});
}

TEST_F(Browse, ASortOnAFullDiskSaysWhichFileAndWhy) {
  testsupport::SmallTmpfs disk(256 * 1024);
  ASSERT_TRUE(disk.Mounted()) << disk.Why();
  folder = disk.path();
  Make({{"Emma", "", "", false}, {"Dune", "", "", false}, {"Anna", "", "", false}});
  const std::string dat = testsupport::ReadFile(folder + "/BOOKS.DAT");
  ASSERT_TRUE(disk.Fill());
  ui.ClearTranscript();
  SortSetupLevels(1);
  w->Utilities.Sort();
  ASSERT_EQ(ui.Transcript().size(), 2u);
  EXPECT_EQ(ui.Transcript()[0].title, "ERROR OPENING INDEX FILE");
  // The sort's work file of its own: .BOOKS.DAT.XXXXXX.sortidx.wdx.
  EXPECT_TRUE(ui.Transcript()[0].text.starts_with(folder + "/.BOOKS.DAT.")) << ui.Transcript()[0].text;
  EXPECT_TRUE(ui.Transcript()[0].text.ends_with(".sortidx.wdx\nDisk full")) << ui.Transcript()[0].text;
  // Then what was not done.
  EXPECT_EQ(ui.Transcript()[1].text,
            "Sorting stopped. The sort index could not be built. The catalog was not sorted; it is as it was.");
  EXPECT_EQ(st.Catalog.CurrentSettings.SortFlag, 0.0f);
  EXPECT_EQ(screen.panels["Sorted"], "UNSORTED");
  EXPECT_EQ(testsupport::ReadFile(folder + "/BOOKS.DAT"), dat);
  EXPECT_EQ(SortWorkFiles(folder), 0);
  CatalogSettings s;
  ReadCatalogSettings(st, JoinPath(folder, "BOOKS"));
  s = st.Catalog.CurrentSettings;
  EXPECT_EQ(s.SortFlag, 0.0f);
  st.Files->CloseAll();
}

TEST_F(Browse, EveryIndexBoxOfASortOnAFullDiskSaysWhy) {
  // The disk fills up at each write of the sort in turn: whenever an index
  // cannot be opened, its box names the file and the reason.
  int64_t writes = 0;
  for (int64_t n = 0; n == 0 || n <= writes; ++n) {
    st.Files->CloseAll();
    const std::string sub = dir / ("n" + std::to_string(n));
    ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
    folder = sub;
    Make({{"Emma", "", "", false}, {"Dune", "", "", false}, {"Anna", "", "", false}});
    ui.ClearTranscript();
    SortSetupLevels(1);
    plat::io::fault::ScopedFaults faults;
    if (n > 0) plat::io::fault::FailNthCall(n, ENOSPC, true, plat::io::fault::Op::Write);
    w->Utilities.Sort();
    if (n == 0) {
      writes = plat::io::fault::CallCount(plat::io::fault::Op::Write);
      ASSERT_EQ(st.Catalog.CurrentSettings.SortFlag, 1.0f);
      continue;
    }
    for (const auto& box : ui.Transcript()) {
      if (box.title != "ERROR OPENING INDEX FILE") continue;
      EXPECT_NE(box.text.find(sub + "/"), std::string::npos) << n << ": " << box.text;
      EXPECT_TRUE(box.text.size() > 10 && box.text.substr(box.text.size() - 10) == "\nDisk full")
          << n << ": " << box.text;
    }
  }
  EXPECT_GT(writes, 3);
}

TEST_F(Browse, SortStoppedAtStepKAndRefusedBuild) {
  std::vector<std::string> titles;
  for (int i = 0; i < 300; ++i) titles.push_back("T" + std::to_string(1000 - i));  // reverse order
  std::vector<E> es;
  for (const std::string& t : titles) es.push_back({t.c_str(), "", "", false});
  Make(es);
  RecordingProgress progress;
  st.Progress.SetView(&progress);
  // Cancel at the second gauge move of the chain walk (after 6 links).
  int walkYields = 0;
  st.Progress.SetYield([&] {
    if (!progress.shown.empty() && progress.shown.back() == "SORTING..." && ++walkYields == 3)
      st.Progress.CancelPressed();
  });
  SortSetupLevels(1);
  w->Utilities.Sort();
  EXPECT_EQ(walkYields, 3);
  EXPECT_EQ(st.Catalog.CurrentSettings.SortFlag, 0.0f);
  EXPECT_EQ(screen.panels["Sorted"], "UNSORTED");
  EXPECT_EQ(ui.Messages(),
            std::vector<std::string>{"Sorting stopped. This catalog will be returned to an UNSORTED condition."});
  EXPECT_EQ(SortWorkFiles(dir.path()), 0);
  EXPECT_TRUE(screen.enabled);
  EXPECT_FALSE(ui.IsBusy());
  EXPECT_FALSE(progress.open);
  CatalogSettings s;
  ReadCatalogSettings(st, JoinPath(st.Paths.CatalogDir, "BOOKS"));
  s = st.Catalog.CurrentSettings;
  EXPECT_EQ(s.SortFlag, 0.0f);
  // The line index still holds plain keys: a title is found by its text.
  int16_t h = OpenLineIndex(st.Paths, 0, st.Catalog.CurrentHeader, "BOOKS", 0);
  ASSERT_GE(h, 0);
  EXPECT_EQ(IdxFind(h, "T1000"), 1);
  IdxClose(h);

  // A key longer than the index allows: refused before anything is built.
  st.Progress.SetYield({});
  ui.ClearTranscript();
  nb.sortSetup = [this] {
    st.Catalog.CurrentSettings.Change([&](CatalogSettings& v) { v.SortLevelCount = 5; });
    st.Catalog.SortLines = {0, 20, 0, 20, 1};
    return true;
  };
  w->Utilities.Sort();
  EXPECT_EQ(ui.Messages(),
            std::vector<std::string>{"Too many fields been selected. The maximum index length has been exceeded. "});
  EXPECT_EQ(st.Catalog.CurrentSettings.SortFlag, 0.0f);
  EXPECT_EQ(screen.panels["Sorted"], "UNSORTED");
  EXPECT_EQ(SortWorkFiles(dir.path()), 0);
}

TEST_F(Browse, SortFirstLevelMovedToAnotherLine) {
  Make({{"Emma", "b", "", false}, {"Dune", "a", "", false}, {"Anna", "c", "", false}});
  auto sortOn = [this](int16_t line) {
    nb.sortSetup = [this, line] {
      st.Catalog.CurrentSettings.Change([&](CatalogSettings& v) {
        v.SortLevelCount = 1;
        v.SortNames[0] = line == 0 ? "TITLE" : "NOTE";
      });
      st.Catalog.SortLines[0] = line;
      return true;
    };
    w->Utilities.Sort();
  };
  sortOn(1);  // the note line holds the sort keys now: Dune, Emma, Anna
  ASSERT_EQ(st.Catalog.CurrentSettings.SortFlag, 1.0f);
  EXPECT_EQ(st.Catalog.CurrentSettings.FirstSorted, 2);
  EXPECT_TRUE(testsupport::Exists(dir / IndexFileName(1, "BOOKS")));
  sortOn(0);  // moved to the title: the note line is not keyed, its index goes
  EXPECT_EQ(st.Catalog.CurrentSettings.FirstSorted, 3);
  EXPECT_FALSE(testsupport::Exists(dir / IndexFileName(1, "BOOKS")));
  sortOn(1);  // and back: the title index gets its plain keys again
  int16_t h = OpenLineIndex(st.Paths, 0, st.Catalog.CurrentHeader, "BOOKS", 0);
  ASSERT_GE(h, 0);
  EXPECT_EQ(IdxFind(h, "Dune"), 2);
  EXPECT_EQ(IdxFirst(h), 3);
  IdxClose(h);
}

// Every write of a sort failing in turn, once and for good, from each kind
// of start (unsorted, sorted on the same line, on another line, keyed or
// not, and no levels left): a write that fails once leaves the catalog
// exactly as before or exactly as the sort makes it; one that fails for
// good leaves settings, entries and indexes that agree (at the latest once
// the next open has repaired a marked catalog).
TEST_F(Browse, ASortFailingAtAnyWriteLeavesTheCatalogAsBeforeOrSortedWhole) {
  struct Case {
    const char* name;
    int16_t sortedOn;  // -1: unsorted before
    int16_t levels;
    int16_t line;
  };
  const Case cases[] = {{"unsorted to title", -1, 1, 0},
                        {"title again", 0, 1, 0},
                        {"title to note", 0, 1, 1},
                        {"note to title", 1, 1, 0},
                        {"title to none", 0, 0, 0}};
  auto sortSetup = [this](int16_t levels, int16_t line) {
    nb.sortSetup = [this, levels, line] {
      // As the setup's OK does: the levels are chosen, and the sort
      // stores them with the order it makes.
      st.Catalog.CurrentSettings.Change([&](CatalogSettings& s) {
        s.SortLevelCount = levels;
        s.SortNames[0] = levels ? (line == 0 ? "TITLE" : "NOTE") : "";
        if (levels == 0) s.SortFlag = 0;
      });
      st.Catalog.SortLines[0] = line;
      return true;
    };
  };
  auto start = [&](const Case& c, const std::string& sub) {
    st.Files->CloseAll();
    ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
    folder = sub;
    Make({{"Emma", "b", "", false},
          {"Dune", "f", "", false},
          {"Anna", "c", "", false},
          {"Carrie", "a", "", true},
          {"Beloved", "e", "", false},
          {"Faust", "d", "", false}});
    if (c.sortedOn >= 0) {
      sortSetup(1, c.sortedOn);
      w->Utilities.Sort();
      ASSERT_EQ(st.Catalog.CurrentSettings.SortFlag, 1.0f);
    }
    sortSetup(c.levels, c.line);
    ui.ClearTranscript();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string base = dir / c.name;
    ASSERT_EQ(::mkdir(base.c_str(), 0755), 0);
    start(c, base + "/done");
    const Snapshot before = FilesIn(folder);
    plat::io::fault::ClearFaults();
    w->Utilities.Sort();
    const int64_t writes = plat::io::fault::CallCount(plat::io::fault::Op::Write);
    const Snapshot after = FilesIn(folder);
    // Without a failure the sort goes through whole: no box, no mark.
    EXPECT_TRUE(ui.Transcript().empty());
    EXPECT_EQ(st.Catalog.CurrentSettings.SortFlag, c.levels > 0 ? 1.0f : 0.0f);
    ASSERT_FALSE(testsupport::Exists(folder + "/BOOKS.SAVING"));
    ExpectIndexesAgreeWithEntries(folder, "the sort itself");
    for (bool persistent : {false, true}) {
      for (int64_t n = 1; n <= writes; ++n) {
        const std::string where = std::string(persistent ? "for good" : "once") + " at write " + std::to_string(n);
        start(c, base + "/" + (persistent ? "g" : "o") + std::to_string(n));
        {
          plat::io::fault::ScopedFaults faults;
          plat::io::fault::FailNthCall(n, ENOSPC, persistent, plat::io::fault::Op::Write);
          w->Utilities.Sort();
        }
        EXPECT_TRUE(screen.enabled) << where;
        const Snapshot now = FilesIn(folder);
        if (!persistent) {
          EXPECT_TRUE(now == before || now == after) << where;
        }
        if (now == before) continue;
        // Whatever the window shows is what the settings on disk say.
        CatalogSettings onDisk;
        ReadCatalogSettings(st, JoinPath(folder, "BOOKS"));
        onDisk = st.Catalog.CurrentSettings;
        if (!testsupport::Exists(folder + "/BOOKS.SAVING")) {
          EXPECT_EQ(onDisk.SortFlag, st.Catalog.CurrentSettings.SortFlag) << where;
        }
        st.Files->CloseAll();
        ExpectIndexesAgreeWithEntries(folder, where);
      }
    }
  }
}
