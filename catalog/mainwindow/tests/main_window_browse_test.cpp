// Browse modes 2 to 7, RunSearch, the speed searches, Print Report and the
// sort, on a small catalog on disk with a scripted window and neighbours.
#include "mainwindow/MainWindowRules.h"

#include "forms/Prompts.h"
#include "storage/CatalogFiles.h"
#include "storage/FileProc.h"
#include "storage/LineIndexes.h"
#include "platform/FileIoTesting.h"
#include "testsupport/Files.h"
#include "testsupport/Mounts.h"
#include "testsupport/TempDir.h"
#include "testsupport/Ui.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <sys/stat.h>
#include <map>

using namespace qiv;

namespace {

class FakeScreen : public HeadlessScreen {
public:
  std::optional<std::string> text;  // the text prompt's answer
  std::string askedCaption;
  int askedLength = 0;
  std::optional<std::string> AskText(const std::string& caption, const std::string&, int maxLength) override {
    askedCaption = caption;
    askedLength = maxLength;
    return text;
  }
};

// Records what a search sends to the printer or a file.
class RecordingOutput : public SearchOutput {
public:
  std::vector<float> hits;
  float finished = -1;
  bool aborted = false;
  int abortAfter = -1;  // -1 never
  bool ready = true;     // what Prepare answers (false: cancelled or not opened)
  bool Prepare() override { return ready; }
  int16_t Output(float n, const EntryRecord&) override {
    hits.push_back(n);
    return int(hits.size()) == abortAfter ? -1 : 0;
  }
  void Finish(float count) override { finished = count; }
  void Abort() override { aborted = true; }
};

class FakeNeighbours : public NeighbourServices {
public:
  // The setup and search forms: true when accepted.
  std::function<bool()> sortSetup, search;
  int printTag = 0;
  RecordingOutput output;
  int quickViews = 0;
  FakeNeighbours() {
    frmSortSetup = [this] { return sortSetup(); };
    frmSearch = [this] { return search(); };
    frmPrintReport = [this] { return printTag; };
    frmQView = [this] { ++quickViews; };
    SearchOutputFor = [this](int16_t) { return &output; };
  }
};

std::string Pad(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

class Browse : public testsupport::UiTest {
protected:
  testsupport::TempDir dir{"browse"};
  CatalogState st;
  FakeScreen screen;
  FakeNeighbours nb;
  std::unique_ptr<MainWindowRules> w;
  std::string folder;  // where Make puts the catalog ("": dir)

  // Lines: 0 TITLE keyed (30), 1 NOTE (10), 20 FILES (64). Entries as
  // {title, note, files, deleted}.
  struct E {
    const char* title;
    const char* note;
    const char* files;
    bool deleted;
  };
  void Make(const std::vector<E>& entries) {
    ui.answerDefaults = true;
    st.Paths.CatalogDir = folder.empty() ? dir.path() : folder;
    st.Paths.ProgramDir = dir.path();
    st.Paths.IniPath = dir / "QIV.INI";
    LineDefTable defs;
    CatalogHeader h;
    NewCatalogDefaults(st, "BOOKS", defs, h);
    h.LineLengths[0] = 30;
    h.LineLengths[1] = 10;
    h.LineLengths[20] = 64;
    defs[0] = LineDef{Pad("TITLE", 14), kLineKeyed};
    defs[1] = LineDef{Pad("NOTE", 14), kLinePlain};
    defs[20] = LineDef{Pad("FILES", 14), kLinePlain};
    h.RecordLength = int16_t(RecordLengthFor(h));
    CreateCatalog(st, JoinPath(st.Paths.CatalogDir, "BOOKS"), defs, h);
    const int16_t f = OpenCatalog(st, st.Paths.CatalogDir, "BOOKS");
    ASSERT_GT(f, 0);
    st.Catalog.CatalogName = "BOOKS";
    st.Catalog.CatalogFileNo = f;
    ReadCatalogSettings(st, JoinPath(st.Paths.CatalogDir, "BOOKS"), st.Catalog.CurrentSettings);
    float n = 0;
    for (const E& e : entries) {
      EntryRecord r;
      r.Status = e.deleted ? kStatusDeleted : kStatusActive;
      r.Lines[0] = Pad(e.title, 30);
      r.Lines[1] = Pad(e.note, 10);
      r.Lines[20] = Pad(e.files, 64);
      n += 1;
      ASSERT_EQ(WriteEntry(st, r, st.Catalog.CurrentHeader, n, f), 0);
    }
    st.Catalog.CurrentHeader.EntryCount = n;
    WriteCatalogHeader(st, f, st.Catalog.CurrentHeader);
    BuildLineIndex(st, 0, st.Catalog.CurrentHeader, f, "BOOKS");
    w = std::make_unique<MainWindowRules>(st, screen, nb);
  }
  void TearDown() override {
    if (st.Indexes.AlphaIndexHandle >= 0) IdxClose(st.Indexes.AlphaIndexHandle);
    st.Files->CloseAll();
  }
  EntryRecord Read(float n) {
    EntryRecord r;
    ReadEntry(st, r, st.Catalog.CurrentHeader, n, st.Catalog.CatalogFileNo);
    return r;
  }
  void SortSetupLevels(int16_t levels) {
    nb.sortSetup = [this, levels] {
      st.Catalog.CurrentSettings.SortLevelCount = levels;
      st.Catalog.CurrentSettings.SortNames[0] = "TITLE";
      st.Catalog.SortLines[0] = 0;
      if (levels == 0) st.Catalog.CurrentSettings.SortFlag = 0;
      return true;
    };
  }
  // Shows entry n in mode m.
  void At(float n, int16_t m) {
    st.Catalog.CurrentEntryNo = n;
    st.Catalog.CurrentEntry = Read(n);
    w->BrowseMode = m;
  }
};


}  // namespace

// Six entries, the fourth deleted: the chain in title order, with self links
// at both ends; numbers, status and texts unchanged; the deleted entry's
// links untouched.
static const std::vector<std::tuple<const char*, const char*, const char*, bool>> kSix = {
    {"Emma", "", "", false}, {"Dune", "", "", false}, {"Beloved", "", "", false},
    {"Carrie", "", "", true}, {"Anna", "", "", false}, {"Faust", "", "", false}};

TEST_F(Browse, SortLinksTheActiveEntriesInOrder) {
  std::vector<E> es;
  for (auto& [t, n, f, d] : kSix) es.push_back({t, n, f, d});
  Make(es);
  SortSetupLevels(1);
  w->Sort();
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
  ReadCatalogSettings(st, JoinPath(st.Paths.CatalogDir, "BOOKS"), s);
  EXPECT_EQ(s.SortFlag, 1.0f);

  // Mode 2 follows the chain: Beloved(3) -> Dune(2) -> Emma(1) -> Faust(6), then the end.
  At(3, 2);
  for (float expected : {2.f, 1.f, 6.f}) {
    w->Next();
    EXPECT_EQ(st.Catalog.CurrentEntryNo, expected);
  }
  ui.ClearTranscript();
  w->Next();
  EXPECT_EQ(st.Catalog.CurrentEntryNo, 6);
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"No Match Found"});
  EXPECT_EQ(ui.BeepCount(), 1);
  // At the chain's start Previous ends without a beep.
  At(5, 2);
  ui.ClearTranscript();
  w->Previous();
  EXPECT_EQ(st.Catalog.CurrentEntryNo, 5);
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"No Match Found"});
  EXPECT_EQ(ui.BeepCount(), 0);
  EXPECT_EQ(w->BrowseMode, 2);

  // A sequential search to the main window starts at the chain's first hit.
  st.Search.Kind = 1;
  st.Search.Criteria[0] = {0, "e"};
  st.Search.CriteriaCount = 1;
  w->RunSearch();
  EXPECT_EQ(st.Catalog.CurrentEntryNo, 3);  // Beloved: the first in sorted order holding "e"
  EXPECT_EQ(w->BrowseMode, 2);
  EXPECT_TRUE(screen.enabled);
  EXPECT_FALSE(ui.IsBusy());

  // Setup cancelled: the panel follows SortFlag.
  nb.sortSetup = [] { return false; };
  w->Sort();
  EXPECT_EQ(screen.panels["Sorted"], "SORTED");
  // No levels left: unsorted.
  SortSetupLevels(0);
  w->Sort();
  EXPECT_EQ(st.Catalog.CurrentSettings.SortFlag, 0.0f);
  EXPECT_EQ(screen.panels["Sorted"], "UNSORTED");
}

TEST_F(Browse, SortEdgeCases) {
  Make({{"Solo", "", "", false}, {"Gone", "", "", true}});
  SortSetupLevels(1);
  w->Sort();
  EXPECT_EQ(Read(1).NextEntry, 1);
  EXPECT_EQ(Read(1).PrevEntry, 1);
  EXPECT_EQ(st.Catalog.CurrentSettings.SortFlag, 1.0f);

  // Stopped at the first step.
  st.Progress.SetYield([this] { st.Progress.CancelPressed(); });
  st.Progress.state.ProgressCancel = 0;
  ui.ClearTranscript();
  w->Sort();
  EXPECT_EQ(st.Catalog.CurrentSettings.SortFlag, 0.0f);
  EXPECT_EQ(screen.panels["Sorted"], "UNSORTED");
  EXPECT_TRUE(screen.enabled);
}

TEST_F(Browse, SortWithoutActiveEntriesAndReadOnly) {
  Make({{"Gone", "", "", true}});
  SortSetupLevels(1);
  w->Sort();
  EXPECT_EQ(st.Catalog.CurrentSettings.SortFlag, 0.0f);
  EXPECT_EQ(screen.panels["Sorted"], "UNSORTED");
  st.Catalog.CatalogReadOnly = -1;
  bool asked = false;
  nb.sortSetup = [&] {
    asked = true;
    return true;
  };
  ui.ClearTranscript();
  w->Sort();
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
  w->Sort();
  ASSERT_EQ(ui.Transcript().size(), 1u);
  EXPECT_EQ(ui.Transcript()[0].title, "ERROR OPENING INDEX FILE");
  EXPECT_EQ(ui.Transcript()[0].text, folder + "/sortidx.wdx\nDisk full");
  EXPECT_EQ(st.Catalog.CurrentSettings.SortFlag, 0.0f);
  EXPECT_EQ(screen.panels["Sorted"], "UNSORTED");
  EXPECT_EQ(testsupport::ReadFile(folder + "/BOOKS.DAT"), dat);
  EXPECT_FALSE(testsupport::Exists(folder + "/sortidx.wdx"));
  CatalogSettings s;
  ReadCatalogSettings(st, JoinPath(folder, "BOOKS"), s);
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
    w->Sort();
    if (n == 0) {
      writes = plat::io::fault::CallCount(plat::io::fault::Op::Write);
      ASSERT_EQ(st.Catalog.CurrentSettings.SortFlag, 1.0f);
      continue;
    }
    for (const auto& box : ui.Transcript()) {
      if (box.title != "ERROR OPENING INDEX FILE") continue;
      EXPECT_NE(box.text.find(sub + "/"), std::string::npos) << n << ": " << box.text;
      EXPECT_TRUE(box.text.size() > 10 && box.text.substr(box.text.size() - 10) == "\nDisk full") << n << ": " << box.text;
    }
  }
  EXPECT_GT(writes, 3);
}

TEST_F(Browse, ChainWithACycleOrALinkPastTheCountEnds) {
  Make({{"A", "", "", false}, {"B", "", "", false}, {"C", "", "", false}});
  st.Catalog.CurrentSettings.SortFlag = 1.0f;
  st.Search.Criteria[0] = {1, "never"};
  st.Search.CriteriaCount = 1;
  EntryRecord r = Read(1);
  r.NextEntry = 2;
  WriteEntry(st, r, st.Catalog.CurrentHeader, 1, st.Catalog.CatalogFileNo);
  r = Read(2);
  r.NextEntry = 1;  // a cycle
  WriteEntry(st, r, st.Catalog.CurrentHeader, 2, st.Catalog.CatalogFileNo);
  r = Read(3);
  r.PrevEntry = 99;  // past the count
  WriteEntry(st, r, st.Catalog.CurrentHeader, 3, st.Catalog.CatalogFileNo);
  At(1, 2);
  w->Next();
  At(3, 2);
  w->Previous();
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
  st.Catalog.CaseSensitive = 0;
  st.Search.RangeStart = 2;
  st.Search.RangeEnd = 4;
  for (const auto& c : cases) {
    ui.ClearTranscript();
    At(c.start, c.mode);
    c.next ? w->Next() : w->Previous();
    EXPECT_EQ(st.Catalog.CurrentEntryNo, c.shown) << c.mode << " " << c.next << " " << c.start;
    EXPECT_EQ(ui.Messages(), *c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{})
        << c.mode << " " << c.next << " " << c.start;
    EXPECT_EQ(w->BrowseMode, c.mode);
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
      {true, 1, 5, false}, {true, 2, 5, false},  {true, 5, 5, true},
      {false, 5, 1, false}, {false, 4, 1, false}, {false, 1, 1, true},
  };
  for (const auto& c : cases) {
    ui.ClearTranscript();
    At(c.start, 2);
    c.next ? w->Next() : w->Previous();
    EXPECT_EQ(st.Catalog.CurrentEntryNo, c.shown) << c.next << " from " << c.start;
    EXPECT_EQ(ui.Messages(), c.end ? std::vector<std::string>{"No Match Found"} : std::vector<std::string>{})
        << c.next << " from " << c.start;
  }
}

TEST_F(Browse, AlphabeticalSearchAndItsWalk) {
  Make({{"Dune", "", "", false},
        {"Dubliners", "", "", false},
        {"Emma", "", "", false},
        {"Duino Elegies", "", "", false},
        {"Dracula", "", "", true}});
  // A speed search: the prompt, then an alphabetical run to the main window.
  w->Layout.SpeedSearchLines = {0, -1, -1};
  screen.text = "Du";
  w->SpeedSearch(0);
  EXPECT_EQ(screen.askedCaption, "Search for TITLE         ");
  EXPECT_EQ(screen.askedLength, 30);
  EXPECT_EQ(st.Search.Kind, 0);
  EXPECT_EQ(st.Catalog.CurrentEntryNo, 2);  // Dubliners
  EXPECT_EQ(w->BrowseMode, 3);
  EXPECT_GE(st.Indexes.AlphaIndexHandle, 0);
  w->Next();
  EXPECT_EQ(st.Catalog.CurrentEntryNo, 4);  // Duino
  w->Next();
  EXPECT_EQ(st.Catalog.CurrentEntryNo, 1);  // Dune
  w->Next();
  EXPECT_EQ(st.Catalog.CurrentEntryNo, 1);
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"You are at the end."});

  // No hit: the index closes.
  ui.ClearTranscript();
  screen.text = "Zz";
  w->SpeedSearch(0);
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"No Matches Found"});
  EXPECT_EQ(st.Indexes.AlphaIndexHandle, -1);
  EXPECT_EQ(w->BrowseMode, 1);

  // Cancel in the prompt: nothing happens.
  screen.text.reset();
  ui.ClearTranscript();
  w->SpeedSearch(0);
  EXPECT_TRUE(ui.Transcript().empty());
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
      {{{1, "Em"}}, {{0, "Du"}}, ""},  // a start point on another line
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
    w->StartAlphaSearch(h, first);
    ASSERT_GE(h, 0);
    IdxClose(h);
    EXPECT_EQ(w->AlphaKey, c.key);
  }
}

TEST_F(Browse, RunSearchToAnOutput) {
  Make({{"A", "hit", "", false}, {"B", "", "", false}, {"C", "hit", "", false}, {"D", "hit", "", false}});
  // A stale matching record in the slot after the last entry is never read.
  EntryRecord stale = Read(1);
  WriteEntry(st, stale, st.Catalog.CurrentHeader, 5, st.Catalog.CatalogFileNo);
  st.Search.Kind = 1;
  st.Search.Criteria[0] = {1, "hit"};
  st.Search.CriteriaCount = 1;
  st.Output.ReportDest = 3;
  w->RunSearch();
  EXPECT_EQ(nb.output.hits, (std::vector<float>{1, 3, 4}));
  EXPECT_EQ(nb.output.finished, 3);
  EXPECT_EQ(w->BrowseMode, 1);
  EXPECT_TRUE(screen.enabled);
  EXPECT_FALSE(ui.IsBusy());

  // The abort exit: no totals.
  nb.output = RecordingOutput{};
  nb.output.abortAfter = 2;
  w->RunSearch();
  EXPECT_EQ(nb.output.hits.size(), 2u);
  EXPECT_TRUE(nb.output.aborted);
  EXPECT_EQ(nb.output.finished, -1);
  EXPECT_TRUE(screen.enabled);

  // The output cancelled in its own dialog (title, file name): nothing
  // output, the window back as it was.
  nb.output = RecordingOutput{};
  nb.output.ready = false;
  w->RunSearch();
  EXPECT_TRUE(nb.output.hits.empty());
  EXPECT_EQ(nb.output.finished, -1);
  EXPECT_TRUE(screen.enabled);
  EXPECT_FALSE(ui.IsBusy());

  // Quick view: the first hit handed over.
  st.Output.ReportDest = 2;
  w->RunSearch();
  EXPECT_EQ(nb.quickViews, 1);
  EXPECT_EQ(st.QView.ListPosition, 1);
}

TEST_F(Browse, PrintReportRestoresTheDestination) {
  Make({{"A", "", "", false}});
  st.Output.ReportDest = 2;
  w->PrintReport();
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"No report format has been selected."});
  st.Report.CurrentReportName = "LIST";
  nb.printTag = 3;
  int16_t seen = -1;
  nb.search = [&] {
    seen = st.Output.ReportDest;
    return false;
  };
  w->PrintReport();
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(st.Output.ReportDest, 2);
  int listing = 0;
  w->RunListing = [&](int tag) { listing = tag; };
  nb.printTag = 5;
  st.Program.SecurityCode = -1;  // view-only: no Find Deleted
  w->PrintReport();
  EXPECT_EQ(listing, 0);
  st.Program.SecurityCode = 0;
  w->PrintReport();
  EXPECT_EQ(listing, 5);
}

namespace {
// The progress box as the loops drive it: what it showed, whether it is open.
struct RecordingProgress : ProgressView {
  std::vector<std::string> shown;
  bool open = false;
  void ShowProgress(double, double, const std::string& m, bool) override {
    shown.push_back(m);
    open = true;
  }
  void SetProgressValue(double) override {}
  void CloseProgress() override { open = false; }
};
}  // namespace

TEST_F(Browse, RunSearchFirstHitTable) {
  Make({{"Emma", "hit", "", false},
        {"Dune", "hit", "", false},
        {"Anna", "", "", false},
        {"Zed", "hit", "", true},
        {"Dubliners", "", "", false}});
  SortSetupLevels(1);
  w->Sort();  // chain: Anna 3, Dubliners 5, Dune 2, Emma 1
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
      {"index fails to open", false, 0, 1, 0, {1, "hit"}, 6, 1, false, 0,
       {(dir / IndexFileName(1, "BOOKS")) + "\nIt is not an index file, or it is damaged."}},  // the box names the file
      {"quick view, sorted", true, 1, 0, 2, {1, "hit"}, 2, 1, false, 4, {}},
      {"quick view, alphabetical", false, 0, 0, 2, {0, "Du"}, 5, 1, false, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui.ClearTranscript();
    st.Catalog.CurrentSettings.SortFlag = c.sorted ? 1.0f : 0.0f;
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
    w->RunSearch();
    if (c.dest == 0)
      EXPECT_EQ(st.Catalog.CurrentEntryNo, c.shown);
    else
      EXPECT_EQ(st.QView.ListPosition, c.shown);
    EXPECT_EQ(w->BrowseMode, c.modeAfter);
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
    w->RunSearch();
    EXPECT_EQ(progress.shown.back(), "Searching catalog...");
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"No Matches Found!!!"});
    EXPECT_EQ(st.Catalog.CurrentEntryNo, 301);  // the screen erased
    EXPECT_EQ(w->BrowseMode, 1);
    EXPECT_TRUE(nb.output.hits.empty());
    EXPECT_TRUE(screen.enabled);
    EXPECT_FALSE(ui.IsBusy());
    EXPECT_FALSE(progress.open);
  }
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
  w->Sort();
  EXPECT_EQ(walkYields, 3);
  EXPECT_EQ(st.Catalog.CurrentSettings.SortFlag, 0.0f);
  EXPECT_EQ(screen.panels["Sorted"], "UNSORTED");
  EXPECT_EQ(ui.Messages(),
            std::vector<std::string>{"Sorting stopped. This catalog will be returned to an UNSORTED condition."});
  EXPECT_FALSE(testsupport::Exists(dir / "sortidx.wdx"));
  EXPECT_TRUE(screen.enabled);
  EXPECT_FALSE(ui.IsBusy());
  EXPECT_FALSE(progress.open);
  CatalogSettings s;
  ReadCatalogSettings(st, JoinPath(st.Paths.CatalogDir, "BOOKS"), s);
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
    st.Catalog.CurrentSettings.SortLevelCount = 5;
    st.Catalog.SortLines = {0, 20, 0, 20, 1};
    return true;
  };
  w->Sort();
  EXPECT_EQ(ui.Messages(),
            std::vector<std::string>{"Too many fields been selected. The maximum index length has been exceeded. "});
  EXPECT_EQ(st.Catalog.CurrentSettings.SortFlag, 0.0f);
  EXPECT_EQ(screen.panels["Sorted"], "UNSORTED");
  EXPECT_FALSE(testsupport::Exists(dir / "sortidx.wdx"));
}

TEST_F(Browse, SortFirstLevelMovedToAnotherLine) {
  Make({{"Emma", "b", "", false}, {"Dune", "a", "", false}, {"Anna", "c", "", false}});
  auto sortOn = [this](int16_t line) {
    nb.sortSetup = [this, line] {
      st.Catalog.CurrentSettings.SortLevelCount = 1;
      st.Catalog.CurrentSettings.SortNames[0] = line == 0 ? "TITLE" : "NOTE";
      st.Catalog.SortLines[0] = line;
      return true;
    };
    w->Sort();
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
