// The entry commands on the small catalog: the screen after a save, closing
// with typed text, a save or a delete that fails at any write.
#include "BrowseFixture.h"

#include "storage/EntrySave.h"
#include "storage/SaveMarkTesting.h"

#include <algorithm>

using namespace qiv;
using namespace qiv::browsetest;

namespace {

// Four books, the third deleted.
class EntryCommands : public Browse {
protected:
  void MakeBooks() {
    Make({{"Emma", "b", "", false}, {"Dune", "f", "", false}, {"Anna", "c", "", true}, {"Beloved", "e", "", false}});
  }
};

}  // namespace

TEST_F(EntryCommands, ANewEntrysScreenIsClearedAfterItsSaveAndAnOldOnesStays) {
  MakeBooks();
  w->Entries.EraseScreen();
  screen.boxes[0] = "Zola";
  screen.boxes[1] = "n";
  w->Entries.SaveEntry();
  EXPECT_EQ(st.Catalog.CurrentHeader.EntryCount, 5);
  EXPECT_EQ(Read(5).Lines[0].substr(0, 5), "Zola ");
  // Ready for the next new entry.
  EXPECT_EQ(st.Catalog.CurrentEntryNo, 6);
  for (int i = 0; i < kLineCount; ++i) EXPECT_EQ(screen.boxes[size_t(i)], "") << i;
  EXPECT_EQ(screen.panels["Entry"], "Entry # 6");

  At(2, 1);
  w->Entries.ShowEntry(st.Catalog.CurrentEntry);
  screen.boxes[1] = "g";
  w->Entries.SaveEntry();
  EXPECT_EQ(st.Catalog.CurrentEntryNo, 2);
  EXPECT_EQ(screen.boxes[0], "Dune");
  EXPECT_EQ(screen.boxes[1], "g");
  EXPECT_FALSE(w->Entries.ScreenHoldsUnsavedText());
}

TEST_F(EntryCommands, ClosingAsksOnlyForTypedTextThatCannotBeKept) {
  MakeBooks();
  // Line 1 is calculated: its box shows the result, never typed text.
  st.Catalog.Formulas[1] = LineFormula{0, 0, 0, -1};
  At(1, 1);
  w->Entries.ShowEntry(st.Catalog.CurrentEntry);
  ASSERT_EQ(screen.boxes[1], "0");
  st.Catalog.CatalogReadOnly = -1;
  ui.ClearTranscript();
  EXPECT_TRUE(w->Entries.MayCloseScreen());
  EXPECT_TRUE(ui.Transcript().empty());

  // Typed text on a read-only catalog: asked, Cancel keeps the window.
  screen.boxes[0] = "Emma Two";
  ui.PushAnswer(plat::MsgResult::Cancel);
  EXPECT_FALSE(w->Entries.MayCloseScreen());
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0],
            "The catalog BOOKS is read-only. The text typed on the screen cannot be saved and will "
            "be lost. Exit anyway?");
  EXPECT_EQ(screen.boxes[0], "Emma Two");

  // On a writable catalog typed text that was never saved closes as it
  // always did.
  st.Catalog.CatalogReadOnly = 0;
  ui.ClearTranscript();
  EXPECT_TRUE(w->Entries.MayCloseScreen());
  EXPECT_TRUE(ui.Transcript().empty());
}

// A new entry in a sorted catalog whose save fails at any write, once or
// for good: the boxes say which file and why, the files are as before
// (or, once the next open has repaired a marked catalog, agree), the
// screen keeps the text and closing asks before dropping it.
TEST_F(EntryCommands, ANewEntryWhoseSaveFailsAnywhereIsKeptAndClosingAsks) {
  auto start = [&](const std::string& sub) {
    st.Files->CloseAll();
    ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
    folder = sub;
    MakeBooks();
    SortSetupLevels(1);
    w->Utilities.Sort();
    ASSERT_EQ(st.Catalog.CurrentSettings.SortFlag, 1.0f);
    w->Entries.EraseScreen();
    screen.boxes[0] = "Zola";
    ui.ClearTranscript();
  };
  start(dir / "done");
  const Snapshot before = FilesIn(folder);
  plat::io::fault::ClearFaults();
  w->Entries.SaveEntry();
  const int64_t writes = plat::io::fault::CallCount(plat::io::fault::Op::Write);
  ASSERT_EQ(st.Catalog.CurrentHeader.EntryCount, 5);
  EXPECT_TRUE(w->Entries.MayCloseScreen());  // saved: nothing to ask
  EXPECT_TRUE(ui.Transcript().empty());
  ASSERT_FALSE(FilesIn(folder) == before);

  for (bool persistent : {false, true}) {
    for (int64_t n = 1; n <= writes; ++n) {
      const std::string where = std::string(persistent ? "for good" : "once") + " at write " + std::to_string(n);
      start(dir / ((persistent ? "g" : "o") + std::to_string(n)));
      const Snapshot was = FilesIn(folder);
      const KeyItems keysBefore = IndexOrder(folder + "/BOOKSX00.WDX");
      {
        plat::io::fault::ScopedFaults faults;
        plat::io::fault::FailNthCall(n, ENOSPC, persistent, plat::io::fault::Op::Write);
        w->Entries.SaveEntry();
      }
      if (st.Catalog.CurrentHeader.EntryCount == 5) continue;  // the failed write was not needed
      ASSERT_FALSE(ui.Transcript().empty()) << where;
      // Told once that the entry was not saved, and why.
      EXPECT_EQ(ui.Transcript().front().text.rfind("Entry 5 was not saved: ", 0), 0u)
          << where << ": " << ui.Transcript().front().text;
      for (const auto& box : ui.Transcript()) {
        EXPECT_NE(box.text.find("Disk full"), std::string::npos) << where << ": " << box.text;
        if (box.text.find(".WDX") != std::string::npos || box.title == "ERROR OPENING INDEX FILE") {
          EXPECT_NE(box.text.find(folder + "/"), std::string::npos) << where << ": " << box.text;
        }
      }
      EXPECT_EQ(screen.boxes[0], "Zola") << where;
      const Snapshot now = FilesIn(folder);
      if (!persistent) {
        EXPECT_TRUE(now.at("BOOKS.DAT") == was.at("BOOKS.DAT")) << where;
        EXPECT_TRUE(now.at("BOOKS.SET") == was.at("BOOKS.SET")) << where;
        EXPECT_TRUE(IndexOrder(folder + "/BOOKSX00.WDX") == keysBefore) << where;
      }
      ui.ClearTranscript();
      ui.PushAnswer(plat::MsgResult::Cancel);
      EXPECT_FALSE(w->Entries.MayCloseScreen()) << where;
      ASSERT_EQ(ui.Messages().size(), 1u) << where;
      EXPECT_EQ(ui.Messages()[0],
                "The entry on the screen could not be saved. The text typed on the screen will be lost. Exit anyway?");
      // Another entry shown and typed over: nothing of it failed, nothing asked.
      At(1, 1);
      w->Entries.ShowEntry(st.Catalog.CurrentEntry);
      screen.boxes[0] = "Emma Typed";
      ui.ClearTranscript();
      EXPECT_TRUE(w->Entries.MayCloseScreen()) << where;
      EXPECT_TRUE(ui.Transcript().empty()) << where;
      st.Files->CloseAll();
      ExpectIndexesAgreeWithEntries(folder, where);
    }
  }
}

// Delete and Undelete failing at any write, once or for good: the entry's
// status and its keys change together or not at all.
TEST_F(EntryCommands, ADeleteOrUndeleteFailingAnywhereKeepsEntryAndKeysTogether) {
  for (bool deleting : {true, false}) {
    auto start = [&](const std::string& sub) {
      st.Files->CloseAll();
      ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
      folder = sub;
      MakeBooks();
      At(deleting ? 2 : 3, 1);
      ui.ClearTranscript();
    };
    auto run = [&] {
      if (deleting) w->Entries.DeleteEntry();
      else w->Entries.UndeleteEntry();
    };
    const std::string base = dir / (deleting ? "delete" : "undelete");
    ASSERT_EQ(::mkdir(base.c_str(), 0755), 0);
    start(base + "/done");
    const Snapshot before = FilesIn(folder);
    plat::io::fault::ClearFaults();
    run();
    const int64_t writes = plat::io::fault::CallCount(plat::io::fault::Op::Write);
    const Snapshot after = FilesIn(folder);
    ASSERT_FALSE(before == after);
    for (bool persistent : {false, true}) {
      for (int64_t n = 1; n <= writes; ++n) {
        const std::string where = std::string(deleting ? "delete " : "undelete ") + (persistent ? "for good" : "once") +
                                  " at write " + std::to_string(n);
        start(base + "/" + (persistent ? "g" : "o") + std::to_string(n));
        {
          plat::io::fault::ScopedFaults faults;
          plat::io::fault::FailNthCall(n, ENOSPC, persistent, plat::io::fault::Op::Write);
          run();
        }
        const Snapshot now = FilesIn(folder);
        const bool done = now.at("BOOKS.DAT") == after.at("BOOKS.DAT");
        // The panel says what the file holds, unless the undo failed too
        // (the mark stays for the next open).
        if (!testsupport::Exists(folder + "/BOOKS.SAVING")) {
          EXPECT_EQ(screen.panels["Deleted"], (done == deleting) ? "DELETED" : "") << where;
        }
        if (!done) {
          EXPECT_FALSE(ui.Transcript().empty()) << where;
        }
        if (!persistent) {
          EXPECT_TRUE(now.at("BOOKS.DAT") == before.at("BOOKS.DAT") || done) << where;
        }
        st.Files->CloseAll();
        ExpectIndexesAgreeWithEntries(folder, where);
      }
    }
  }
}

// Where the mark cannot be made (here a folder holds its name), a delete
// or undelete whose undo fails too leaves keys the next open does not
// rebuild: the window says so, why, and to run ReIndex; it never promises
// a rebuild at the next open.
TEST_F(EntryCommands, WithoutTheMarkKeysLeftApartAreToldWithWhatToRun) {
  for (bool deleting : {true, false}) {
    for (int64_t n = 1; n <= 6; ++n) {
      const std::string where =
          std::string(deleting ? "delete" : "undelete") + " failing from write " + std::to_string(n);
      st.Files->CloseAll();
      folder = dir / ((deleting ? "d" : "u") + std::to_string(n));
      ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
      MakeBooks();
      ASSERT_EQ(::mkdir((folder + "/BOOKS.SAVING").c_str(), 0755), 0);
      At(deleting ? 2 : 3, 1);
      ui.ClearTranscript();
      {
        plat::io::fault::ScopedFaults faults;
        plat::io::fault::FailNthCall(n, ENOSPC, true, plat::io::fault::Op::Write);
        if (deleting) w->Entries.DeleteEntry();
        else w->Entries.UndeleteEntry();
      }
      st.Files->CloseAll();
      const std::vector<std::string> said = ui.Messages();
      for (const std::string& m : said) EXPECT_EQ(m.find("are rebuilt when"), std::string::npos) << where << ": " << m;
      if (WholeAndCount(folder, "BOOKS").first) continue;
      const std::string told =
          "The change could not be taken back. Its indexes may not match its entries and are not "
          "rebuilt when it is next opened: " +
          folder + "/BOOKS.SAVING could not be made (";
      EXPECT_TRUE(std::any_of(said.begin(), said.end(), [&](const std::string& m) {
        return m.rfind(told, 0) == 0 && m.find("Run Utilities > ReIndex to rebuild them.") != std::string::npos;
      })) << where;
    }
  }
}

// The new entry of a sorted catalog on a disk that is really full: one box
// with the index file and the reason, every file as it was, and closing
// asks before the typed entry is dropped.
TEST_F(EntryCommands, ANewEntryOfASortedCatalogOnAFullDiskLeavesEveryFileAsItWas) {
  testsupport::SmallTmpfs disk(256 * 1024);
  ASSERT_TRUE(disk.Mounted()) << disk.Why();
  folder = disk.path();
  std::vector<std::string> titles;
  for (int i = 0; i < 29; ++i) titles.push_back("Book " + std::to_string(100 - i));
  std::vector<E> books;
  for (const std::string& t : titles) books.push_back({t.c_str(), "", "", false});
  Make(books);
  SortSetupLevels(1);
  w->Utilities.Sort();
  ASSERT_EQ(st.Catalog.CurrentSettings.SortFlag, 1.0f);
  w->Entries.EraseScreen();
  screen.boxes[0] = "Typed Title That Must Not Stay";
  const Snapshot before = FilesIn(folder);
  ASSERT_TRUE(disk.Fill());
  ui.ClearTranscript();
  w->Entries.SaveEntry();
  EXPECT_EQ(st.Catalog.CurrentHeader.EntryCount, 29);
  ASSERT_EQ(ui.Transcript().size(), 1u);
  const std::string& text = ui.Transcript()[0].text;
  EXPECT_TRUE(text.rfind("Entry 30 was not saved: Error Closing Index File " + folder + "/BOOKSX00.WDX Disk full", 0) ==
                  0 ||
              text.rfind("Entry 30 was not saved: Disk full", 0) == 0)
      << text;
  EXPECT_NE(text.find("The text typed is kept."), std::string::npos) << text;
  disk.Unfill();
  const Snapshot now = FilesIn(folder);
  EXPECT_TRUE(now == before);
  EXPECT_EQ(screen.boxes[0], "Typed Title That Must Not Stay");
  ui.PushAnswer(plat::MsgResult::OK);
  EXPECT_TRUE(w->Entries.MayCloseScreen());
  EXPECT_EQ(ui.Transcript().size(), 2u);
}

// An edit that changes no key, saved on a disk that is really full: the
// entry is rewritten in its place and no index is written, so the save goes
// through without a box, sorted or not.
TEST_F(EntryCommands, AnEditThatChangesNoKeySavesOnAFullDisk) {
  for (bool sorted : {false, true}) {
    SCOPED_TRACE(sorted ? "sorted" : "unsorted");
    testsupport::SmallTmpfs disk(256 * 1024);
    ASSERT_TRUE(disk.Mounted()) << disk.Why();
    folder = disk.path();
    MakeBooks();
    if (sorted) {
      SortSetupLevels(1);
      w->Utilities.Sort();
      ASSERT_EQ(st.Catalog.CurrentSettings.SortFlag, 1.0f);
    }
    At(2, 1);
    w->Entries.ShowEntry(st.Catalog.CurrentEntry);
    screen.boxes[1] = "changed";
    const Snapshot before = FilesIn(folder);
    ASSERT_TRUE(disk.Fill());
    ui.ClearTranscript();
    w->Entries.SaveEntry();
    EXPECT_TRUE(ui.Transcript().empty()) << ui.Transcript()[0].text;
    disk.Unfill();
    EXPECT_EQ(Read(2).Lines[1], Pad("changed", 10));
    const Snapshot now = FilesIn(folder);
    EXPECT_TRUE(now.at("BOOKSX00.WDX") == before.at("BOOKSX00.WDX"));
    EXPECT_FALSE(w->Entries.ScreenHoldsUnsavedText());
    if (st.Indexes.AlphaIndexHandle >= 0) IdxClose(std::exchange(st.Indexes.AlphaIndexHandle, int16_t(-1)));
    st.Files->CloseAll();
  }
}

// A catalog whose entries file is of mode 444 (root included) or whose
// disk is read-only: every entry command says so, writes nothing and
// leaves the typed text on the screen.
TEST_F(EntryCommands, EveryEntryCommandOnAReadOnlyCatalogSaysSoAndWritesNothing) {
  MakeBooks();
  const auto reopen = [&](const std::string& folderPath) {
    st.Files->CloseAll();
    st.Paths.CatalogDir = folderPath;
    st.Catalog.CatalogFileNo = OpenCatalog(st, folderPath, "BOOKS");
    ASSERT_GT(st.Catalog.CatalogFileNo, 0);
    ASSERT_EQ(st.Catalog.CatalogReadOnly, -1);
  };
  const struct {
    const char* name;
    std::function<void()> run;
    const char* says;
  } commands[] = {
      {"save", [&] { w->Entries.SaveEntry(); }, "The entry cannot be saved."},
      {"delete", [&] { w->Entries.DeleteEntry(); }, "The entry cannot be deleted."},
      {"undelete",
       [&] {
         st.Catalog.CurrentEntry.Status = kStatusDeleted;
         w->Entries.UndeleteEntry();
       },
       "The entry cannot be undeleted."},
      {"remove memo",
       [&] {
         st.Catalog.CurrentEntry.MemoNo = 1;
         w->Entries.RemoveMemo();
       },
       "The memo cannot be removed."},
  };
  const auto check = [&](const std::string& folderPath, const std::string& condition) {
    reopen(folderPath);
    const Snapshot before = FilesIn(dir.path());
    for (const auto& c : commands) {
      At(2, 1);
      w->Entries.ShowEntry(st.Catalog.CurrentEntry);
      screen.boxes[0] = "Changed";
      ui.ClearTranscript();
      c.run();
      EXPECT_EQ(ui.Messages(), std::vector<std::string>{"The catalog BOOKS is read-only. " + std::string(c.says)})
          << c.name << " " << condition;
      EXPECT_EQ(screen.boxes[0], "Changed") << c.name << " " << condition;
      EXPECT_EQ(FilesIn(dir.path()), before) << c.name << " " << condition;
    }
  };
  ASSERT_EQ(::chmod((dir / "BOOKS.DAT").c_str(), 0444), 0);
  check(dir.path(), "mode 444");
  ASSERT_EQ(::chmod((dir / "BOOKS.DAT").c_str(), 0644), 0);
  testsupport::ReadOnlyView ro(dir.path());
  ASSERT_TRUE(ro.Mounted()) << ro.Why();
  check(ro.path(), "a read-only disk");
  st.Files->CloseAll();
}
