// Edit Catalog renaming the line a catalog is sorted by, with the window
// that has the catalog open going on to save, add and delete entries: the
// level follows the line on disk at once, every key the window writes is
// made from it, and the catalog reads back whole at the next start.
#include "SetupTestSupport.h"

#include "mainwindow/MainWindowRules.h"
#include "setup/MaintRules.h"
#include "storage/CatalogFiles.h"
#include "storage/LineIndexes.h"
#include "storage/SaveMarkTesting.h"

#include "qivlib/KeyIndexTesting.h"

#include <algorithm>
#include <functional>
#include <memory>

using namespace qiv;

namespace {

using KeyItems = std::vector<std::pair<std::string, int32_t>>;

std::string NoTrailingBlanks(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

struct EditHost : MaintHost {
  std::function<bool()> setup;
  std::optional<std::string> AskName(const std::string&, const std::string&) override { return std::nullopt; }
  std::optional<std::string> AskNumber(const std::string&, const std::string&, int) override { return std::nullopt; }
  bool SetupCatalog(const std::string&) override { return setup(); }
  std::optional<std::string> ChooseTable() override { return std::nullopt; }
  bool CanImport() const override { return false; }
  void Db3Import(const std::string&, const std::string&, const std::string&) override {}
  void RunBackup(const std::string&) override {}
  MainWindowServices* Main() override { return nullptr; }
};

// The main window on BOOKS (its rules on a state of its own, as a program
// has), opened as the program opens a catalog; its sort setup chooses the
// lines in levels, or keeps the levels stored when levels is empty.
struct Window {
  plat::FileTable files;
  CatalogState st{files};
  HeadlessScreen screen;
  NeighbourServices nb;
  std::unique_ptr<MainWindowRules> rules;
  std::vector<int16_t> levels;

  explicit Window(const std::string& dir) {
    st.Paths.CatalogDir = st.Paths.ProgramDir = dir;
    st.Paths.IniPath = dir + "/QIV.INI";
    st.Catalog.CatalogFileNo = OpenCatalog(st, dir, "BOOKS");
    st.Catalog.CatalogName = "BOOKS";
    ReadCatalogSettings(st, JoinPath(dir, "BOOKS"));
    nb.frmSortSetup = [this] { return ChooseLevels(); };
    rules = std::make_unique<MainWindowRules>(st, screen, nb);
  }
  ~Window() { files.CloseAll(); }
  bool ChooseLevels() {
    if (levels.empty()) return true;
    const size_t n = levels.size();
    st.Catalog.CurrentSettings.Change([&](CatalogSettings& s) {
      for (size_t slot = 0; slot < size_t(kSortSlots); ++slot)
        s.SortNames[slot] = slot < n ? st.Catalog.LineDefs[size_t(levels[n - 1 - slot])].Name : "";
      s.SortLevelCount = int16_t(n);
    });
    for (size_t i = 0; i < n; ++i) st.Catalog.SortLines[i] = levels[i];
    return true;
  }
  EntryRecord Read(float n) {
    EntryRecord e;
    ReadEntry(st, e, st.Catalog.CurrentHeader, n, st.Catalog.CatalogFileNo);
    return e;
  }
  // The entry typed into the boxes and saved (n = count + 1: a new one).
  void Save(float n, const std::string& title, const std::string& author) {
    st.Catalog.CurrentEntryNo = n;
    st.Catalog.CurrentEntry = n <= st.Catalog.CurrentHeader.EntryCount ? Read(n) : EntryRecord{};
    screen.boxes = {};
    for (size_t i = 0; i < size_t(kLineCount); ++i)
      screen.boxes[i] = NoTrailingBlanks(st.Catalog.CurrentEntry.Lines[i]);
    screen.boxes[0] = title;
    screen.boxes[1] = author;
    rules->Entries.SaveEntry();
  }
  void Delete(float n) {
    st.Catalog.CurrentEntryNo = n;
    st.Catalog.CurrentEntry = Read(n);
    rules->Entries.DeleteEntry();
  }
  // File > Exit: what is not stored yet, then the header.
  void Exit() {
    StoreUnstoredSettings(st, "BOOKS", SessionSettingsNotStored("BOOKS"));
    CloseCatalog(st, st.Catalog.CatalogFileNo);
    st.Catalog.CatalogFileNo = 0;
  }
  // The sort chain from the first sorted entry, in order.
  std::vector<int> Walk() {
    std::vector<int> order;
    float n = st.Catalog.CurrentSettings.FirstSorted;
    for (size_t steps = 0; n >= 1 && n <= st.Catalog.CurrentHeader.EntryCount && steps < 100; ++steps) {
      order.push_back(int(n));
      const float next = Read(n).NextEntry;
      if (next == n) break;
      n = next;
    }
    return order;
  }
  std::vector<int> Active() {
    std::vector<int> out;
    for (int n = 1; n <= int(st.Catalog.CurrentHeader.EntryCount); ++n)
      if (Read(float(n)).Status == kStatusActive) out.push_back(n);
    return out;
  }
};

struct SortedRename : setuptest::SetupTest {
  EditHost host;

  // BOOKS: Title and Author keyed, six entries, sorted by Title.
  void MakeSortedBooks() {
    MakeCatalog("BOOKS", {{"Title", 20, kLineKeyed}, {"Author", 16, kLineKeyed}},
                {{"Ulysses", "Joyce"},
                 {"Emma", "Austen"},
                 {"Dune", "Herbert"},
                 {"Dubliners", "Joyce"},
                 {"Persuasion", "Austen"},
                 {"Beloved", "Morrison"}});
    Window w(dir);
    w.levels = {0};
    w.rules->Utilities.Sort();
    ASSERT_EQ(w.st.Catalog.CurrentSettings.SortFlag, 1.0f);
    w.Exit();
  }
  // Catalog Maintenance > Edit Catalog on BOOKS, renaming line 0 to Name,
  // with the window's state open on it.
  void RenameTitle(CatalogState& window) {
    host.setup = [&window] {
      window.Setup.LineDefs[0].Name = "Name          ";
      return true;
    };
    CatMaintRules maint(window, host);
    maint.Load();
    maint.Highlight(0);
    ASSERT_EQ(maint.HighlightedName(), "BOOKS");
    maint.cmdChangeFormat_Click();
    maint.cmdOK_Click();
  }
  // Every keyed line's index holds exactly one key per active entry, the
  // key the settings on disk make (sort keys in the first level's).
  void ExpectKeysAgree(Window& w, const std::string& where) {
    const CurrentCatalog& cat = w.st.Catalog;
    for (int16_t line = 0; line < kLineCount; ++line) {
      if (!IsKeyedLine(cat.LineDefs[size_t(line)].LineType)) continue;
      KeyItems expected;
      for (const int n : w.Active())
        expected.push_back({NoTrailingBlanks(EntryKeyOf(cat, line, w.Read(float(n)).Lines)), n});
      KeyItems held = qivlib::indextest::IndexItems(Path(IndexFileName(line, "BOOKS")));
      for (auto& item : held) item.first = NoTrailingBlanks(item.first);
      std::sort(expected.begin(), expected.end());
      std::sort(held.begin(), held.end());
      EXPECT_EQ(held, expected) << where << ", line " << line;
    }
  }
  static std::string Level(const CatalogSettings& s) {
    return s.SortLevelCount == 1 ? NoTrailingBlanks(s.SortNames[0]) : "levels: " + std::to_string(s.SortLevelCount);
  }
};

// The rename is stored with the new definition, before the window saves
// anything: on disk at once, in the window's settings with nothing left to
// store, the sort line unchanged.
TEST_F(SortedRename, TheLevelFollowsTheRenamedLineOnDiskAtOnce) {
  MakeSortedBooks();
  Window w(dir);
  RenameTitle(w.st);
  EXPECT_EQ(Level(StoredCatalogSettings(files, Path("BOOKS"))), "Name");
  EXPECT_EQ(StoredCatalogSettings(files, Path("BOOKS")).SortFlag, 1.0f);
  EXPECT_EQ(Level(w.st.Catalog.CurrentSettings), "Name");
  EXPECT_EQ(w.st.Catalog.CurrentSettings.Unstored(), 0u);
  EXPECT_EQ(w.st.Catalog.SortLines[0], 0);
}

// The rename, then a save of entry 2, a new entry and a delete, Exit, and
// a new start: one key per active entry in every keyed index, the level
// named Name, the chain walking every entry the sort linked, and a new
// sort by the stored level linking every active entry.
TEST_F(SortedRename, SavesAfterTheRenameKeepEveryIndexWhole) {
  MakeSortedBooks();
  {
    Window w(dir);
    RenameTitle(w.st);
    w.Save(2, "Aaron", "Austen");
    w.Save(7, "Fable", "Fox");
    w.Delete(3);
    ExpectKeysAgree(w, "in the session");
    w.Exit();
  }
  Window again(dir);
  EXPECT_EQ(Level(again.st.Catalog.CurrentSettings), "Name");
  EXPECT_EQ(again.st.Catalog.CurrentSettings.SortFlag, 1.0f);
  EXPECT_EQ(again.st.Catalog.SortLines[0], 0);
  ExpectKeysAgree(again, "after a new start");
  std::vector<int> walked = again.Walk();
  std::sort(walked.begin(), walked.end());
  EXPECT_EQ(walked, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  again.rules->Utilities.Sort();
  walked = again.Walk();
  std::sort(walked.begin(), walked.end());
  EXPECT_EQ(walked, again.Active());
  EXPECT_EQ(Level(StoredCatalogSettings(files, Path("BOOKS"))), "Name");
  ExpectKeysAgree(again, "after a new sort");
}

}  // namespace
