// ReIndex, Eliminate Deleted, Copy Entries, Set Security Code and Search &
// Replace on small catalogs on disk, with a scripted window and neighbours.
#include "storage/SaveMarkTesting.h"
#include "mainwindow/MainWindowRules.h"

#include "forms/Prompts.h"
#include "storage/AuxFiles.h"
#include "storage/CatalogFiles.h"
#include "storage/EntrySave.h"
#include "storage/FileProc.h"
#include "storage/LineIndexes.h"
#include "platform/FileIoTesting.h"
#include "qivlib/KeyIndex.h"
#include "qivlib/KeyIndexTesting.h"
#include "testsupport/Files.h"
#include "testsupport/Mounts.h"
#include "testsupport/TempDir.h"
#include "testsupport/Ui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace qiv;

namespace {

class FakeScreen : public HeadlessScreen {
public:
  int disables = 0;
  std::optional<std::string> name;  // the name prompt's answer
  std::optional<std::string> text;  // the text prompt's answer
  std::string askedCaption, askedPrompt, askedTag;
  int askedLength = 0;
  void SetMainWindowEnabled(bool e) override { disables += e ? 0 : 1; }
  std::optional<std::string> AskName(const std::string& caption, const std::string& prompt, int maxLength,
                                     const std::string& tag) override {
    askedCaption = caption;
    askedPrompt = prompt;
    askedLength = maxLength;
    askedTag = tag;
    return name;
  }
  std::optional<std::string> AskText(const std::string&, const std::string&, int) override { return text; }
};

class FakeNeighbours : public NeighbourServices {
public:
  // The forms: true when accepted (no entry: accepted without changes).
  std::map<std::string, std::function<bool()>> forms;
  std::vector<std::string> calls;
  FakeNeighbours() {
    frmSrcDest = [this] { return Run("frmSrcDest"); };
    frmConfigCpy = [this] { return Run("frmConfigCpy"); };
    frmSearchReplace = [this] { return Run("frmSearchReplace"); };
  }
  bool Run(const std::string& n) {
    calls.push_back(n);
    return forms.count(n) ? forms[n]() : true;
  }
};

class RecordingProgress : public ProgressView {
public:
  std::vector<std::string> messages;
  std::vector<bool> cancels;
  void ShowProgress(double, double, const std::string& m, bool cancel) override {
    messages.push_back(m);
    cancels.push_back(cancel);
  }
  void SetProgressValue(double) override {}
  void CloseProgress() override {}
};

std::string Pad(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

// An entry as {texts by line, deleted}.
struct E {
  std::map<int, std::string> lines;
  bool deleted = false;
  float memo = 0;
  float next = 0, prev = 0;
};

class Utilities : public testsupport::UiTest {
protected:
  testsupport::TempDir dir{"utilities"};
  CatalogState st;
  FakeScreen screen;
  FakeNeighbours nb;
  RecordingProgress progress;
  std::unique_ptr<MainWindowRules> w;

  void SetUp() override {
    ui.answerDefaults = true;
    st.Paths.CatalogDir = dir.path();
    st.Paths.ProgramDir = dir.path();
    st.Paths.IniPath = dir / "QIV.INI";
    st.Progress.SetView(&progress);
    for (int i = 0; i < kLineCount; ++i) st.Copy.LineMap[size_t(i)] = int16_t(i);
  }
  void TearDown() override { st.Files->CloseAll(); }

  // Makes catalog name with the line widths and types given and entries.
  void Make(const std::string& name, const std::map<int, std::pair<int, int16_t>>& lines, const std::vector<E>& entries,
            const FormulaTable& formulas = {}) {
    CatalogState cs;
    cs.Paths.CatalogDir = dir.path();
    LineDefTable defs;
    CatalogHeader h;
    NewCatalogDefaults(cs, name, defs, h);
    for (const auto& [i, wt] : lines) {
      h.LineLengths[size_t(i)] = int16_t(wt.first);
      defs[size_t(i)].LineType = wt.second;
    }
    h.RecordLength = int16_t(RecordLengthFor(h));
    cs.Catalog.Formulas = formulas;
    CreateCatalog(cs, JoinPath(cs.Paths.CatalogDir, name), defs, h);
    const int16_t f = OpenCatalog(cs, cs.Paths.CatalogDir, name);
    ASSERT_GT(f, 0);
    float n = 0;
    for (const E& e : entries) {
      EntryRecord r;
      r.Status = e.deleted ? kStatusDeleted : kStatusActive;
      for (const auto& [i, t] : e.lines) r.Lines[size_t(i)] = t;
      r.MemoNo = e.memo;
      r.NextEntry = e.next;
      r.PrevEntry = e.prev;
      n += 1;
      ASSERT_EQ(WriteEntry(::qiv::TestChange(cs, f), cs, r, cs.Catalog.CurrentHeader, n, f), 0);
    }
    cs.Catalog.CurrentHeader.EntryCount = n;
    WriteCatalogHeader(::qiv::TestChange(cs, f), cs, f, cs.Catalog.CurrentHeader);
    cs.Files->Close(f);  // the file table is shared with st
  }
  // Opens name as the open catalog.
  void Open(const std::string& name) {
    const int16_t f = OpenCatalog(st, st.Paths.CatalogDir, name);
    ASSERT_GT(f, 0);
    st.Catalog.CatalogName = name;
    st.Catalog.CatalogFileNo = f;
    ReadCatalogSettings(st, JoinPath(st.Paths.CatalogDir, name));
    w = std::make_unique<MainWindowRules>(st, screen, nb);
  }
  // BOOKS: line 0 TITLE keyed (12), line 1 NOTE (8), line 20 FILES (20).
  void Books(const std::vector<E>& entries) {
    Make("BOOKS", {{0, {12, kLineKeyed}}, {1, {8, kLinePlain}}, {20, {20, kLinePlain}}}, entries);
    Open("BOOKS");
  }
  // The open catalog sorted by line 0 as its settings file says (a change
  // takes the sort state over from the file); the chain is not written.
  void StoreSortedByLine0() {
    st.Catalog.CurrentSettings.Change([&](CatalogSettings& v) {
      v.SortFlag = 1.0f;
      v.SortLevelCount = 1;
      v.SortNames[0] = st.Catalog.LineDefs[0].Name;
    });
    st.Catalog.SortLines[0] = 0;
    ASSERT_TRUE(
        WriteCatalogSettings(st, st.Catalog.CatalogName, SettingsChange{kSortParts, st.Catalog.CurrentSettings}));
  }
  EntryRecord Read(float n, const std::string& name = "") {
    EntryRecord r;
    if (name.empty()) {
      ReadEntry(st, r, st.Catalog.CurrentHeader, n, st.Catalog.CatalogFileNo);
      return r;
    }
    CatalogState cs;
    cs.Paths.CatalogDir = dir.path();
    const int16_t f = OpenCatalog(cs, cs.Paths.CatalogDir, name);
    ReadEntry(cs, r, cs.Catalog.CurrentHeader, n, f);
    cs.Files->Close(f);
    return r;
  }
  float CountOf(const std::string& name) {
    CatalogState cs;
    cs.Paths.CatalogDir = dir.path();
    const int16_t f = OpenCatalog(cs, cs.Paths.CatalogDir, name);
    const float n = cs.Catalog.CurrentHeader.EntryCount;
    cs.Files->Close(f);
    return n;
  }
  // The entries of line's index in key order.
  std::vector<float> Keys(int16_t line) {
    int16_t h = -1;
    std::vector<float> v;
    if (!IdxOpen(dir / IndexFileName(line, st.Catalog.CatalogName), h, 0)) return {-1};
    for (float n = IdxFirst(h); n > 0; n = IdxNext(h)) v.push_back(n);
    IdxClose(h);
    return v;
  }
  std::string Bytes(const std::string& file) { return testsupport::ReadFile(dir / file); }
  void CancelAtStep(int k) {
    ui.onPump = [this, k] {
      if (st.Progress.state.ProgressCount == k) st.Progress.CancelPressed();
    };
  }
};

}  // namespace

// Entries enough for the progress box (which shows from 150 on): the
// entries given, then "Zz" fillers.
std::vector<E> Many(std::vector<E> first, size_t total = 200) {
  while (first.size() < total) first.push_back({{{0, "Zz"}}});
  return first;
}

// ---- ReIndex

TEST_F(Utilities, ReIndexLeavesDeletedEntriesOut) {
  Books(Many({{{{0, "Dune"}}}, {{{0, "Anna"}}, true}, {{{0, "Carrie"}}}, {{{0, "Beloved"}}}}));
  std::filesystem::remove(dir / IndexFileName(0, "BOOKS"));
  w->Utilities.ReIndex();
  const std::vector<float> keys = Keys(0);
  ASSERT_EQ(keys.size(), 199u);
  EXPECT_EQ(std::vector<float>(keys.begin(), keys.begin() + 3), (std::vector<float>{4, 3, 1}));
  ASSERT_EQ(progress.messages.size(), 1u);
  EXPECT_EQ(progress.messages[0], "Alphabetizing keyed lines (building indexes)...");
  EXPECT_TRUE(progress.cancels[0]);
  EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(Utilities, ReIndexOfASortedCatalogSaysToResort) {
  Books(Many({{{{0, "Dune"}}}, {{{0, "Anna"}}}}));
  StoreSortedByLine0();
  w->Utilities.ReIndex();
  ASSERT_EQ(progress.messages.size(), 1u);
  EXPECT_EQ(progress.messages[0],
            "Building Indexes.  If you wish your catalog to be sorted, please re-sort after indexing.");
  EXPECT_EQ(Keys(0).size(), 200u);
  EXPECT_EQ(Keys(0)[0], 2);
}

TEST_F(Utilities, ReIndexOfAnEmptyCatalogLeavesEmptyIndexes) {
  Books({});
  w->Utilities.ReIndex();
  EXPECT_TRUE(std::filesystem::exists(dir / IndexFileName(0, "BOOKS")));
  EXPECT_EQ(Keys(0), std::vector<float>{});
  EXPECT_TRUE(progress.messages.empty());
}

TEST_F(Utilities, ReIndexCancelledDeletesTheIndexFiles) {
  Books(Many({}));
  CancelAtStep(10);
  w->Utilities.ReIndex();
  EXPECT_FALSE(std::filesystem::exists(dir / IndexFileName(0, "BOOKS")));
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Indexing aborted. Index files have been deleted."});
  EXPECT_EQ(screen.disables, 1);
}

// ---- Eliminate Deleted

TEST_F(Utilities, EliminateDeletedAnsweredNoChangesNothing) {
  Books({{{{0, "A"}}}, {{{0, "B"}}, true}});
  const std::string before = Bytes("BOOKS.DAT");
  ui.PushAnswer(plat::MsgResult::No);
  w->Utilities.EliminateDeleted();
  EXPECT_EQ(Bytes("BOOKS.DAT"), before);
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0], "This operation will PERMANENTLY erase all\nrecords marked as deleted. Proceed?");
  EXPECT_EQ(ui.Transcript()[0].buttons, plat::MsgButtons::YesNo);
  EXPECT_EQ(ui.Transcript()[0].icon, plat::MsgIcon::Question);
}

TEST_F(Utilities, EliminateDeletedClosesUpTheKeptEntries) {
  Books({{{{0, "One"}}, false, 0, 2, 1},
         {{{0, "Two"}}, true},
         {{{0, "Three"}, {1, "memo"}}, false, 1, 4, 1},
         {{{0, "Four"}}, false, 2, 4, 3}});
  st.Catalog.CurrentSettings.Change([&](CatalogSettings& v) { v.SortFlag = 1.0f; });
  const std::string before = Bytes("BOOKS.DAT");
  const size_t rec = size_t(st.Catalog.CurrentHeader.RecordLength);
  ui.PushAnswer(plat::MsgResult::Yes);
  w->Utilities.EliminateDeleted();
  EXPECT_EQ(st.Catalog.CurrentHeader.EntryCount, 3);
  EXPECT_EQ(CountOf("BOOKS"), 3);
  EXPECT_EQ(Read(2).Lines[0], Pad("Three", 12));
  EXPECT_EQ(Read(2).MemoNo, 1);
  EXPECT_EQ(Read(2).NextEntry, 4);
  EXPECT_EQ(Read(3).Lines[0], Pad("Four", 12));
  EXPECT_EQ(Read(3).MemoNo, 2);
  // Slot 4 keeps the old entry 4's bytes.
  const std::string after = Bytes("BOOKS.DAT");
  EXPECT_EQ(after.substr(4 * rec, rec), before.substr(4 * rec, rec));
  EXPECT_EQ(st.Catalog.CurrentSettings.SortFlag, 0);
  EXPECT_EQ(screen.panels["Sorted"], "UNSORTED");
  EXPECT_EQ(ui.Messages().back(),
            "This catalog should now be re-indexed.  Go to the Utilities Menu and select the Re-Index option.");
}

// Entries another program adds while "Proceed?" is up, or while the purge
// waits for the lock, are kept and closed up with the rest.
TEST_F(Utilities, EliminateDeletedKeepsEntriesAnotherProgramAddedMeanwhile) {
  for (const bool duringQuestion : {true, false}) {
    SCOPED_TRACE(duringQuestion ? "during the question" : "between read and write");
    st.Files->CloseAll();
    Books({{{{0, "One"}}, false}, {{{0, "Two"}}, true}, {{{0, "Three"}}, false}});
    ui.PushAnswer(plat::MsgResult::Yes);
    const std::vector<std::vector<std::string>> late = {{"Late1"}, {"Late2"}};
    if (duringQuestion) {
      ui.onMessageBox = [&](const std::string&) {
        ui.onMessageBox = nullptr;
        EXPECT_TRUE(AppendAsAnotherProgram(dir.path(), "BOOKS", late));
      };
      w->Utilities.EliminateDeleted();
    } else {
      EXPECT_TRUE(AppendWhileCommandWaits(dir.path(), "BOOKS", late, [&] { w->Utilities.EliminateDeleted(); }));
    }
    EXPECT_EQ(CountOf("BOOKS"), 4);
    EXPECT_EQ(Read(3).Lines[0], Pad("Late1", 12));
    EXPECT_EQ(Read(4).Lines[0], Pad("Late2", 12));
  }
}

TEST_F(Utilities, ThePurgeCannotBeCancelled) {
  Books(Many({{{{0, "One"}}, true}}));
  CancelAtStep(10);
  ui.PushAnswer(plat::MsgResult::Yes);
  w->Utilities.EliminateDeleted();
  EXPECT_EQ(st.Catalog.CurrentHeader.EntryCount, 199);
  EXPECT_EQ(progress.messages, std::vector<std::string>{"Purging deleted entries...."});
  EXPECT_FALSE(progress.cancels[0]);
}

TEST_F(Utilities, EliminateDeletedWithoutDeletedEntriesRewritesInPlace) {
  Books({{{{0, "One"}}}, {{{0, "Two"}}}});
  const std::string before = Bytes("BOOKS.DAT");
  ui.PushAnswer(plat::MsgResult::Yes);
  w->Utilities.EliminateDeleted();
  EXPECT_EQ(Bytes("BOOKS.DAT"), before);
  EXPECT_EQ(ui.Messages().size(), 2u);
}

TEST_F(Utilities, EliminateDeletedOnAReadOnlyCatalogSaysSo) {
  Books({{{{0, "One"}}, true}});
  st.Catalog.CatalogReadOnly = -1;
  const std::string before = Bytes("BOOKS.DAT");
  w->Utilities.EliminateDeleted();
  EXPECT_EQ(Bytes("BOOKS.DAT"), before);
  EXPECT_EQ(ui.Messages(),
            std::vector<std::string>{"The catalog BOOKS is read-only. Deleted entries cannot be erased."});
}

// ---- Copy Entries

class CopyEntries : public Utilities {
protected:
  FormulaTable ownFormulas{};
  void SetUp() override {
    Utilities::SetUp();
    // SRC: line 0 (10), line 1 (6); TGT: line 0 (4), line 1 (10), line 2 (0
    // width), line 3 (8), and a formula of its own on line 4.
    FormulaTable srcFormulas{};
    srcFormulas[3] = {0, 1, 0, -1};
    Make("SRC", {{0, {10, kLinePlain}}, {1, {6, kLinePlain}}, {3, {6, kLinePlain}}},
         {{{{0, "Longtitle1"}, {1, "ab"}}}, {{{0, "Short"}, {1, "cdefgh"}}, true}}, srcFormulas);
    Make("TGT", {{0, {4, kLinePlain}}, {1, {10, kLinePlain}}, {3, {8, kLinePlain}}}, {{{{0, "Old"}}}});
    ownFormulas[5] = {1, 2, 2, -1};
    Make("OPEN", {{0, {8, kLinePlain}}, {5, {8, kLinePlain}}}, {{{{0, "Open1"}}}}, ownFormulas);
    Open("OPEN");
  }
  void Choose(const std::string& source, const std::string& target, bool cancelMap = false) {
    nb.forms["frmSrcDest"] = [this, source, target] {
      st.Copy.Source = source;
      st.Copy.Target = target;
      return true;
    };
    nb.forms["frmConfigCpy"] = [this, cancelMap, source] {
      // The map form reads the source's definition too.
      LineDefTable d;
      CatalogHeader h;
      ReadCatalogDefinition(st, st.Paths.CatalogDir, source, d, h);
      return !cancelMap;
    };
  }
};

TEST_F(CopyEntries, LinesAreCutPaddedAndMapped) {
  st.Copy.LineMap[3] = 1;  // target line 3 gets source line 1
  Choose("SRC", "TGT");
  w->Utilities.CopyEntries();
  EXPECT_EQ(CountOf("TGT"), 3);
  const EntryRecord a = Read(2, "TGT"), b = Read(3, "TGT");
  EXPECT_EQ(a.Lines[0], "Long");
  EXPECT_EQ(a.Lines[1], Pad("ab", 10));
  EXPECT_EQ(a.Lines[2], "");
  EXPECT_EQ(a.Lines[3], Pad("ab", 8));
  EXPECT_EQ(a.Status, kStatusActive);
  // The deleted source entry is copied as an active one.
  EXPECT_EQ(b.Lines[0], "Shor");
  EXPECT_EQ(b.Status, kStatusActive);
  EXPECT_EQ(b.MemoNo, 0);
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"2 entries were copied from SRC to TGT."});
  EXPECT_EQ(st.Catalog.Formulas, ownFormulas);
}

// Entries another program adds to the target while the map is up, or
// while the copy waits for the target's lock after reading its definition,
// stay: the copies go after them.
TEST_F(CopyEntries, EntriesAnotherProgramAddsToTheTargetStay) {
  const std::vector<std::vector<std::string>> late = {{"Lat1"}, {"Lat2"}};
  for (const bool duringQuestion : {true, false}) {
    SCOPED_TRACE(duringQuestion ? "during the map" : "between read and write");
    Make("TGT", {{0, {4, kLinePlain}}, {1, {10, kLinePlain}}, {3, {8, kLinePlain}}}, {{{{0, "Old"}}}});
    Choose("SRC", "TGT");
    const auto map = nb.forms["frmConfigCpy"];
    nb.forms["frmConfigCpy"] = [&] {
      if (duringQuestion) {
        EXPECT_TRUE(AppendAsAnotherProgram(dir.path(), "TGT", late));
      }
      return map();
    };
    if (duringQuestion) w->Utilities.CopyEntries();
    else EXPECT_TRUE(AppendWhileCommandWaits(dir.path(), "TGT", late, [&] { w->Utilities.CopyEntries(); }));
    EXPECT_EQ(CountOf("TGT"), 5);
    EXPECT_EQ(Read(2, "TGT").Lines[0], "Lat1");
    EXPECT_EQ(Read(3, "TGT").Lines[0], "Lat2");
    EXPECT_EQ(Read(4, "TGT").Lines[0], "Long");
    EXPECT_EQ(Read(5, "TGT").Lines[0], "Shor");
  }
}

TEST_F(CopyEntries, ACancelledMapGivesTheFormulasBack) {
  Choose("SRC", "TGT", true);
  w->Utilities.CopyEntries();
  EXPECT_EQ(st.Catalog.Formulas, ownFormulas);
  EXPECT_EQ(CountOf("TGT"), 1);
  EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(CopyEntries, ASelfCopyDoublesTheCatalog) {
  Choose("OPEN", "OPEN");
  w->Utilities.CopyEntries();
  EXPECT_EQ(st.Catalog.CurrentHeader.EntryCount, 2);
  EXPECT_EQ(CountOf("OPEN"), 2);
  EXPECT_EQ(Read(2).Lines[0], Pad("Open1", 8));
  EXPECT_EQ(st.Catalog.CurrentEntryNo, 3);  // the screen is cleared for a new entry
  EXPECT_EQ(screen.panels["Entry"], "Entry # 3");
  EXPECT_EQ(st.Catalog.Formulas, ownFormulas);
}

// A Cancel half way (copies written, others not yet) leaves the target's
// file as it was, byte for byte and as long, and says that nothing was
// copied. Should the file not be cut back, the box says that too.
TEST_F(CopyEntries, CancelLeavesTheTargetsFileAsItWasAndSaysSo) {
  namespace fault = plat::io::fault;
  Make("SRC", {{0, {10, kLinePlain}}}, Many({}));
  Choose("SRC", "TGT");
  const std::string before = Bytes("TGT.DAT");
  CancelAtStep(100);
  w->Utilities.CopyEntries();
  EXPECT_EQ(Bytes("TGT.DAT"), before);
  EXPECT_EQ(CountOf("TGT"), 1);
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Copy Entries was cancelled. No entries were copied from SRC to "
                                                    "TGT; TGT is as it was."});
  EXPECT_EQ(progress.messages, std::vector<std::string>{"Copying Entries...."});

  ui.ClearTranscript();
  {
    fault::ScopedFaults faults;
    fault::FailNthCall(1, EIO, false, fault::Op::Truncate);
    w->Utilities.CopyEntries();
  }
  EXPECT_EQ(CountOf("TGT"), 1);
  EXPECT_GT(Bytes("TGT.DAT").size(), before.size());
  EXPECT_EQ(Bytes("TGT.DAT").substr(0, before.size()), before);
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Copy Entries was cancelled. No entries were copied from SRC to "
                                                    "TGT; TGT holds what it held, but " +
                                                    (dir / "TGT.DAT") +
                                                    " could not be cut back to its old length (Device I/O error): "
                                                    "the records written for the copies stay past its entries."});
  EXPECT_EQ(ui.Transcript().back().icon, plat::MsgIcon::Exclamation);
}

// SHELF (one entry) and BOOKS (three), Title and Author keyed, their keys
// put in as the program's saves put them; SHELF sorted by Title when asked;
// open: the catalog opened in the window.
class CopyKeyedEntries : public CopyEntries {
protected:
  void MakeShelfAndBooks(bool sorted, const std::string& open = "SHELF") {
    st.Files->CloseAll();
    for (const auto& f : std::filesystem::directory_iterator(dir.path()))
      if (f.path().extension() == ".WDX" || f.path().extension() == ".SAVING") std::filesystem::remove(f.path());
    const std::map<int, std::pair<int, int16_t>> lines = {{0, {20, kLineKeyed}}, {1, {16, kLineKeyed}}};
    Make("BOOKS", lines, {});
    Make("SHELF", lines, {});
    ASSERT_TRUE(AppendAsAnotherProgram(dir.path(), "BOOKS",
                                       {{"Emma", "Austen"}, {"Dune", "Herbert"}, {"Persuasion", "Austen"}}));
    Open("SHELF");
    if (sorted) StoreSortedByLine0();
    ASSERT_TRUE(AppendAsAnotherProgram(dir.path(), "SHELF", {{"Dracula", "Stoker"}}));
    st.Files->CloseAll();
    Open(open);
  }
  // SHELF's indexes, each as its items.
  std::map<std::string, std::string> ShelfKeys() {
    std::map<std::string, std::string> keys;
    for (int16_t line : {0, 1})
      keys[IndexFileName(line, "SHELF")] = qivlib::indextest::IndexItemsText(dir / IndexFileName(line, "SHELF"));
    return keys;
  }
  // The speed search of line for text: the entry it shows (0: none).
  float SpeedSearch(int16_t line, const std::string& text) {
    w->State.Layout.SpeedSearchLines = {line, -1, -1};
    screen.text = text;
    st.Catalog.CurrentEntryNo = 0;
    w->Searches.SpeedSearch(0);
    return w->State.BrowseMode == 3 ? st.Catalog.CurrentEntryNo : 0;
  }
};

// The copies go into every keyed line's index of the target with the key
// each gives there (the sort key in a sorted target's first level), as a
// save of a new entry puts them in: into a catalog that is not open, into
// the open one, and from the open catalog into itself. The searches of the
// target find them, in the session that copied and after a new start.
TEST_F(CopyKeyedEntries, EveryCopyIsInEveryIndexOfTheTarget) {
  struct Case {
    const char* what;
    std::string open, source;
    bool sorted;
    float count;
    std::string author;  // a speed search for it shows the first copy
  };
  for (const Case& c : {Case{"into a catalog not open", "BOOKS", "BOOKS", false, 4, "Austen"},
                        Case{"into a sorted one", "BOOKS", "BOOKS", true, 4, "Austen"},
                        Case{"into the open catalog", "SHELF", "BOOKS", false, 4, "Austen"},
                        Case{"into itself", "SHELF", "SHELF", false, 2, ""}}) {
    SCOPED_TRACE(c.what);
    MakeShelfAndBooks(c.sorted, c.open);
    Choose(c.source, "SHELF");
    ui.ClearTranscript();
    w->Utilities.CopyEntries();
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{std::to_string(int(c.count) - 1) + " entries were copied from " +
                                                      c.source + " to SHELF."});
    EXPECT_EQ(WholeAndCount(dir.path(), "SHELF"), std::make_pair(true, c.count));
    EXPECT_FALSE(std::filesystem::exists(SaveMarkPath(dir.path(), "SHELF")));
    for (const bool newStart : {false, true}) {
      if (newStart || c.open != "SHELF") {
        st.Files->CloseAll();
        Open("SHELF");
      }
      if (!c.author.empty()) {
        EXPECT_EQ(SpeedSearch(1, c.author), 2) << newStart;
        if (!c.sorted) {
          EXPECT_EQ(SpeedSearch(0, "Du"), 3) << newStart;  // Dune, the copy
        }
      } else {
        EXPECT_EQ(Keys(1), (std::vector<float>{1, 2})) << newStart;
      }
    }
  }
}

// A target's index that cannot be opened stops the copy before anything is
// written: the index's box says why, then that nothing was copied.
TEST_F(CopyKeyedEntries, AnIndexThatCannotBeOpenedStopsTheCopyBeforeAnyWrite) {
  MakeShelfAndBooks(false, "BOOKS");
  const std::string damaged = dir / IndexFileName(1, "SHELF");
  testsupport::WriteFile(damaged, std::string(600, 'x'));
  const std::string dat = Bytes("SHELF.DAT");
  const std::string titles = ShelfKeys()[IndexFileName(0, "SHELF")];
  Choose("BOOKS", "SHELF");
  ui.ClearTranscript();
  w->Utilities.CopyEntries();
  EXPECT_EQ(ui.Messages(),
            (std::vector<std::string>{damaged + "\nIt is not an index file, or it is damaged.",
                                      "No entries were copied from BOOKS to SHELF; SHELF is as it was."}));
  EXPECT_EQ(Bytes("SHELF.DAT"), dat);
  EXPECT_EQ(ShelfKeys()[IndexFileName(0, "SHELF")], titles);
  EXPECT_FALSE(std::filesystem::exists(SaveMarkPath(dir.path(), "SHELF")));
}

// Each write of a copy into a keyed target failing in turn, once and from
// there on: the target keeps its count and its keys, whole, and the user is
// told nothing was copied; or, past the last write, everything is copied.
TEST_F(CopyKeyedEntries, AFailedWriteLeavesTheTargetAndItsKeysAsTheyWere) {
  namespace fault = plat::io::fault;
  for (const std::string open : {"BOOKS", "SHELF"}) {
    MakeShelfAndBooks(false, open);
    Choose("BOOKS", "SHELF");
    int64_t writes = 0;
    {
      fault::ScopedFaults counting;
      w->Utilities.CopyEntries();
      writes = fault::CallCount(fault::Op::Write);
    }
    ASSERT_GT(writes, 3);
    for (const bool persistent : {false, true})
      for (int64_t nth = 1; nth <= writes; ++nth) {
        SCOPED_TRACE(open + " open, write " + std::to_string(nth) + (persistent ? " on" : " once"));
        MakeShelfAndBooks(false, open);
        Choose("BOOKS", "SHELF");
        const auto keysBefore = ShelfKeys();
        const std::string datBefore = Bytes("SHELF.DAT");
        ui.ClearTranscript();
        {
          fault::ScopedFaults faults;
          fault::FailNthCall(nth, ENOSPC, persistent, fault::Op::Write);
          w->Utilities.CopyEntries();
        }
        ASSERT_FALSE(ui.Messages().empty());
        const std::string told = ui.Messages().back();
        // Only a disk that stays full can keep a committed index from losing
        // the copies' keys again: the next open rebuilds them then.
        const bool undone =
            told.find("No entries were copied from BOOKS to SHELF; SHELF is as it was.") != std::string::npos;
        EXPECT_TRUE(undone ||
                    (persistent && told.find("Its indexes are rebuilt when it is next opened.") != std::string::npos))
            << told;
        EXPECT_EQ(std::filesystem::exists(SaveMarkPath(dir.path(), "SHELF")), !undone);
        st.Files->CloseAll();
        Open("SHELF");
        EXPECT_EQ(WholeAndCount(dir.path(), "SHELF"), std::make_pair(true, 1.0f));
        EXPECT_EQ(ShelfKeys(), keysBefore);
        EXPECT_EQ(Bytes("SHELF.DAT"), datBefore);
      }
  }
}

TEST_F(CopyEntries, AReadOnlyOpenTargetIsRefused) {
  Choose("SRC", "OPEN");
  st.Catalog.CatalogReadOnly = -1;
  const std::string before = Bytes("OPEN.DAT");
  w->Utilities.CopyEntries();
  EXPECT_EQ(Bytes("OPEN.DAT"), before);
  EXPECT_EQ(ui.Messages(),
            std::vector<std::string>{"The catalog OPEN is read-only. No entries can be copied into it."});
  EXPECT_EQ(st.Catalog.Formulas, ownFormulas);
}

// ---- Set Security Code

TEST_F(Utilities, SetSecurityCodeStoresOnlyAWholeNumber) {
  Books({});
  struct Case {
    std::optional<std::string> typed;
    bool stored;
    int code;
  };
  const Case cases[] = {
      {"123", true, 123}, {"7", true, 7}, {"12a", false, 0}, {"abc", false, 0}, {std::nullopt, false, 0}};
  for (const Case& c : cases) {
    std::string before(120, 'x');
    testsupport::WriteFile(dir / "BRENLOW.SET", before);
    ReadProgramSettings(*st.Files, st.Paths, st.Program);  // as the window's load reads them
    ui.ClearTranscript();
    screen.name = c.typed;
    w->Utilities.SetSecurityCode();
    EXPECT_EQ(screen.askedCaption, "Set Security Code");
    EXPECT_EQ(screen.askedPrompt, "Enter 3-Digit Number");
    EXPECT_EQ(screen.askedLength, 3);
    EXPECT_EQ(screen.askedTag, "0");
    const std::string after = Bytes("BRENLOW.SET");
    if (c.stored) {
      std::string expected = before;
      CatalogState cs;
      cs.Paths.ProgramDir = dir.path();
      ReadProgramSettings(*cs.Files, cs.Paths, cs.Program);
      EXPECT_EQ(cs.Program.SecurityCode, c.code);
      EXPECT_EQ(uint8_t(after[84]) | (uint8_t(after[85]) << 8), c.code);
      expected[84] = after[84];
      expected[85] = after[85];
      EXPECT_EQ(after, expected) << "only the code's two bytes change";
    } else {
      EXPECT_EQ(after, before) << (c.typed ? *c.typed : "cancel");
      EXPECT_EQ(ui.Messages(), c.typed ? std::vector<std::string>{"Invalid Code"} : std::vector<std::string>{});
    }
  }
}

// The names in dir: a failed write leaves no temporary file behind.
std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(Utilities, ASecurityCodeThatCannotBeStoredIsNotTakenAndSaysWhy) {
  Books({});
  std::string before(120, 'x');
  before[84] = 21;  // the code 21 stored
  before[85] = 0;
  const std::string path = dir / "BRENLOW.SET";
  auto start = [&] {
    ::chmod(path.c_str(), 0644);
    testsupport::WriteFile(path, before);
    ReadProgramSettings(*st.Files, st.Paths, st.Program);
    ASSERT_EQ(st.Program.SecurityCode, 21);
    ui.ClearTranscript();
    screen.name = "345";
  };
  auto expectRefused = [&](const std::string& where, const std::string& why) {
    EXPECT_EQ(Bytes("BRENLOW.SET"), before) << where;
    EXPECT_EQ(st.Program.SecurityCode, 21) << where << ": the code enforced is the one on disk";
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"The security code could not be stored in " + path + ": " + why +
                                                      ". The code has not been changed."})
        << where;
  };
  start();
  const std::vector<std::string> names = NamesIn(dir.path());
  plat::io::fault::ClearFaults();
  w->Utilities.SetSecurityCode();
  const int64_t writes = plat::io::fault::CallCount(plat::io::fault::Op::Write);
  ASSERT_GT(writes, 0);
  EXPECT_EQ(st.Program.SecurityCode, 345);
  EXPECT_TRUE(ui.Messages().empty());
  for (bool persistent : {false, true}) {
    for (int64_t n = 1; n <= writes; ++n) {
      const std::string where = std::string(persistent ? "for good" : "once") + " at write " + std::to_string(n);
      start();
      {
        plat::io::fault::ScopedFaults faults;
        plat::io::fault::FailNthCall(n, ENOSPC, persistent, plat::io::fault::Op::Write);
        w->Utilities.SetSecurityCode();
      }
      expectRefused(where, "Disk full");
      EXPECT_EQ(NamesIn(dir.path()), names) << where;
    }
  }
  // A file of mode 444 is read-only for root too.
  start();
  ::chmod(path.c_str(), 0444);
  w->Utilities.SetSecurityCode();
  expectRefused("mode 444", "the file is read-only");
  ::chmod(path.c_str(), 0644);
  // The program folder on a read-only disk: the disk's own reason.
  start();
  testsupport::ReadOnlyView ro(dir.path());
  ASSERT_TRUE(ro.Mounted()) << ro.Why();
  st.Paths.ProgramDir = ro.path();
  w->Utilities.SetSecurityCode();
  EXPECT_EQ(st.Program.SecurityCode, 21);
  EXPECT_EQ(ui.Messages(),
            std::vector<std::string>{"The security code could not be stored in " + ro.path() +
                                     "/BRENLOW.SET: Read-only file system. The code has not been changed."});
  st.Paths.ProgramDir = dir.path();
  // Root's file of mode 644, as a plain user (reached as its working
  // folder: the scratch folders above are root's).
  start();
  ::chmod(dir.path().c_str(), 0755);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.path().c_str()) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    st.Paths.ProgramDir = ".";
    w->Utilities.SetSecurityCode();
    const bool told = ui.Messages() == std::vector<std::string>{
                                           "The security code could not be stored in "
                                           "./BRENLOW.SET: the file is read-only. The code "
                                           "has not been changed."};
    ::_exit(told && st.Program.SecurityCode == 21 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "as a plain user: " << status;
  EXPECT_EQ(Bytes("BRENLOW.SET"), before);
}

// ---- Search & Replace

class Replace : public Utilities {
protected:
  void Run(const std::string& find, const std::string& with, int16_t line, bool all, float from = 1,
           int16_t caseSensitive = 0) {
    nb.forms["frmSearchReplace"] = [=, this] {
      st.Search.Text = find;
      st.Search.ReplaceText = with;
      st.Search.ReplaceLine = line;
      st.Search.ReplaceAllLines = all ? -1 : 0;
      st.Search.ReplaceFrom = from;
      st.Catalog.CurrentSettings.ChangeCase(caseSensitive == -1);
      return true;
    };
    w->Utilities.Replace();
  }
};

TEST_F(Replace, OneLineTable) {
  struct Case {
    const char* text;
    const char* find;
    const char* with;
    int16_t caseSensitive;
    const char* result;  // nullptr: no match
  };
  const Case cases[] = {
      {"Cat hat", "at", "attle", 0, "Cattle h"},  // longer: cut at the width (8)
      {"Cattle", "ttle", "", 0, "Ca      "},      // shorter: padded
      {"Cat", "t ", "X", 0, nullptr},             // trailing blanks are not searched
      {"cat", "CAT", "Dog", 0, "Dog     "},       // case ignored
      {"cat", "CAT", "Dog", -1, nullptr},         // case kept
  };
  for (const Case& c : cases) {
    Books({{{{0, "Key"}, {1, c.text}}}});
    ui.ClearTranscript();
    Run(c.find, c.with, 1, false, 1, c.caseSensitive);
    const EntryRecord r = Read(1);
    if (c.result) {
      EXPECT_EQ(r.Lines[1], c.result) << c.text;
      EXPECT_TRUE(ui.Messages().empty());
    } else {
      EXPECT_EQ(r.Lines[1], Pad(c.text, 8)) << c.text;
      EXPECT_EQ(ui.Messages(), std::vector<std::string>{"No Matches Found"});
      EXPECT_EQ(ui.BeepCount(), 1);
    }
    st.Files->CloseAll();
  }
}

TEST_F(Replace, AllLinesCountLinesAndWriteEachEntryOnce) {
  // Three lines of entry 1 match; entry 2 is deleted and matches too.
  Books({{{{0, "xa"}, {1, "xb"}, {20, "xc"}}}, {{{0, "xd"}}, true}, {{{1, "none"}}}});
  Run("x", "y", 0, true);
  EXPECT_EQ(Read(1).Lines[0], Pad("ya", 12));
  EXPECT_EQ(Read(1).Lines[1], Pad("yb", 8));
  EXPECT_EQ(Read(1).Lines[20], Pad("yc", 20));
  EXPECT_EQ(Read(2).Lines[0], Pad("yd", 12));
  EXPECT_EQ(Read(2).Status, kStatusDeleted);
  EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(Replace, ProgressTextsAndCancel) {
  Books(Many({}));
  CancelAtStep(10);
  Run("Zz", "Yy", 0, true);
  EXPECT_EQ(progress.messages, std::vector<std::string>{"Replacing Globally...."});
  // Cancel pressed during step 10 ends the run before entry 10.
  EXPECT_EQ(Read(9).Lines[0], Pad("Yy", 12));
  EXPECT_EQ(Read(10).Lines[0], Pad("Zz", 12));
  ui.onPump = nullptr;
  Run("Zz", "Yy", 0, false);
  EXPECT_EQ(progress.messages.back(), "Replacing ....");
}

TEST_F(Replace, StartsWhereAsked) {
  for (float from : {0.0f, 3.0f}) {
    Books({{{{1, "a"}}}, {{{1, "a"}}}, {{{1, "a"}}}});
    Run("a", "b", 1, false, from);
    EXPECT_EQ(Read(1).Lines[1], Pad(from == 0 ? "b" : "a", 8)) << from;
    EXPECT_EQ(Read(2).Lines[1], Pad(from == 0 ? "b" : "a", 8)) << from;
    EXPECT_EQ(Read(3).Lines[1], Pad("b", 8)) << from;
    st.Files->CloseAll();
  }
}

TEST_F(Replace, KeysFollowTheTexts) {
  Books({{{{0, "Zebra"}}}, {{{0, "Apple"}}}, {{{0, "Zed"}}, true}});
  BuildLineIndex(::qiv::TestChange(st, st.Catalog.CatalogFileNo), st, 0, st.Catalog.CurrentHeader,
                 st.Catalog.CatalogFileNo, "BOOKS");
  Run("Z", "B", 0, false);
  // Bebra 1 comes after Apple 2 and the deleted entry has no key.
  EXPECT_EQ(Keys(0), (std::vector<float>{2, 1}));
  int16_t h = -1;
  ASSERT_TRUE(IdxOpen(dir / IndexFileName(0, "BOOKS"), h, 0));
  EXPECT_EQ(IdxFind(h, "BEB"), 1);
  EXPECT_EQ(IdxFind(h, "ZEB"), 0);
  IdxClose(h);
}

TEST_F(Replace, NothingRunsOnAReadOnlyCatalog) {
  Books({{{{1, "a"}}}});
  st.Catalog.CatalogReadOnly = -1;
  const std::string before = Bytes("BOOKS.DAT");
  Run("a", "b", 1, false);
  EXPECT_EQ(Bytes("BOOKS.DAT"), before);
  EXPECT_TRUE(nb.calls.empty());
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"The catalog BOOKS is read-only. Nothing can be replaced in it."});
}

// ---- Failures on a full disk: entries, settings and keys stay together

class FullDisk : public Replace {
protected:
  using Files = std::map<std::string, std::string>;

  // The folder's files, each index as the items it holds (an undo that
  // takes back a commit rewrites the index's pages, not always as they
  // were byte for byte).
  Files Logical() { return qivlib::indextest::FolderByItems(dir.path()); }
  // The active entries' texts of line 0, sorted: what a failure must not lose.
  std::vector<std::string> ActiveTitles() {
    CatalogState cs;
    cs.Paths.CatalogDir = dir.path();
    const int16_t f = OpenCatalog(cs, cs.Paths.CatalogDir, "BOOKS");
    std::vector<std::string> titles;
    for (int n = 1; n <= int(cs.Catalog.CurrentHeader.EntryCount); ++n) {
      EntryRecord e;
      if (ReadEntry(cs, e, cs.Catalog.CurrentHeader, float(n), f) == -1 && e.Status != kStatusDeleted)
        titles.push_back(e.Lines[0]);
    }
    cs.Files->Close(f);
    std::sort(titles.begin(), titles.end());
    return titles;
  }
  // Opened afresh (a marked catalog is repaired then), every keyed line's
  // index holds exactly the keys of the active entries.
  void ExpectKeysAgree(const std::string& where) {
    CatalogState cs;
    cs.Paths.CatalogDir = dir.path();
    cs.Catalog.CatalogName = "BOOKS";
    const int16_t f = OpenCatalog(cs, cs.Paths.CatalogDir, "BOOKS");
    ASSERT_GT(f, 0) << where;
    ReadCatalogSettings(cs, JoinPath(dir.path(), "BOOKS"));
    for (int16_t line = 0; line < kLineCount; ++line) {
      if (!IsKeyedLine(cs.Catalog.LineDefs[size_t(line)].LineType)) continue;
      std::vector<std::string> expected;
      for (int n = 1; n <= int(cs.Catalog.CurrentHeader.EntryCount); ++n) {
        EntryRecord e;
        ASSERT_EQ(ReadEntry(cs, e, cs.Catalog.CurrentHeader, float(n), f), -1) << where;
        std::string key = EntryKeyOf(cs.Catalog, line, e.Lines);
        while (!key.empty() && key.back() == ' ') key.pop_back();
        if (e.Status != kStatusDeleted) expected.push_back(key + "\t" + std::to_string(n));
      }
      std::sort(expected.begin(), expected.end());
      std::string all;
      for (const std::string& i : expected) all += i + "\n";
      EXPECT_EQ(qivlib::indextest::IndexItemsText(dir / IndexFileName(line, "BOOKS")), all)
          << where << ", line " << line;
    }
    cs.Files->Close(f);
  }
  void Remake(const std::function<void()>& make) {
    if (w) st.Files->CloseAll();
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) std::filesystem::remove_all(e.path());
    make();
    ui.ClearTranscript();
  }

  // The command run whole, then failing at each of its writes in turn, once
  // and for good. check(where, persistent, before, after, now) judges each.
  using Check = std::function<void(const std::string&, bool, const Files&, const Files&, const Files&)>;
  void EveryWriteFailing(const std::function<void()>& make, const std::function<void()>& command, const Check& check) {
    Remake(make);
    const Files before = Logical();
    plat::io::fault::ClearFaults();
    command();
    const int64_t writes = plat::io::fault::CallCount(plat::io::fault::Op::Write);
    st.Files->CloseAll();
    const Files after = Logical();
    ASSERT_NE(before, after);
    ASSERT_GT(writes, 0);
    for (bool persistent : {false, true}) {
      for (int64_t n = 1; n <= writes; ++n) {
        const std::string where = std::string(persistent ? "for good" : "once") + " at write " + std::to_string(n);
        Remake(make);
        {
          plat::io::fault::ScopedFaults faults;
          plat::io::fault::FailNthCall(n, ENOSPC, persistent, plat::io::fault::Op::Write);
          command();
        }
        st.Files->CloseAll();
        check(where, persistent, before, after, Logical());
      }
    }
  }
};

// Search & Replace failing at any write: once, the catalog is as before
// (every entry written back, every key taken back) or replaced whole; for
// good, whatever stays of it, the keys agree with the entries (at the
// latest once the next open has repaired a marked catalog). A failure is
// told, never taken for "No Matches Found".
TEST_F(FullDisk, AReplaceFailingAtAnyWriteLeavesTextsAndKeysTogether) {
  struct Case {
    const char* name;
    int16_t line;
    bool all;
    bool emptyIndex;  // every entry matches and the index starts empty
  };
  const Case cases[] = {{"the keyed line", 0, false, false},
                        {"a line not keyed", 1, false, false},
                        {"every line", 0, true, false},
                        // The new keys go to the index's build buffer, which
                        // spills to a scratch file: adding a key can fail.
                        {"keys into an empty index", 0, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto make = [this, &c] {
      if (!c.emptyIndex) {
        // Line 1 matches in two entries: a failure at the second's write
        // has the first's to write back.
        Books({{{{0, "Zebra"}, {1, "az"}}},
               {{{0, "Apple"}, {1, "zz"}}},
               {{{0, "Zed"}}, true},
               {{{0, "Zinc"}, {20, "z"}}}});
        BuildLineIndex(::qiv::TestChange(st, st.Catalog.CatalogFileNo), st, 0, st.Catalog.CurrentHeader,
                       st.Catalog.CatalogFileNo, "BOOKS");
        return;
      }
      std::vector<E> entries;
      for (int i = 0; i < 40; ++i) entries.push_back({{{0, "z" + std::to_string(1000 + i)}}});
      Books(entries);
      int16_t h = -1;
      ASSERT_TRUE(IdxOpen(dir / IndexFileName(0, "BOOKS"), h, 2));
      IdxClose(h);
    };
    const auto command = [&] {
      if (c.emptyIndex) qivlib::indextest::SetBulkBufferLimit(64);
      Run("z", "Qu", c.line, c.all);
      qivlib::indextest::SetBulkBufferLimit(0);
    };
    if (c.line == 1) {
      // Texts that are not keyed change no index: not a byte of it is
      // written (a full disk has no room for an index's new pages).
      Remake(make);
      const std::string index = Bytes(IndexFileName(0, "BOOKS"));
      command();
      EXPECT_EQ(Bytes(IndexFileName(0, "BOOKS")), index);
    }
    EveryWriteFailing(make, command,
                      [&](const std::string& where, bool persistent, const Files& before, const Files& after,
                          const Files& now) {
                        Files rest = now;
                        const bool marked = rest.erase("BOOKS.SAVING") != 0;
                        if (!persistent) {
                          EXPECT_TRUE(rest == before || rest == after) << where;
                        }
                        if (now != after) {
                          const std::vector<std::string> said = ui.Messages();
                          EXPECT_FALSE(said.empty()) << where;
                          EXPECT_TRUE(std::find(said.begin(), said.end(), "No Matches Found") == said.end())
                              << where << ": " << testing::PrintToString(said);
                          // Said only when the texts are as they were, keyed or not.
                          if (std::find(said.begin(), said.end(),
                                        "Nothing was replaced: the entries are as they were.") != said.end()) {
                            EXPECT_EQ(rest, before) << where;
                          }
                        }
                        // A failed change keeps its mark unless the catalog is
                        // then found whole: the fixture's empty index never is.
                        if (!c.emptyIndex) {
                          EXPECT_EQ(marked, now != before && now != after) << where;
                        }
                        // An empty index disagrees before the replace fills it.
                        if (now != before || !c.emptyIndex) ExpectKeysAgree(where);
                      });
  }
}

// Eliminate Deleted failing at any write: once, the catalog is as before
// (every entry moved back, the count and the sorted flag as they were) or
// closed up whole; for good, no kept entry is lost and a catalog left
// between the two keeps its mark, so the next open rebuilds its keys.
TEST_F(FullDisk, EliminateDeletedFailingAtAnyWriteMovesEveryEntryBack) {
  for (bool sorted : {false, true}) {
    SCOPED_TRACE(sorted ? "sorted" : "unsorted");
    const auto make = [this, sorted] {
      // Unsorted, the first entry is a deleted one: every entry moves.
      if (sorted)
        Books({{{{0, "Dune"}}}, {{{0, "Anna"}}, true}, {{{0, "Carrie"}}}, {{{0, "Gone"}}, true}, {{{0, "Beloved"}}}});
      else
        Books({{{{0, "Anna"}}, true}, {{{0, "Dune"}}}, {{{0, "Carrie"}}}, {{{0, "Gone"}}, true}, {{{0, "Beloved"}}}});
      if (sorted) StoreSortedByLine0();
      // The title index holds the keys the catalog gives: sort keys when sorted.
      BuildLineIndexAt(::qiv::TestChange(st, st.Catalog.CatalogFileNo), st,
                       JoinPath(dir.path(), IndexFileName(0, "BOOKS")), 0, st.Catalog.CurrentHeader,
                       st.Catalog.CatalogFileNo, &st.Catalog);
    };
    std::vector<std::string> kept;
    EveryWriteFailing(
        make,
        [&] {
          ui.PushAnswer(plat::MsgResult::Yes);
          w->Utilities.EliminateDeleted();
          if (kept.empty()) kept = ActiveTitles();
        },
        [&](const std::string& where, bool persistent, const Files& before, const Files& after, const Files& now) {
          if (!persistent || now.count("BOOKS.SAVING") == 0) {
            EXPECT_TRUE(now == before || now == after) << where;
          }
          if (now == before) {
            EXPECT_EQ(ui.Messages().back(), "No entries were erased: the catalog is as it was.") << where;
            EXPECT_EQ(st.Catalog.CurrentSettings.SortFlag, sorted ? 1.0f : 0.0f) << where;
          }
          if (now != before && now != after) {
            EXPECT_TRUE(persistent) << where;
            std::vector<std::string> titles = ActiveTitles();
            for (const std::string& t : kept)
              EXPECT_NE(std::find(titles.begin(), titles.end(), t), titles.end()) << where << ": " << t;
            ExpectKeysAgree(where);
          }
        });
  }
}

// ---- Another program saving while the catalog is open

class SecondWriter : public Replace {
protected:
  // Entry n saved with text on line 0 by another program (a child process
  // of its own), as its Save Entry does; waits for it.
  void OtherProgramSaves(float n, const std::string& text) {
    const pid_t kid = fork();
    ASSERT_GE(kid, 0);
    if (kid == 0) {
      CatalogState cs;
      cs.Paths.CatalogDir = dir.path();
      cs.Catalog.CatalogName = "BOOKS";
      cs.Catalog.CatalogFileNo = OpenCatalog(cs, cs.Paths.CatalogDir, "BOOKS");
      if (cs.Catalog.CatalogFileNo <= 0) _exit(2);
      _exit(qiv::SaveEntry(cs, n, EntryEdit().SetLine(0, text).SetStatus(kStatusActive)).Saved() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(kid, &status, 0), kid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // Apple 1, Berry 2 (deleted), Cherry 3, keyed; then the other program
  // adds Date 4 and renames Apple to Zulu.
  void OpenThenOtherSaves() {
    Books({{{{0, "Apple"}}}, {{{0, "Berry"}}, true}, {{{0, "Cherry"}}}});
    BuildLineIndex(::qiv::TestChange(st, st.Catalog.CatalogFileNo), st, 0, st.Catalog.CurrentHeader,
                   st.Catalog.CatalogFileNo, "BOOKS");
    ReadEntry(st, st.Catalog.CurrentEntry, st.Catalog.CurrentHeader, 1, st.Catalog.CatalogFileNo);
    st.Catalog.CurrentEntryNo = 1;
    OtherProgramSaves(4, "Date");
    OtherProgramSaves(1, "Zulu");
  }
  void NoMarkLeft() { EXPECT_FALSE(std::filesystem::exists(dir / "BOOKS.SAVING")); }
};

// Each command that changes entries or keys reads the catalog as the file
// holds it when it starts: the other program's new entry and new text are
// neither lost nor left with stale keys.
TEST_F(SecondWriter, ReIndexTakesInEntriesSavedSinceTheOpen) {
  OpenThenOtherSaves();
  w->Utilities.ReIndex();
  EXPECT_EQ(Keys(0), (std::vector<float>{3, 4, 1}));
  NoMarkLeft();
}

TEST_F(SecondWriter, EliminateDeletedKeepsEntriesSavedSinceTheOpen) {
  OpenThenOtherSaves();
  ui.PushAnswer(plat::MsgResult::Yes);
  w->Utilities.EliminateDeleted();
  EXPECT_EQ(CountOf("BOOKS"), 3);
  EXPECT_EQ(Read(1, "BOOKS").Lines[0], Pad("Zulu", 12));
  EXPECT_EQ(Read(3, "BOOKS").Lines[0], Pad("Date", 12));
  NoMarkLeft();
}

TEST_F(SecondWriter, ReplaceReachesEntriesSavedSinceTheOpen) {
  OpenThenOtherSaves();
  Run("a", "o", 0, false);
  EXPECT_EQ(Read(4, "BOOKS").Lines[0], Pad("Dote", 12));
  EXPECT_EQ(Keys(0), (std::vector<float>{3, 4, 1}));
  NoMarkLeft();
}

TEST_F(SecondWriter, DeleteTakesOutTheKeysTheEntryHasNow) {
  OpenThenOtherSaves();
  w->Entries.DeleteEntry();
  EXPECT_EQ(Keys(0), (std::vector<float>{3, 4}));
  EXPECT_EQ(Read(1, "BOOKS").Status, kStatusDeleted);
  EXPECT_EQ(Read(1, "BOOKS").Lines[0], Pad("Zulu", 12));
  w->Entries.UndeleteEntry();
  EXPECT_EQ(Keys(0), (std::vector<float>{3, 4, 1}));
  NoMarkLeft();
}

// Closing the catalog writes its header back with the count the file has:
// the entry the other program added stays counted.
TEST_F(SecondWriter, ClosingKeepsEntriesSavedSinceTheOpen) {
  OpenThenOtherSaves();
  EXPECT_EQ(st.Catalog.CurrentHeader.EntryCount, 3);
  CloseCatalog(st, st.Catalog.CatalogFileNo);
  st.Catalog.CatalogFileNo = 0;
  EXPECT_EQ(CountOf("BOOKS"), 4);
}

// ---- A read-only catalog, as the one rule tells it

namespace {
std::map<std::string, std::string> Snapshot(const std::filesystem::path& folder) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.is_regular_file()) out[e.path().filename().string()] = testsupport::ReadFile(e.path());
  return out;
}
}  // namespace

// Files without write permission, run as root (as CI runs): the catalog
// opens read-only, and every command of the window that writes into it
// says so once and writes nothing.
TEST_F(Utilities, EveryWritingCommandOnACatalogOfMode444SaysSoAndWritesNothing) {
  Make("SRC", {{0, {12, kLinePlain}}}, {{{{0, "Copied"}}}});
  Books({{{{0, "Dune"}}}, {{{0, "Anna"}}, true}});
  st.Files->CloseAll();
  for (const char* f : {"BOOKS.DAT", "BOOKS.SET"}) std::filesystem::permissions(dir / f, std::filesystem::perms(0444));
  nb.forms["frmSrcDest"] = [this] {
    st.Copy.Source = "SRC";
    st.Copy.Target = "BOOKS";
    return true;
  };
  struct Command {
    const char* name;
    std::function<void()> run;
    std::string says;
  };
  const std::vector<Command> commands = {
      {"ReIndex", [this] { w->Utilities.ReIndex(); }, "Its indexes were not rebuilt."},
      {"Eliminate Deleted", [this] { w->Utilities.EliminateDeleted(); }, "Deleted entries cannot be erased."},
      {"Copy Entries", [this] { w->Utilities.CopyEntries(); }, "No entries can be copied into it."},
      {"Search & Replace", [this] { w->Utilities.Replace(); }, "Nothing can be replaced in it."},
  };
  for (const Command& c : commands) {
    Open("BOOKS");
    ASSERT_EQ(st.Catalog.CatalogReadOnly, -1);
    const auto before = Snapshot(dir.path());
    ui.ClearTranscript();
    c.run();
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"The catalog BOOKS is read-only. " + c.says}) << c.name;
    EXPECT_EQ(Snapshot(dir.path()), before) << c.name;
    st.Files->CloseAll();
  }
}

TEST_F(CopyEntries, AReadOnlyTargetThatIsNotOpenIsRefusedToo) {
  Choose("SRC", "TGT");
  std::filesystem::permissions(dir / "TGT.DAT", std::filesystem::perms(0444));
  const std::string before = Bytes("TGT.DAT");
  w->Utilities.CopyEntries();
  EXPECT_EQ(Bytes("TGT.DAT"), before);
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"The catalog TGT is read-only. No entries can be copied into it."});
}

// A copy whose writes fail (each write of the target, once and from there
// on, as on a full disk): the user is told which file, why, and that
// nothing was copied, and the target keeps its count.
TEST_F(CopyEntries, AFailedWriteIsToldAndTheTargetKeepsItsCount) {
  Choose("SRC", "TGT");
  const std::string before = Bytes("TGT.DAT");
  namespace fault = plat::io::fault;
  for (const bool persistent : {false, true})
    for (int64_t nth = 1; nth <= 2; ++nth) {
      ui.ClearTranscript();
      {
        fault::ScopedFaults faults;
        fault::FailNthCall(nth, ENOSPC, persistent, fault::Op::Write);
        w->Utilities.CopyEntries();
      }
      EXPECT_EQ(CountOf("TGT"), 1) << nth << persistent;
      EXPECT_EQ(Bytes("TGT.DAT"), before) << nth << persistent;
      EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Unable to write " + (dir / "TGT.DAT") +
                                                        ": Disk full. No entries were copied from SRC to TGT; TGT is "
                                                        "as it was."})
          << nth << persistent;
    }
}
