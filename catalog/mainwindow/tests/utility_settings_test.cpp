// Two programs on one catalog: what one of them stores in the catalog's
// settings never undoes what the other stored since it read them. The sort
// state is written by the sort alone; the exit stores only what its own
// session changed and could not store at once.
#include "BrowseFixture.h"

#include "storage/EntrySave.h"

using namespace qiv;
using namespace qiv::browsetest;

namespace {

class TwoPrograms : public Browse {
protected:
  // Another program's state on the catalog Make made, as its open reads it.
  void OpenOther(CatalogState& other) {
    other.Paths = st.Paths;
    const int16_t f = OpenCatalog(other, other.Paths.CatalogDir, "BOOKS");
    ASSERT_GT(f, 0);
    other.Catalog.CatalogName = "BOOKS";
    other.Catalog.CatalogFileNo = f;
    ReadCatalogSettings(other, JoinPath(other.Paths.CatalogDir, "BOOKS"));
  }
  CatalogSettings OnDisk() { return StoredCatalogSettings(*st.Files, JoinPath(st.Paths.CatalogDir, "BOOKS")); }
  // The exit of a program: the settings its session could not store, then
  // the catalog closed.
  static void Exit(CatalogState& program) {
    StoreUnstoredSettings(program, "BOOKS", SessionSettingsNotStored("BOOKS"));
    CloseCatalog(program, program.Catalog.CatalogFileNo);
    program.Catalog.CatalogFileNo = 0;
  }
  // Another program opens the catalog, sorts it by TITLE and closes it.
  void SortedByAnotherProgram() {
    CatalogState other;
    OpenOther(other);
    FakeScreen otherScreen;
    FakeNeighbours otherNb;
    MainWindowRules otherWindow(other, otherScreen, otherNb);
    otherNb.sortSetup = [&other] {
      other.Catalog.CurrentSettings.Change([&](CatalogSettings& v) {
        v.SortLevelCount = 1;
        v.SortNames[0] = "TITLE";
      });
      other.Catalog.SortLines[0] = 0;
      return true;
    };
    otherWindow.Utilities.Sort();
    other.Files->Close(other.Catalog.CatalogFileNo);
  }
  // count entries titled "Title 100" downwards (every fifth deleted when
  // deletions is set).
  std::vector<E> Titles(int count, bool deletions = false) {
    names_.clear();
    for (int i = 0; i < count; ++i) names_.push_back("Title " + std::to_string(100 - i));
    std::vector<E> es;
    for (int i = 0; i < count; ++i) es.push_back({names_[size_t(i)].c_str(), "", "", deletions && i % 5 == 4});
    return es;
  }

private:
  std::vector<std::string> names_;
};

}  // namespace

// One program sorts; the other, opened before the sort, exits with nothing
// changed. The settings still say sorted by TITLE, and a later save of an
// entry with a new title leaves one key per entry.
TEST_F(TwoPrograms, AnExitWithNothingChangedKeepsTheOthersSort) {
  Make(Titles(29));
  CatalogState other;
  OpenOther(other);
  ASSERT_EQ(other.Catalog.CurrentSettings.SortFlag, 0.0f);
  SortSetupLevels(1);
  w->Utilities.Sort();
  ASSERT_EQ(OnDisk().SortFlag, 1.0f);

  Exit(other);
  const CatalogSettings after = OnDisk();
  EXPECT_EQ(after.SortFlag, 1.0f);
  EXPECT_EQ(after.SortLevelCount, 1);
  EXPECT_EQ(Pad("TITLE", 14), after.SortNames[0]);

  // A third program saves entry 2 under a new title: one key per entry.
  CatalogState third;
  OpenOther(third);
  EntryRecord old;
  ASSERT_EQ(ReadEntry(third, old, third.Catalog.CurrentHeader, 2, third.Catalog.CatalogFileNo), -1);
  EXPECT_EQ(SaveEntry(third, 2, EntryEdit(old).SetLine(0, "Aaron")).Outcome, SaveOutcome::Saved);
  CloseCatalog(third, third.Catalog.CatalogFileNo);
  const auto keys = IndexOrder(JoinPath(dir.path(), IndexFileName(0, "BOOKS")));
  EXPECT_EQ(keys.size(), 29u);
  EXPECT_EQ(std::count_if(keys.begin(), keys.end(), [](const auto& k) { return k.second == 2; }), 1);
}

// Both orders: the program that does not sort stores a setting whose store
// fails (Report Options' column width on a full disk, stored again at its
// exit) and then one of its own (the case box), before or after the other's
// sort.
// Its parts are stored, and the sort the other made stays.
TEST_F(TwoPrograms, WhatEachProgramStoresIsItsOwnChangeOverTheOthers) {
  for (const bool sortFirst : {true, false}) {
    SCOPED_TRACE(sortFirst ? "the sort first" : "the other's stores first");
    folder = dir / (sortFirst ? "sort-first" : "stores-first");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    Make(Titles(5));
    CatalogState other;
    OpenOther(other);
    auto sort = [&] {
      SortSetupLevels(1);
      w->Utilities.Sort();
      ASSERT_EQ(OnDisk().SortFlag, 1.0f);
    };
    if (sortFirst) sort();
    other.Catalog.CurrentSettings.Change([&](CatalogSettings& v) { v.QVColWidth = 33; });
    {
      plat::io::fault::ScopedFaults faults;
      plat::io::fault::FailNthCall(1, ENOSPC, true, plat::io::fault::Op::Write);
      EXPECT_FALSE(StoreCatalogSettings(other, "BOOKS", SessionChange(other, kQVColWidthPart), "Kept."));
    }
    // A later store of another part leaves the failed one waiting.
    other.Catalog.CurrentSettings.ChangeCase(true);
    EXPECT_TRUE(StoreCatalogSettings(other, "BOOKS", SessionChange(other, kCasePart), ""));
    EXPECT_EQ(OnDisk().SortFlag, sortFirst ? 1.0f : 0.0f);
    EXPECT_EQ(other.Catalog.CurrentSettings.Unstored(), SettingsParts(kQVColWidthPart));
    EXPECT_EQ(OnDisk().QVColWidth, 20);
    EXPECT_EQ(OnDisk().SortFlag, sortFirst ? 1.0f : 0.0f);
    if (!sortFirst) sort();
    Exit(other);
    const CatalogSettings after = OnDisk();
    EXPECT_EQ(after.SortFlag, 1.0f);
    EXPECT_EQ(after.CaseFlag, 0);
    EXPECT_EQ(after.QVColWidth, 33);
    if (st.Indexes.AlphaIndexHandle >= 0) IdxClose(st.Indexes.AlphaIndexHandle);
    st.Files->CloseAll();
  }
}

// The sort reads what the catalog holds when it starts: another program's
// sort since this one opened, whose first level's index holds sort keys,
// is what a sort on another line turns back into plain keys.
TEST_F(TwoPrograms, ASortStartsFromTheSortStateOnDisk) {
  Make(Titles(4));
  SortedByAnotherProgram();
  ASSERT_EQ(OnDisk().SortFlag, 1.0f);

  // This program still holds the settings it read before that sort; its
  // sort stops for want of levels and returns the catalog to unsorted,
  // with plain keys in TITLE's index again.
  ASSERT_EQ(st.Catalog.CurrentSettings.SortFlag, 0.0f);
  SortSetupLevels(0);
  w->Utilities.Sort();
  EXPECT_EQ(OnDisk().SortFlag, 0.0f);
  const auto keys = IndexOrder(JoinPath(dir.path(), IndexFileName(0, "BOOKS")));
  ASSERT_EQ(keys.size(), 4u);
  for (const auto& k : keys) EXPECT_EQ(k.first.find('\x01'), std::string::npos) << "a sort key: " << k.first;
}

// Eliminate Deleted in a program that read the catalog unsorted, after
// another program sorted it: the entries move, so the catalog is set
// unsorted as the file holds it (the other's chain names old numbers).
TEST_F(TwoPrograms, EliminateDeletedUnsortsTheSortAnotherProgramMade) {
  Make(Titles(10, true));
  SortedByAnotherProgram();
  ASSERT_EQ(OnDisk().SortFlag, 1.0f);

  ASSERT_EQ(st.Catalog.CurrentSettings.SortFlag, 0.0f);
  ui.PushAnswer(plat::MsgResult::Yes);
  w->Utilities.EliminateDeleted();
  EXPECT_EQ(st.Catalog.CurrentHeader.EntryCount, 8);
  EXPECT_EQ(OnDisk().SortFlag, 0.0f);
}

// A sort that cannot begin (its mark cannot be written on a full disk) puts
// the setup's levels back: nothing of it waits to be stored, so this
// program's exit keeps the sort another program made since.
TEST_F(TwoPrograms, ASortThatCannotBeginLeavesNothingForTheExit) {
  Make(Titles(4));
  SortSetupLevels(1);
  {
    plat::io::fault::ScopedFaults faults;
    plat::io::fault::FailNthCall(1, ENOSPC, true, plat::io::fault::Op::Write);
    w->Utilities.Sort();
  }
  ASSERT_EQ(OnDisk().SortFlag, 0.0f);
  EXPECT_EQ(st.Catalog.CurrentSettings.SortLevelCount, 0);
  EXPECT_EQ(st.Catalog.CurrentSettings.Unstored(), SettingsParts(0));
  SortedByAnotherProgram();
  const CatalogSettings sorted = OnDisk();
  ASSERT_EQ(sorted.SortFlag, 1.0f);
  Exit(st);
  const CatalogSettings after = OnDisk();
  EXPECT_EQ(after.SortFlag, 1.0f);
  EXPECT_EQ(after.FirstSorted, sorted.FirstSorted);
  EXPECT_EQ(after.LastSorted, sorted.LastSorted);
}
