// Another program sorts the catalog while a window has it open: every
// command of the window that writes keys makes them from the sort state,
// line definitions and count the catalog holds when it takes the lock, and
// the window takes that state over. The other program is qivdump's sort, or
// a second window (opened after the first, or before it).
#include "mainwindow/MainWindowRules.h"
#include "reports/QViewRules.h"
#include "reports/SortSetupRules.h"
#include "storage/CatalogFiles.h"
#include "storage/FileProc.h"
#include "storage/LineIndexes.h"
#include "storage/SaveMark.h"
#include "storage/SaveMarkTesting.h"

#include "qivlib/KeyIndexTesting.h"

#include "platform/FileNumbers.h"
#include "testsupport/Files.h"
#include "testsupport/TempDir.h"
#include "testsupport/Ui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <filesystem>

using namespace qiv;

namespace {

using KeyItems = std::vector<std::pair<std::string, int32_t>>;

std::string Pad(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

std::string NoTrailingBlanks(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// What the window shows of the sort state a change found.
struct SortPanel : IndexBuildWindow {
  std::string shown;
  void SetMainWindowEnabled(bool) override {}
  void ShowSortState(bool sorted) override { shown = sorted ? "SORTED" : "UNSORTED"; }
};

// One main window on DIR/BOOKS, opened as the program opens a catalog, with
// numbered files of its own (as a program of its own has); its sort setup
// chooses the lines in levels.
struct Window {
  plat::FileTable files;
  CatalogState st{files};
  HeadlessScreen screen;
  NeighbourServices nb;
  SortPanel panel;
  std::unique_ptr<MainWindowRules> rules;
  std::vector<int> levels;

  explicit Window(const std::string& dir) {
    st.Paths.CatalogDir = dir;
    st.Paths.ProgramDir = dir;
    st.Paths.IniPath = dir + "/QIV.INI";
    st.Catalog.CatalogFileNo = OpenCatalog(st, dir, "BOOKS");
    st.Catalog.CatalogName = "BOOKS";
    ReadCatalogSettings(st, JoinPath(dir, "BOOKS"));
    st.BuildWindow = &panel;
    nb.frmSortSetup = [this] {
      SortSetupRules setup;
      setup.Load(st);
      setup.ClearAll();
      for (int l : levels) setup.Add(l);
      setup.Ok(st);
      return true;
    };
    rules = std::make_unique<MainWindowRules>(st, screen, nb);
  }
  ~Window() { st.Files->CloseAll(); }
  EntryRecord Read(float n) {
    EntryRecord e;
    ReadEntry(st, e, st.Catalog.CurrentHeader, n, st.Catalog.CatalogFileNo);
    return e;
  }
  void Show(float n) {
    st.Catalog.CurrentEntryNo = n;
    st.Catalog.CurrentEntry = Read(n);
  }
  void Sort(std::vector<int> lines) {
    levels = std::move(lines);
    rules->Utilities.Sort();
  }
};

// The open catalog, every keyed line's index (and a sorted catalog's first
// level's) against the keys its active entries give under the settings on
// disk: exactly those items. byNumber compares the entries only (after
// Eliminate Deleted, which leaves the keys' form to the re-index it asks
// for).
void ExpectKeysAgree(const std::string& dir, const std::string& where, bool byNumber = false) {
  Window fresh(dir);
  ASSERT_GT(fresh.st.Catalog.CatalogFileNo, 0) << where;
  EXPECT_FALSE(testsupport::Exists(SaveMarkPath(dir, "BOOKS"))) << where << ": a mark was left";
  const CurrentCatalog& cat = fresh.st.Catalog;
  const bool sorted = cat.CurrentSettings.SortFlag == 1.0f && cat.CurrentSettings.SortLevelCount > 0;
  for (int16_t line = 0; line < kLineCount; ++line) {
    if (!IsKeyedLine(cat.LineDefs[size_t(line)].LineType) && !(sorted && cat.SortLines[0] == line)) continue;
    KeyItems expected;
    for (int n = 1; n <= int(cat.CurrentHeader.EntryCount); ++n) {
      const EntryRecord e = fresh.Read(float(n));
      if (e.Status != kStatusDeleted)
        expected.push_back({byNumber ? "" : NoTrailingBlanks(EntryKeyOf(cat, line, e.Lines)), n});
    }
    KeyItems held = qivlib::indextest::IndexItems(JoinPath(dir, IndexFileName(line, "BOOKS")));
    for (auto& item : held) item.first = byNumber ? "" : NoTrailingBlanks(item.first);
    std::sort(expected.begin(), expected.end());
    std::sort(held.begin(), held.end());
    EXPECT_EQ(held, expected) << where << ", line " << line;
  }
}

// A command of a window that writes keys.
struct Command {
  const char* name;
  std::function<void(Window&)> run;
  bool byNumber = false;  // Eliminate Deleted: it asks Yes, and compares entries only
};

void EditTitle(Window& w) {
  w.Show(2);
  w.screen.boxes = {};
  for (int i = 0; i < kLineCount; ++i)
    w.screen.boxes[size_t(i)] = NoTrailingBlanks(w.st.Catalog.CurrentEntry.Lines[size_t(i)]);
  w.screen.boxes[0] = "Zorba";
  w.rules->Entries.SaveEntry();
}

void NewEntry(Window& w) {
  w.st.Catalog.CurrentEntryNo = w.st.Catalog.CurrentHeader.EntryCount + 1;
  w.st.Catalog.CurrentEntry = EntryRecord{};
  w.screen.boxes = {};
  w.screen.boxes[0] = "Fable";
  w.screen.boxes[1] = "Fox";
  w.rules->Entries.SaveEntry();
}

void QuickViewCell(Window& w) {
  QuickView qv(w.st, nullptr, nullptr);
  qv.ColumnLines = {0};
  qv.ColumnLengths = {20};
  qv.AddEntryRow(3, w.Read(3));
  qv.Capture(0, 0, "Ulysses");
}

void ReplaceInTitles(Window& w) {
  w.nb.frmSearchReplace = [&w] {
    w.st.Search.Text = "a";
    w.st.Search.ReplaceText = "o";
    w.st.Search.ReplaceLine = 0;
    w.st.Search.ReplaceAllLines = 0;
    w.st.Search.ReplaceFrom = 1;
    return true;
  };
  w.rules->Utilities.Replace();
}

const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {"save of an edit", EditTitle},
      {"a new entry", NewEntry},
      {"delete", [](Window& w) { w.Show(2), w.rules->Entries.DeleteEntry(); }},
      {"undelete", [](Window& w) { w.Show(6), w.rules->Entries.UndeleteEntry(); }},
      {"quick view cell edit", QuickViewCell},
      {"search and replace", ReplaceInTitles},
      {"eliminate deleted", [](Window& w) { w.rules->Utilities.EliminateDeleted(); }, true},
      {"the sort itself (by author)", [](Window& w) { w.Sort({1}); }},
  };
  return commands;
}

class OtherProgramSorts : public testsupport::UiTest {
protected:
  testsupport::TempDir scratch{"othersort"};

  // BOOKS, unsorted: Title (line 0) and Author (line 1) keyed; six
  // entries, the sixth deleted.
  void Make(const std::string& dir) {
    ui.answerDefaults = true;
    CatalogState st;
    st.Paths.CatalogDir = dir;
    LineDefTable defs;
    CatalogHeader h;
    NewCatalogDefaults(st, "BOOKS", defs, h);
    h.LineLengths[0] = 20;
    h.LineLengths[1] = 20;
    defs[0] = LineDef{Pad("TITLE", 14), kLineKeyed};
    defs[1] = LineDef{Pad("AUTHOR", 14), kLineKeyed};
    h.RecordLength = int16_t(RecordLengthFor(h));
    ASSERT_EQ(CreateCatalog(st, JoinPath(dir, "BOOKS"), defs, h), 0);
    const int16_t f = OpenCatalog(st, dir, "BOOKS");
    ASSERT_GT(f, 0);
    st.Catalog.CatalogName = "BOOKS";
    st.Catalog.CatalogFileNo = f;
    const char* rows[][2] = {{"Emma", "Austen"}, {"Dune", "Herbert"},     {"Anna", "Tolstoy"},
                             {"Carrie", "King"}, {"Beloved", "Morrison"}, {"Gone", "Nobody"}};
    for (int i = 0; i < 6; ++i) {
      EntryRecord r;
      r.Status = i == 5 ? kStatusDeleted : kStatusActive;
      r.Lines[0] = rows[i][0];
      r.Lines[1] = rows[i][1];
      ASSERT_EQ(WriteEntry(TestChange(st, f), st, r, st.Catalog.CurrentHeader, float(i + 1), f), 0);
    }
    st.Catalog.CurrentHeader.EntryCount = 6;
    ASSERT_EQ(WriteCatalogHeader(TestChange(st, f), st, f, st.Catalog.CurrentHeader), 0);
    ASSERT_TRUE(BuildLineIndex(TestChange(st, f), st, 0, st.Catalog.CurrentHeader, f, "BOOKS"));
    ASSERT_TRUE(BuildLineIndex(TestChange(st, f), st, 1, st.Catalog.CurrentHeader, f, "BOOKS"));
    st.Files->CloseAll();
  }
};

int QivdumpSort(const std::string& dir, const std::string& lines) {
  const std::string command = std::string(QIVDUMP) + " sort '" + dir + "' BOOKS " + lines + " >/dev/null 2>&1";
  return std::system(command.c_str());
}

// Window w did not see the other program's sort (by title, or by author
// whose index then holds the sort keys): each command keeps every index
// whole, and the window takes the sort over.
TEST_F(OtherProgramSorts, EveryCommandThatWritesKeysMakesThemFromTheSortOnDisk) {
  enum class Other { Qivdump, QivdumpByAuthor, LaterWindow, EarlierWindow };
  const std::pair<Other, const char*> others[] = {{Other::Qivdump, "qivdump sort by title"},
                                                  {Other::QivdumpByAuthor, "qivdump sort by author"},
                                                  {Other::LaterWindow, "a window opened after"},
                                                  {Other::EarlierWindow, "a window opened before"}};
  int round = 0;
  for (const auto& [other, otherName] : others) {
    for (const Command& c : Commands()) {
      const std::string dir = scratch.path() + "/r" + std::to_string(round++);
      std::filesystem::create_directories(dir);
      Make(dir);
      const std::string where = std::string(c.name) + " after " + otherName;
      std::unique_ptr<Window> earlier = other == Other::EarlierWindow ? std::make_unique<Window>(dir) : nullptr;
      Window w(dir);
      ASSERT_EQ(w.st.Catalog.CurrentSettings.SortFlag, 0.0f) << where;
      if (other == Other::Qivdump || other == Other::QivdumpByAuthor) {
        ASSERT_EQ(QivdumpSort(dir, other == Other::Qivdump ? "0 1" : "1 0"), 0) << where;
      } else if (other == Other::LaterWindow) {
        Window(dir).Sort({0, 1});
      } else {
        earlier->Sort({0, 1});
      }
      if (c.byNumber) ui.PushAnswer(plat::MsgResult::Yes);
      c.run(w);
      ExpectKeysAgree(dir, where, c.byNumber);
      // The window holds the catalog's sort state as its change found it.
      const bool sortedNow = StoredCatalogSettings(*w.st.Files, JoinPath(dir, "BOOKS")).SortFlag == 1.0f;
      EXPECT_EQ(w.st.Catalog.CurrentSettings.SortFlag == 1.0f, sortedNow) << where;
      if (!c.byNumber) {
        EXPECT_EQ(w.panel.shown, sortedNow ? "SORTED" : "UNSORTED") << where;
      }
    }
  }
}

}  // namespace

namespace {

// Another program made Author plain (its index went) while the window had
// the catalog open: the window's saves follow the line definitions on disk
// and write no Author key.
TEST_F(OtherProgramSorts, ALineAnotherProgramMadePlainGetsNoKeyFromTheWindow) {
  for (size_t k : {0, 1}) {  // the save of an edit, a new entry
    const Command& c = Commands()[k];
    const std::string dir = scratch.path() + "/plain" + std::to_string(k);
    std::filesystem::create_directories(dir);
    Make(dir);
    Window w(dir);
    const std::string command = std::string(QIVDUMP) + " type '" + dir + "' BOOKS 1 2 >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ASSERT_FALSE(testsupport::Exists(JoinPath(dir, IndexFileName(1, "BOOKS"))));
    c.run(w);
    EXPECT_FALSE(testsupport::Exists(JoinPath(dir, IndexFileName(1, "BOOKS")))) << c.name;
    EXPECT_EQ(w.st.Catalog.LineDefs[1].LineType, kLinePlain) << c.name;
    ExpectKeysAgree(dir, c.name);
  }
}

}  // namespace
