// Catalog maintenance: listing, New, Edit Catalog with its rebuild,
// Rename, Delete, Reserve Space, Select, Backup and the view-only state,
// on real files in a scratch folder.
#include "storage/SaveMarkTesting.h"
#include "SetupTestSupport.h"

#include "forms/Prompts.h"
#include "setup/CatalogOps.h"
#include "setup/MaintRules.h"
#include "setup/CatSetupRules.h"
#include "storage/AuxFiles.h"
#include "storage/CatalogLock.h"
#include "storage/IndexOwners.h"
#include "storage/LineIndexes.h"

#include "platform/FileIoTesting.h"
#include "qivlib/KeyIndex.h"
#include "qivlib/KeyIndexTesting.h"
#include "platform/Ini.h"
#include "testsupport/Mounts.h"
#include "testsupport/ReadOnly.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <sys/wait.h>
#include <unistd.h>
#include <functional>
#include <sys/stat.h>

using namespace qiv;
using setuptest::Exists;
using setuptest::LineSpec;
using setuptest::ReadFile;
using setuptest::SetupTest;
using setuptest::WriteFile;

namespace {

struct FakeMain : MainWindowServices {
  std::vector<std::string> calls;
  std::map<std::string, std::string> panels;
  void SetPanel(const std::string& k, const std::string& t) override { panels[k] = t; }
  std::string Panel(const std::string& k) const override { return panels.count(k) ? panels.at(k) : ""; }
  std::string AttachmentText() const override { return {}; }
  void SetAttachmentText(const std::string&) override {}
  void EnableCatalogCommands() override { calls.push_back("EnableCatalogCommands"); }
  void DisableBrowse() override { calls.push_back("DisableBrowse"); }
  bool SpeedSearchVisible(int) const override { return false; }
  std::string SpeedSearchCaption(int) const override { return {}; }
  void SetMainWindowEnabled(bool on) override { calls.push_back(on ? "Enable" : "Disable"); }
};

struct FakeHost : MaintHost {
  std::deque<std::optional<std::string>> names, numbers;
  std::function<bool(const std::string&)> setup = [](const std::string&) { return false; };
  std::vector<std::string> captions, backups;
  FakeMain main;
  bool canImport = true;
  std::optional<std::string> AskName(const std::string& c, const std::string&) override {
    captions.push_back(c);
    auto a = names.front();
    names.pop_front();
    return a;
  }
  std::optional<std::string> AskNumber(const std::string& c, const std::string&, int) override {
    captions.push_back(c);
    auto a = numbers.front();
    numbers.pop_front();
    return a;
  }
  bool SetupCatalog(const std::string& caption) override {
    captions.push_back(caption);
    return setup(caption);
  }
  // The table the chooser picks; none = Cancel.
  std::optional<std::string> table;
  CatalogState* st = nullptr;
  std::vector<std::string> imports;
  std::function<void(const std::string& name, const std::string& folder)> onImport;
  std::optional<std::string> ChooseTable() override { return table; }
  bool CanImport() const override { return canImport; }
  void Db3Import(const std::string& t, const std::string& name, const std::string& folder) override {
    imports.push_back(t + " " + name + " " + folder);
    if (onImport) onImport(name, folder);
  }
  void RunBackup(const std::string& path) override { backups.push_back(path); }
  MainWindowServices* Main() override { return &main; }
};

const std::vector<LineSpec> kLines = {
    {"Title", 10, kLineKeyed}, {"Artist", 8}, {"Year", 4, kLineTotaled}, {"Label", 10}, {"Note", 6}};
const std::vector<std::vector<std::string>> kEntries = {{"Alpha", "Ann", "1999", "Label one", "n1"},
                                                        {"#deleted", "Beta", "Bob", "2001", "Label two", "n2"},
                                                        {"Gamma", "Cid", "2002", "LabelThree", "n3"}};

struct Maint : SetupTest {
  FakeHost host;
  CatMaintRules r{st, host};
  void Start() {
    host.st = &st;
    r.Load();
  }
  void HighlightName(const std::string& name) {
    for (size_t i = 0; i < r.Items.size(); ++i)
      if (r.Items[i].Name == name) r.Highlight(int(i));
    ASSERT_EQ(r.HighlightedName(), name);
  }
  std::vector<std::string> Listed() const {
    std::vector<std::string> out;
    for (auto& i : r.Items) out.push_back(CatMaintRules::ItemText(i));
    return out;
  }
  // Bytes of entry n's slot.
  std::string Slot(const std::string& dat, int recordLength, int n) {
    return dat.substr(size_t(recordLength) * size_t(n), size_t(recordLength));
  }
};

TEST_F(Maint, ListingShowsValidCatalogsWithTheirCounts) {
  MakeCatalog("MUSIC", kLines, kEntries);
  MakeCatalog("BOOKS", kLines);
  WriteFile(Path("NOSET.DAT"), std::string(54, '\0'));
  for (const char* bad : {"TOOLONGNA.DAT", "lower.DAT", "A-B.DAT", "TMP$$$.DAT", "X.dat"})
    WriteFile(Path(bad), std::string(54, '\0'));
  WriteFile(Path("TMP$$$.SET"), "");
  Start();
  EXPECT_EQ(Listed(), (std::vector<std::string>{"BOOKS   \t 0", "MUSIC   \t 3"}));
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Error loading catalog NOSET"});
  EXPECT_FALSE(Exists(Path("NOSET.SET")));
  EXPECT_EQ(r.Highlighted, 0);
  for (const char* c : {"cmdChangeFormat", "cmdRename", "cmdDelete", "cmdBackup", "cmdReserveSpace", "cmdSelect",
                        "cmdNew", "cmdImportDBase", "cmdOK"})
    EXPECT_TRUE(r.Enabled(c)) << c;
  EXPECT_EQ(host.main.calls, std::vector<std::string>{"Disable"});
}

TEST_F(Maint, OpenCatalogIsHighlightedOnlyInItsOwnFolder) {
  MakeCatalog("AAA", kLines);
  MakeCatalog("MUSIC", kLines, kEntries);
  Open("MUSIC");
  Start();
  EXPECT_EQ(r.HighlightedName(), "MUSIC");
  EXPECT_EQ(r.CurCatalog, "MUSIC");
  const std::string other = dir + "/other";
  ::mkdir(other.c_str(), 0755);
  MakeCatalog(other, "MUSIC", kLines);
  r.FolderChanged(other);
  EXPECT_EQ(r.CurCatalog, "");
}

TEST_F(Maint, EmptyFolderEnablesOnlyNewImportAndExit) {
  Start();
  EXPECT_TRUE(r.Items.empty());
  for (const char* c : {"cmdNew", "cmdImportDBase", "cmdOK"}) EXPECT_TRUE(r.Enabled(c)) << c;
  for (const char* c : {"cmdChangeFormat", "cmdRename", "cmdDelete", "cmdBackup", "cmdReserveSpace", "cmdSelect"})
    EXPECT_FALSE(r.Enabled(c)) << c;
}

TEST_F(Maint, NewRefusesAnExistingNameBeforeWriting) {
  MakeCatalog("MUSIC", kLines, kEntries);
  const std::string dat = ReadFile(Path("MUSIC.DAT")), set = ReadFile(Path("MUSIC.SET"));
  Start();
  host.names = {std::string("music")};
  r.cmdNew_Click();
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Catalog already exists. Please use a different name."});
  EXPECT_EQ(ui.BeepCount(), 1);
  EXPECT_EQ(ReadFile(Path("MUSIC.DAT")), dat);
  EXPECT_EQ(ReadFile(Path("MUSIC.SET")), set);
}

// Every command of the window that makes or names a catalog refuses a name
// whose index files would be another catalog's of the folder (their names
// keep six characters of the catalog's name), naming it and why, before it
// writes anything.
TEST_F(Maint, TheCommandsThatMakeOrNameACatalogRefuseASharedIndexName) {
  MakeCatalog("LIBRARY1", kLines, kEntries);
  MakeCatalog("OTHER", kLines);
  Start();
  host.table = dir + "/people.dbf";
  host.setup = [](const std::string&) { return true; };
  const struct {
    const char* command;
    std::function<void()> run;
    const char* notDone;
  } roads[] = {
      {"New", [&] { r.cmdNew_Click(); }, "No catalog was made."},
      {"Import D&Base", [&] { r.cmdImportDBase_Click(); }, "Import Aborted."},
      {"Rename",
       [&] {
         HighlightName("OTHER");
         r.cmdRename_Click();
       },
       "Rename Aborted."},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.command);
    ui.ClearTranscript();
    host.names = {std::string("library2")};
    road.run();
    ASSERT_EQ(ui.Messages().size(), 1u);
    const std::string said = ui.Messages()[0];
    EXPECT_EQ(said, SharedIndexNamesRefusal(dir, "LIBRARY2") + " " + road.notDone);
    EXPECT_NE(said.find("the catalog LIBRARY1 there keeps its line indexes in the files LIBRAR00.WDX"),
              std::string::npos);
    for (const char* f : {"LIBRARY2.DAT", "LIBRARY2.SET"}) EXPECT_FALSE(Exists(Path(f))) << f;
    EXPECT_TRUE(Exists(Path("OTHER.DAT")));
  }
  EXPECT_TRUE(host.imports.empty());
  EXPECT_EQ(Listed(), (std::vector<std::string>{"LIBRARY1\t 3", "OTHER   \t 0"}));
  // A catalog renamed within its own six characters keeps its index files.
  ui.ClearTranscript();
  HighlightName("LIBRARY1");
  host.names = {std::string("library9")};
  r.cmdRename_Click();
  EXPECT_TRUE(ui.Messages().empty());
  EXPECT_TRUE(Exists(Path("LIBRARY9.DAT")));
}

TEST_F(Maint, NewWritesTheDefinitionAndCopiesAFormat) {
  MakeCatalog("MUSIC", kLines, kEntries, {{4, {0, 2, 1, -1}}});
  Start();
  // Without copying: the setup window gets the defaults.
  host.names = {std::string("fresh")};
  ui.PushAnswer(plat::MsgResult::No);
  host.setup = [&](const std::string&) {
    EXPECT_EQ(st.Setup.LineDefs[0].Name, "Line 1        ");
    EXPECT_EQ(st.Setup.Header.LineLengths[0], 0);
    st.Setup.Header.LineLengths[0] = 10;
    st.Setup.Header.LineLengths[1] = 20;
    st.Setup.Header.RecordLength = 54;
    return true;
  };
  r.cmdNew_Click();
  EXPECT_EQ(host.captions.back(), "Catalog Setup  (FRESH)");
  EXPECT_EQ(ui.Transcript().back().text, "Copy format from highlighted catalog MUSIC?");
  const std::string dat = ReadFile(Path("FRESH.DAT")), set = ReadFile(Path("FRESH.SET"));
  ASSERT_EQ(dat.size(), 54u);
  ASSERT_EQ(set.size(), 1074u);
  EXPECT_EQ(dat.substr(0, 4), std::string(4, '\0'));
  EXPECT_EQ(dat[4], 10);
  EXPECT_EQ(dat[6], 20);
  EXPECT_EQ(uint8_t(dat[46]), 54);
  EXPECT_EQ(set.substr(0, 14), "Line 1        ");
  // The default settings block: page value 60, quick-view width 20.
  CatalogSettings s;
  ReadCatalogSettings(st, Path("FRESH"));
  s = st.Catalog.CurrentSettings;
  EXPECT_EQ(s.PageValue, 60);
  EXPECT_EQ(s.QVColWidth, 20);
  EXPECT_EQ(r.HighlightedName(), "MUSIC");
  ASSERT_EQ(r.Items.size(), 2u);

  // Copying: names, types, widths and formulas of MUSIC, no entries.
  host.names = {std::string("Copy1")};
  ui.PushAnswer(plat::MsgResult::Yes);
  host.setup = [&](const std::string&) {
    EXPECT_EQ(st.Setup.LineDefs[0].Name, "Title         ");
    EXPECT_EQ(st.Setup.Header.LineLengths[3], 10);
    EXPECT_EQ(st.Setup.Header.EntryCount, 0);
    EXPECT_EQ(st.Catalog.Formulas[4].Active, -1);
    return true;
  };
  r.cmdNew_Click();
  const std::string copy = ReadFile(Path("COPY1.SET"));
  EXPECT_EQ(copy.substr(0, 16), ReadFile(Path("MUSIC.SET")).substr(0, 16));
  EXPECT_EQ(copy.substr(size_t(46 + 4) * 16, 3), "A-C");
  EXPECT_EQ(ReadFile(Path("COPY1.DAT")).size(), 54u);

  // Cancel in the setup window writes no entries file.
  host.names = {std::string("GONE")};
  ui.PushAnswer(plat::MsgResult::No);
  host.setup = [](const std::string&) { return false; };
  r.cmdNew_Click();
  EXPECT_FALSE(Exists(Path("GONE.DAT")));
}

struct Edit : Maint {
  void EditWith(const std::function<void()>& change) {
    host.setup = [change](const std::string&) {
      change();
      return true;
    };
    HighlightName("MUSIC");
    r.cmdChangeFormat_Click();
  }
  void Widen(int line, int width) {
    st.Setup.Header.LineLengths[size_t(line)] = int16_t(width);
    st.Setup.Header.RecordLength = int16_t(RecordLengthFor(st.Setup.Header));
  }
};

TEST_F(Edit, RenamesAndOptionsRewriteOnlyTheDefinition) {
  MakeCatalog("MUSIC", kLines, kEntries);
  Start();
  const std::string dat = ReadFile(Path("MUSIC.DAT")), set = ReadFile(Path("MUSIC.SET"));
  EditWith([&] {
    st.Setup.LineDefs[1].Name = "Performer     ";
    st.Setup.LineDefs[2].LineType = kLinePlain;
  });
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{});
  EXPECT_EQ(ReadFile(Path("MUSIC.DAT")), dat);
  const std::string now = ReadFile(Path("MUSIC.SET"));
  EXPECT_EQ(now.substr(16, 14), "Performer     ");
  EXPECT_EQ(now[32 + 14], 2);
  EXPECT_EQ(now.substr(336, 400), set.substr(336, 400));
  EXPECT_FALSE(Exists(Path("TMP$$$.DAT")));
}

TEST_F(Edit, WideningPadsAndNarrowingCutsEveryEntry) {
  MakeCatalog("MUSIC", kLines, kEntries);
  // A distinct settings block, kept byte for byte.
  std::string set = ReadFile(Path("MUSIC.SET"));
  for (size_t i = 336; i < 736; ++i) set[i] = char(i * 7);
  WriteFile(Path("MUSIC.SET"), set);
  WriteFile(Path("TMP$$$.DAT"), "stale");
  WriteFile(Path("TMP$$$.SET"), "stale");
  Start();
  const std::string before = ReadFile(Path("MUSIC.DAT"));
  // 17 + 38 = 55 bytes a record
  ASSERT_EQ(before.size(), size_t(55) * 4);
  EditWith([&] { Widen(3, 12); });
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Field lengths were changed. About to rebuild catalog."});
  const std::string after = ReadFile(Path("MUSIC.DAT"));
  ASSERT_EQ(after.size(), size_t(57) * 4);
  for (int n = 1; n <= 3; ++n) {
    const std::string o = before.substr(size_t(55) * n, 55), w = after.substr(size_t(57) * n, 57);
    // status, lines 0 to 2, line 3 + 2 blanks, line 4, links and memo
    EXPECT_EQ(w.substr(0, 4 + 22), o.substr(0, 4 + 22)) << n;
    EXPECT_EQ(w.substr(26, 12), o.substr(26, 10) + "  ") << n;
    EXPECT_EQ(w.substr(38, 6 + 12), o.substr(36, 6 + 12)) << n;
  }
  EXPECT_EQ(after.substr(0, 4), before.substr(0, 4));
  EXPECT_EQ(after[4 + 6], 12);
  EXPECT_EQ(ReadFile(Path("MUSIC.SET")).substr(336, 400), set.substr(336, 400));
  EXPECT_FALSE(Exists(Path("TMP$$$.DAT")));
  EXPECT_FALSE(Exists(Path("TMP$$$.SET")));

  // Narrowing line 0 from 10 to 3 cuts it.
  EditWith([&] { Widen(0, 3); });
  const std::string cut = ReadFile(Path("MUSIC.DAT"));
  EXPECT_EQ(cut.size(), size_t(54) * 4);
  EXPECT_EQ(cut.substr(54 * 3 + 4, 3), "Gam");
  EXPECT_EQ(cut.substr(54 * 3 + 7, 8), "Cid     ");
}

using FolderFiles = std::map<std::string, std::string>;
using KeyItems = std::vector<std::pair<std::string, int32_t>>;

FolderFiles Logical(const std::string& folder) { return qivlib::indextest::FolderByItems(folder); }

// The files a failed rewrite's box says it kept ("... they are kept as
// FOLDER/TMP$$$.NAME.SET, ..."), each under the name it stands for: with
// them back in place the folder is as before. Empty when it kept none.
FolderFiles KeptAsideRestored(const FolderFiles& now, const std::string& said) {
  const std::string mark = "they are kept as ";
  const size_t at = said.find(mark);
  if (at == std::string::npos) return {};
  FolderFiles restored = now;
  std::string list = said.substr(at + mark.size());
  if (!list.empty() && list.back() == '.') list.pop_back();
  for (size_t from = 0; from < list.size();) {
    const size_t comma = list.find(", ", from);
    const std::string path = list.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    const std::string aside = path.substr(path.rfind('/') + 1);
    const std::string name = aside.substr(std::string("TMP$$$.").size());
    if (restored.count(aside)) restored[name] = restored[aside];
    restored.erase(aside);
    from = comma == std::string::npos ? list.size() : comma + 2;
  }
  return restored;
}

TEST_F(Edit, AFailedWriteLeavesTheOldCatalog) {
  MakeCatalog("MUSIC", kLines, kEntries);
  Start();
  const std::string dat = ReadFile(Path("MUSIC.DAT")), set = ReadFile(Path("MUSIC.SET"));
  namespace fault = plat::io::fault;
  // Every write and flush of a clean rebuild, counted, then failed in turn
  // (once, and from there on as on a full disk).
  int64_t calls = 0;
  {
    fault::ScopedFaults faults;
    fault::FailNthCall(INT64_MAX, EIO, false, fault::Op::Write);
    EditWith([&] { Widen(3, 12); });
    calls = fault::CallCount(fault::Op::Write);
  }
  ASSERT_NE(ReadFile(Path("MUSIC.DAT")), dat);
  ASSERT_GE(calls, 5);  // the new definition and its flush, the header, the entries, their flush
  for (const bool persistent : {false, true}) {
    for (int64_t nth = 1; nth <= calls; ++nth) {
      const std::string what = std::to_string(nth) + (persistent ? " on" : " once");
      WriteFile(Path("MUSIC.DAT"), dat);
      WriteFile(Path("MUSIC.SET"), set);
      Start();
      ui.ClearTranscript();
      {
        fault::ScopedFaults faults;
        fault::FailNthCall(nth, ENOSPC, persistent, fault::Op::Write);
        EditWith([&] { Widen(3, 12); });
      }
      // A rename that fails for good cannot be taken back either: the box
      // names where the old files are kept, and they hold them.
      const std::string said = ui.Messages().empty() ? std::string() : ui.Messages().back();
      const FolderFiles kept = KeptAsideRestored(Logical(dir), said);
      if (!kept.empty()) {
        EXPECT_TRUE(persistent) << what;
        EXPECT_EQ(said.find("It is as it was before."), std::string::npos) << what;
        EXPECT_EQ(kept.at("MUSIC.SET"), set) << what;
        continue;
      }
      EXPECT_EQ(ReadFile(Path("MUSIC.DAT")), dat) << what;
      EXPECT_EQ(ReadFile(Path("MUSIC.SET")), set) << what;
      EXPECT_FALSE(Exists(Path("TMP$$$.DAT"))) << what;
      EXPECT_FALSE(Exists(Path("TMP$$$.SET"))) << what;
      ASSERT_EQ(ui.Messages().size(), 2u) << what;
      EXPECT_NE(ui.Messages()[1].find("could not be rewritten"), std::string::npos) << what;
    }
  }
}

TEST_F(Edit, NewKeysAskOnceAndChangedKeyedWidthsReindex) {
  MakeCatalog("MUSIC", kLines, kEntries);
  // The main window as the index builds reach it: it stays disabled while
  // the maintenance window is up.
  struct : IndexBuildWindow {
    std::vector<bool> calls;
    void SetMainWindowEnabled(bool on) override { calls.push_back(on); }
  } mainWindow;
  st.BuildWindow = &mainWindow;
  Start();
  ui.PushAnswer(plat::MsgResult::Yes);
  EditWith([&] {
    st.Setup.LineDefs[1].LineType = kLineKeyed;
    st.Setup.LineDefs[3].LineType = kLineKeyedTotaled;
  });
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"A new key was added, reindex now?"});
  EXPECT_TRUE(Exists(Path(IndexFileName(1, "MUSIC"))));
  EXPECT_TRUE(Exists(Path(IndexFileName(3, "MUSIC"))));
  EXPECT_TRUE(mainWindow.calls.empty());
  EXPECT_EQ(st.BuildWindow, &mainWindow);
  st.BuildWindow = nullptr;
  // Line 0 is keyed and has an index file: widening it rebuilds it quietly.
  ui.ClearTranscript();
  EditWith([&] { Widen(0, 30); });
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Field lengths were changed. About to rebuild catalog."});
  EXPECT_TRUE(Exists(Path(IndexFileName(0, "MUSIC"))));
  // Unkeying removes the index file; No builds nothing.
  ui.ClearTranscript();
  ui.PushAnswer(plat::MsgResult::No);
  EditWith([&] {
    st.Setup.LineDefs[1].LineType = kLinePlain;
    st.Setup.LineDefs[4].LineType = kLineKeyed;
  });
  EXPECT_FALSE(Exists(Path(IndexFileName(1, "MUSIC"))));
  EXPECT_FALSE(Exists(Path(IndexFileName(4, "MUSIC"))));
}

TEST_F(Edit, AnEmptyCatalogLosesItsIndexFilesAndIsAskedNothing) {
  MakeCatalog("MUSIC", kLines);
  WriteFile(Path(IndexFileName(0, "MUSIC")), "x");
  WriteFile(Path(IndexFileName(5, "MUSIC")), "x");
  Start();
  EditWith([&] { st.Setup.LineDefs[2].LineType = kLineKeyed; });
  EXPECT_TRUE(ui.Transcript().empty());
  EXPECT_FALSE(Exists(Path(IndexFileName(0, "MUSIC"))));
  EXPECT_FALSE(Exists(Path(IndexFileName(5, "MUSIC"))));
  EXPECT_FALSE(Exists(Path(IndexFileName(2, "MUSIC"))));
}

// A sort state this program changed and has not stored follows the rename
// in memory, and is stored as the catalog is left (the stored one follows
// it on disk: maint_sort_levels_test.cpp).
TEST_F(Edit, TheOpenCatalogIsReopenedWithRenamedSortLevels) {
  MakeCatalog("MUSIC", kLines, kEntries, {{4, {0, 2, 0, -1}}});
  Open("MUSIC");
  st.Catalog.CurrentSettings.Change([&](CatalogSettings& v) {
    v.SortFlag = 1.0f;
    v.SortLevelCount = 2;
    v.SortNames[0] = "Artist        ";
    v.SortNames[1] = "Year          ";
  });
  Start();
  EditWith([&] {
    st.Setup.LineDefs[1].Name = "Performer     ";
    st.Catalog.Formulas[4].Active = 0;
  });
  EXPECT_EQ(st.Catalog.CurrentSettings.SortNames[0], "Performer     ");
  EXPECT_EQ(st.Catalog.CurrentSettings.SortNames[1], "Year          ");
  EXPECT_EQ(st.Catalog.CurrentSettings.Unstored(), kSortParts);
  EXPECT_GT(st.Catalog.CatalogFileNo, 0);
  EXPECT_EQ(st.Catalog.LineDefs[1].Name, "Performer     ");
  EXPECT_EQ(st.Catalog.Formulas[4].Active, 0);
}

TEST_F(Edit, FormulasOfTheOpenCatalogComeBack) {
  MakeCatalog("MUSIC", kLines, kEntries, {{4, {0, 2, 0, -1}}});
  MakeCatalog("OTHER", kLines);
  Open("MUSIC");
  Start();
  host.setup = [&](const std::string&) {
    EXPECT_EQ(st.Catalog.Formulas[4].Active, 0);
    return false;
  };
  HighlightName("OTHER");
  r.cmdChangeFormat_Click();
  EXPECT_EQ(st.Catalog.Formulas[4].Active, -1);
  r.cmdOK_Click();
  EXPECT_EQ(st.Catalog.Formulas[4].Active, -1);
  EXPECT_EQ(host.main.calls.back(), "Enable");
}

// The files of a folder, each index as the items it holds (an undone
// commit of the index library may have rewritten bytes).

// Every keyed line's index holds exactly the keys of the active entries,
// and no other line keeps an index file.
void ExpectIndexesAgree(const std::string& folder, const std::string& name, const std::string& where) {
  CatalogState check;
  const int16_t f = OpenCatalog(check, folder, name);
  ASSERT_GT(f, 0) << where;
  ReadCatalogSettings(check, folder + "/" + name);
  for (int16_t line = 0; line < kLineCount; ++line) {
    const std::string path = folder + "/" + IndexFileName(line, name);
    if (!IsKeyedLine(check.Catalog.LineDefs[size_t(line)].LineType)) {
      EXPECT_FALSE(Exists(path)) << where << ", line " << line;
      continue;
    }
    KeyItems expected;
    for (int n = 1; n <= int(check.Catalog.CurrentHeader.EntryCount); ++n) {
      EntryRecord e;
      ASSERT_EQ(ReadEntry(check, e, check.Catalog.CurrentHeader, float(n), f), -1) << where;
      if (e.Status == kStatusDeleted) continue;
      // A sorted catalog's first sort level holds sort keys.
      std::string key = EntryKeyOf(check.Catalog, line, e.Lines);
      while (!key.empty() && key.back() == ' ') key.pop_back();
      expected.push_back({key, n});
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(qivlib::indextest::SortedIndexItems(path), expected) << where << ", line " << line;
  }
  check.Files->CloseAll();
}

// A catalog sorted on Title, then Artist: the Title index holds sort keys
// over both lines' widths. Widening either line rebuilds it with sort keys
// of the new widths; widening a line of no sort level leaves it alone.
TEST_F(Edit, ASortedCatalogsFirstLevelIndexKeepsSortKeysOfTheNewWidths) {
  MakeCatalog("MUSIC", kLines, kEntries);
  {
    CatalogState sorted(*st.Files);
    sorted.Paths.CatalogDir = dir;
    const int16_t f = OpenCatalog(sorted, dir, "MUSIC");
    ASSERT_GT(f, 0);
    ReadCatalogSettings(sorted, dir + "/MUSIC");
    CatalogSettings s = sorted.Catalog.CurrentSettings;
    s.SortFlag = 1;
    s.SortLevelCount = 2;
    s.SortNames[1] = "Title";  // level 0 is stored last
    s.SortNames[0] = "Artist";
    ASSERT_TRUE(WriteCatalogSettings(sorted, "MUSIC", SettingsChange{kAllSettingsParts, s}));
    ReadCatalogSettings(sorted, dir + "/MUSIC");
    s = sorted.Catalog.CurrentSettings;
    ASSERT_EQ(sorted.Catalog.SortLines[0], 0);
    ASSERT_EQ(sorted.Catalog.SortLines[1], 1);
    ASSERT_TRUE(BuildLineIndexAt(::qiv::TestChange(sorted, f), sorted, dir + "/" + IndexFileName(0, "MUSIC"), 0,
                                 sorted.Catalog.CurrentHeader, f, &sorted.Catalog));
    sorted.Files->Close(f);
  }
  ExpectIndexesAgree(dir, "MUSIC", "sorted");
  Start();
  const struct {
    int line, width;
    bool rebuilt;
  } steps[] = {{1, 12, true}, {0, 14, true}, {3, 12, false}};
  for (const auto& step : steps) {
    const std::string where = "line " + std::to_string(step.line) + " to " + std::to_string(step.width);
    const std::string index = ReadFile(Path(IndexFileName(0, "MUSIC")));
    EditWith([&] { Widen(step.line, step.width); });
    EXPECT_EQ(ReadFile(Path(IndexFileName(0, "MUSIC"))) != index, step.rebuilt) << where;
    ExpectIndexesAgree(dir, "MUSIC", where);
  }
}

// Edit Catalog failing at each of its writes and renames, once and for
// good: the definition, the entries and every index file are as they were
// and the user is told, and the indexes always agree with the entries; a
// rename that fails for good and cannot be taken back keeps the old files
// under the names the box gives.
TEST_F(Edit, FailingAtAnyWriteChangesDefinitionEntriesAndIndexesTogetherOrNotAtAll) {
  namespace fault = plat::io::fault;
  struct Shape {
    const char* what;
    std::vector<plat::MsgResult> answers;  // to "Field lengths were changed" and the reindex question
    std::function<void(Edit&)> change;
  };
  const std::vector<Shape> shapes = {
      {"a plain line made keyed",
       {plat::MsgResult::Yes},
       [](Edit& t) { t.st.Setup.LineDefs[1].LineType = kLineKeyed; }},
      {"a keyed line narrowed", {plat::MsgResult::OK}, [](Edit& t) { t.Widen(0, 3); }},
      {"a keyed line made plain", {}, [](Edit& t) { t.st.Setup.LineDefs[0].LineType = kLinePlain; }},
      {"a width change and a new key",
       {plat::MsgResult::OK, plat::MsgResult::Yes},
       [](Edit& t) {
         t.Widen(3, 12);
         t.st.Setup.LineDefs[4].LineType = kLineKeyedTotaled;
       }},
  };
  const auto fresh = [&] {
    for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove(e.path());
    MakeCatalog("MUSIC", kLines, kEntries);
    Start();
    ui.ClearTranscript();
  };
  for (const Shape& shape : shapes) {
    const auto edit = [&] {
      for (const plat::MsgResult a : shape.answers) ui.PushAnswer(a);
      EditWith([&] { shape.change(*this); });
    };
    fresh();
    const FolderFiles before = Logical(dir);
    fault::ClearFaults();
    edit();
    const int64_t writes = fault::CallCount(fault::Op::Write);
    const FolderFiles after = Logical(dir);
    ASSERT_NE(before, after) << shape.what;
    ExpectIndexesAgree(dir, "MUSIC", std::string(shape.what) + " done");
    for (const bool persistent : {false, true}) {
      for (int64_t n = 1; n <= writes; ++n) {
        const std::string where =
            std::string(shape.what) + (persistent ? ", for good" : ", once") + " at write " + std::to_string(n);
        fresh();
        {
          fault::ScopedFaults faults;
          fault::FailNthCall(n, ENOSPC, persistent, fault::Op::Write);
          edit();
        }
        const FolderFiles now = Logical(dir);
        const std::string said = ui.Messages().empty() ? std::string() : ui.Messages().back();
        // A rename that fails for good may leave the old files set aside:
        // the box names each one, and never says it is as before.
        const FolderFiles kept = KeptAsideRestored(now, said);
        if (!kept.empty()) {
          EXPECT_TRUE(persistent) << where;
          EXPECT_EQ(said.find("It is as it was before."), std::string::npos) << where;
          for (const auto& [name, bytes] : kept) {
            if (name.find("SAVING") == std::string::npos && before.count(name)) {
              EXPECT_EQ(bytes, before.at(name)) << where << ": " << name;
            }
          }
          continue;
        }
        EXPECT_TRUE(now == before || now == after) << where << ": " << said;
        if (now == before) {
          ASSERT_FALSE(ui.Messages().empty()) << where;
          EXPECT_NE(said.find("could not be rewritten"), std::string::npos) << where;
        }
        ExpectIndexesAgree(dir, "MUSIC", where);
      }
    }
  }
}

// A rename of the commit that fails puts back the ones before it: here the
// old index of line 0 cannot be set aside (a folder holds its place) after
// the definition and the entries are already renamed.
TEST_F(Edit, ARenameThatFailsPutsBackTheOnesBeforeIt) {
  MakeCatalog("MUSIC", kLines, kEntries);
  Start();
  const FolderFiles before = Logical(dir);
  const std::string blocker = Path("TMP$$$." + IndexFileName(0, "MUSIC"));
  ASSERT_EQ(::mkdir(blocker.c_str(), 0755), 0);
  WriteFile(blocker + "/keep", "x");
  ui.PushAnswer(plat::MsgResult::OK);
  EditWith([&] { Widen(0, 3); });
  std::filesystem::remove_all(blocker);
  EXPECT_EQ(Logical(dir), before);
  ASSERT_EQ(ui.Messages().size(), 2u);
  EXPECT_EQ(ui.Messages()[1].rfind("The catalog MUSIC could not be rewritten (", 0), 0u) << ui.Messages()[1];
  EXPECT_NE(ui.Messages()[1].find("It is as it was before."), std::string::npos);
}

// Whatever has a file's name is set aside and put back, a link that points
// nowhere too: it is not taken for a name that is free.
TEST_F(Edit, ALinkWhereANewIndexGoesIsPutBackWhenTheRewriteFails) {
  MakeCatalog("MUSIC", kLines, kEntries);
  std::filesystem::create_symlink("nowhere", Path(IndexFileName(1, "MUSIC")));
  std::filesystem::copy_file(Path(IndexFileName(0, "MUSIC")), Path(IndexFileName(3, "MUSIC")));
  const std::string blocker = Path("TMP$$$." + IndexFileName(3, "MUSIC"));  // the move after fails
  ASSERT_EQ(::mkdir(blocker.c_str(), 0755), 0);
  WriteFile(blocker + "/keep", "x");
  Start();
  ui.ClearTranscript();
  ui.PushAnswer(plat::MsgResult::Yes);
  ui.PushAnswer(plat::MsgResult::OK);
  EditWith([&] {
    st.Setup.LineDefs[1].LineType = kLineKeyed;
    st.Setup.LineDefs[3].LineType = kLineKeyed;
  });
  std::filesystem::remove_all(blocker);
  ASSERT_EQ(ui.Messages().size(), 2u);
  EXPECT_NE(ui.Messages()[1].find("It is as it was before."), std::string::npos) << ui.Messages()[1];
  ASSERT_TRUE(std::filesystem::is_symlink(Path(IndexFileName(1, "MUSIC"))));
  EXPECT_EQ(std::filesystem::read_symlink(Path(IndexFileName(1, "MUSIC"))), "nowhere");
}

// A line made keyed whose index file is left from before gets its keys
// built (Yes) or loses the file until ReIndex (No), never keeps the old
// keys; a completed edit leaves no work file.
TEST_F(Edit, AStaleIndexOfANewKeyIsRebuiltOrRemoved) {
  for (const plat::MsgResult answer : {plat::MsgResult::Yes, plat::MsgResult::No}) {
    for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove(e.path());
    MakeCatalog("MUSIC", kLines, kEntries);
    std::filesystem::copy_file(Path(IndexFileName(0, "MUSIC")), Path(IndexFileName(1, "MUSIC")));
    Start();
    ui.ClearTranscript();
    ui.PushAnswer(answer);
    EditWith([&] { st.Setup.LineDefs[1].LineType = kLineKeyed; });
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"A new key was added, reindex now?"});
    if (answer == plat::MsgResult::Yes) {
      ExpectIndexesAgree(dir, "MUSIC", "Yes");
    } else {
      EXPECT_FALSE(Exists(Path(IndexFileName(1, "MUSIC"))));
    }
    for (const auto& e : std::filesystem::directory_iterator(dir))
      EXPECT_NE(e.path().filename().string().rfind("TMP$$$", 0), 0u) << e.path();
  }
}

// The message of a rewrite stopped by an index that could not be built
// names the line.
TEST_F(Edit, AnIndexThatCannotBeBuiltIsNamed) {
  MakeCatalog("MUSIC", kLines, kEntries);
  Start();
  const FolderFiles before = Logical(dir);
  // The work index's place is taken by a folder: it cannot be made.
  ASSERT_EQ(::mkdir(Path(IndexFileName(1, "TMP$$$")).c_str(), 0755), 0);
  ui.PushAnswer(plat::MsgResult::Yes);
  EditWith([&] { st.Setup.LineDefs[1].LineType = kLineKeyed; });
  EXPECT_EQ(ui.Messages().back(),
            "The catalog MUSIC could not be rewritten (the index of line 2, Artist, could not be built). It is as it "
            "was before.");
  std::filesystem::remove(Path(IndexFileName(1, "TMP$$$")));
  EXPECT_EQ(Logical(dir), before);
}

// The rewrite holds the catalog's write lock: while a save holds it the
// edit waits, and nothing of the catalog changes before the save is done.
TEST_F(Edit, WaitsForASaveInProgress) {
  MakeCatalog("MUSIC", kLines, kEntries);
  Start();
  const std::string set = ReadFile(Path("MUSIC.SET"));
  auto save = std::make_unique<CatalogWriteLock>(Path("MUSIC.DAT"));
  ASSERT_TRUE(save->Held());
  std::atomic<bool> finished{false};
  std::thread edit([&] {
    EditWith([&] { st.Setup.LineDefs[0].LineType = kLinePlain; });
    finished = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(finished);
  EXPECT_EQ(ReadFile(Path("MUSIC.SET")), set);
  EXPECT_TRUE(Exists(Path(IndexFileName(0, "MUSIC"))));
  save.reset();
  edit.join();
  EXPECT_NE(ReadFile(Path("MUSIC.SET")), set);
  EXPECT_FALSE(Exists(Path(IndexFileName(0, "MUSIC"))));
}

struct RenameDelete : Maint {
  void Make() {
    MakeCatalog("MUSIC", kLines, kEntries);
    WriteFile(Path("MUSIC.MCR"), std::string(2100, ' '));
    WriteFile(Path(IndexFileName(0, "MUSIC")), "idx0");
    WriteFile(Path(IndexFileName(1, "MUSIC")), "not keyed");
    MakeCatalog("OTHER", kLines);
  }
};

TEST_F(RenameDelete, RenameMovesEveryFileOfTheOpenCatalog) {
  Make();
  Open("MUSIC");
  Start();
  HighlightName("MUSIC");
  host.names = {std::string("Disco")};
  r.cmdRename_Click();
  for (const char* f : {"DISCO.DAT", "DISCO.SET", "DISCO.MCR"}) EXPECT_TRUE(Exists(Path(f))) << f;
  EXPECT_EQ(ReadFile(Path(IndexFileName(0, "DISCO"))), "idx0");
  EXPECT_TRUE(Exists(Path(IndexFileName(1, "MUSIC"))));
  EXPECT_FALSE(Exists(Path("MUSIC.DAT")));
  EXPECT_EQ(st.Catalog.CatalogName, "DISCO");
  EXPECT_GT(st.Catalog.CatalogFileNo, 0);
  EXPECT_EQ(r.CurCatalog, "DISCO");
  EXPECT_EQ(r.HighlightedName(), "DISCO");
  EXPECT_EQ(plat::GetPrivateProfileString("Database", "CurrentDB", "", st.Paths.IniPath), dir + "/DISCO");
  // An existing name is refused.
  host.names = {std::string("OTHER")};
  r.cmdRename_Click();
  EXPECT_EQ(ui.Messages().back(), "Catalog already exists. Rename Aborted.");
}

TEST_F(RenameDelete, AFailedRenameIsUndone) {
  Make();
  Start();
  HighlightName("MUSIC");
  // A folder in the way of the index file's new name.
  ::mkdir(Path(IndexFileName(0, "DISCO")).c_str(), 0755);
  host.names = {std::string("DISCO")};
  ui.PushAnswer(plat::MsgResult::OK);
  r.cmdRename_Click();
  for (const char* f : {"MUSIC.DAT", "MUSIC.SET", "MUSIC.MCR"}) EXPECT_TRUE(Exists(Path(f))) << f;
  EXPECT_FALSE(Exists(Path("DISCO.DAT")));
  EXPECT_EQ(ReadFile(Path(IndexFileName(0, "MUSIC"))), "idx0");
  EXPECT_EQ(r.HighlightedName(), "MUSIC");
  EXPECT_FALSE(ui.Messages().empty());
}

TEST_F(RenameDelete, DeleteRemovesTheFilesAndClosesTheOpenCatalog) {
  Make();
  Open("MUSIC");
  Start();
  HighlightName("MUSIC");
  ui.PushAnswer(plat::MsgResult::Yes);
  r.cmdDelete_Click();
  EXPECT_EQ(ui.Transcript()[0].text, "Really want to delete catalog MUSIC?");
  for (const char* f : {"MUSIC.DAT", "MUSIC.SET", "MUSIC.MCR"}) EXPECT_FALSE(Exists(Path(f))) << f;
  EXPECT_FALSE(Exists(Path(IndexFileName(0, "MUSIC"))));
  EXPECT_TRUE(Exists(Path(IndexFileName(1, "MUSIC"))));
  EXPECT_EQ(st.Catalog.CatalogName, "");
  EXPECT_EQ(st.Catalog.LineDefs[0].Name, "Line 1        ");
  EXPECT_EQ(host.main.calls.back(), "DisableBrowse");
  EXPECT_EQ(plat::GetPrivateProfileString("Database", "CurrentDB", "x", st.Paths.IniPath), "");
  EXPECT_EQ(r.HighlightedName(), "OTHER");
  // Another catalog: the open one stays; the last one disables the buttons.
  ui.PushAnswer(plat::MsgResult::Yes);
  r.cmdDelete_Click();
  EXPECT_FALSE(Exists(Path("OTHER.DAT")));
  EXPECT_FALSE(r.Enabled("cmdSelect"));
}

TEST_F(Maint, ReserveSpaceWritesEmptySlotsAndKeepsTheCount) {
  MakeCatalog("MUSIC", {{"A", 20}, {"B", 10}}, {{"one", "two"}});
  Start();
  host.numbers = {std::string("100")};
  ui.PushAnswer(plat::MsgResult::Yes);
  const std::string before = ReadFile(Path("MUSIC.DAT"));
  r.cmdReserveSpace_Click();
  EXPECT_EQ(ui.Transcript()[0].text, "5.3 K will be used. Proceed?");
  const std::string after = ReadFile(Path("MUSIC.DAT"));
  ASSERT_EQ(after.size(), size_t(54) * 102);
  EXPECT_EQ(after.substr(0, before.size()), before);
  const std::string slot = after.substr(54 * 101, 54);
  EXPECT_EQ(slot, std::string(4, '\0') + std::string(30, ' ') + std::string(20, '\0'));
  EXPECT_EQ(ReserveFigure(54, 100), "5.3");
  EXPECT_EQ(ReserveFigure(54, 1), ".1");
  // No: nothing written.
  host.numbers = {std::string("5")};
  ui.PushAnswer(plat::MsgResult::No);
  r.cmdReserveSpace_Click();
  EXPECT_EQ(ReadFile(Path("MUSIC.DAT")), after);
}

// Each command that writes at positions of its own computes them under the
// catalog's lock, after its last question: another program that adds
// entries while the question is up, or while the command waits for the
// lock after reading the catalog, keeps them, with their keys and count.
TEST_F(Maint, EntriesAnotherProgramAddsMeanwhileStay) {
  const std::vector<std::vector<std::string>> late = {{"Late 1"}, {"Late 2"}, {"Late 3"}, {"Late 4"}, {"Late 5"}};
  enum When { DuringTheQuestion, BetweenReadAndWrite };
  struct Row {
    const char* command;
    When when;
    std::function<void(Maint&)> run;
  };
  const auto reserve = [](Maint& t) {
    t.host.numbers = {std::string("10")};
    t.ui.PushAnswer(plat::MsgResult::Yes);
    t.r.cmdReserveSpace_Click();
  };
  // Edit Catalog widens the Author line: every entry is rewritten.
  const auto edit = [&late](Maint& t, When when) {
    t.host.setup = [&t, &late, when](const std::string&) {
      if (when == DuringTheQuestion) t.AnotherProgramAppends("SHELF", late);
      t.st.Setup.Header.LineLengths[1] = 9;
      t.st.Setup.Header.RecordLength = int16_t(RecordLengthFor(t.st.Setup.Header));
      return true;
    };
    t.r.cmdChangeFormat_Click();
  };
  const std::vector<Row> rows = {
      {"Reserve Space", DuringTheQuestion, reserve},
      {"Reserve Space", BetweenReadAndWrite, reserve},
      {"Edit Catalog", DuringTheQuestion, [&](Maint& t) { edit(t, DuringTheQuestion); }},
      {"Edit Catalog", BetweenReadAndWrite, [&](Maint& t) { edit(t, BetweenReadAndWrite); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.command) + (row.when == DuringTheQuestion ? ", during" : ", between"));
    std::filesystem::remove(Path("SHELF.DAT"));
    MakeCatalog("SHELF", {{"Title", 10, kLineKeyed}, {"Author", 8}}, {{"One"}, {"Two"}, {"Three"}});
    Start();
    HighlightName("SHELF");
    bool appended = false;
    if (row.when == DuringTheQuestion && std::string(row.command) == "Edit Catalog") {
      row.run(*this);  // the designer is the question
      appended = true;
    } else if (row.when == DuringTheQuestion) {
      ui.onMessageBox = [&](const std::string&) {
        if (!std::exchange(appended, true)) AnotherProgramAppends("SHELF", late);
      };
      row.run(*this);
      ui.onMessageBox = nullptr;
    } else {
      appended = AppendWhileCommandWaits(dir, "SHELF", late, [&] { row.run(*this); });
    }
    ASSERT_TRUE(appended);
    EXPECT_EQ(WholeAndCount("SHELF"), std::make_pair(true, 8.0f));
    plat::FileTable own;
    CatalogState check{own};
    check.Catalog.CatalogFileNo = OpenCatalog(check, dir, "SHELF");
    ASSERT_GT(check.Catalog.CatalogFileNo, 0);
    EntryRecord e;
    for (int n = 4; n <= 8; ++n) {
      ASSERT_EQ(ReadEntry(check, e, check.Catalog.CurrentHeader, float(n), check.Catalog.CatalogFileNo), -1);
      EXPECT_EQ(e.Status, kStatusActive) << n;
      EXPECT_EQ(e.Lines[0], "Late " + std::to_string(n - 3) + "    ") << n;
    }
    own.CloseAll();
  }
}

struct Select : Maint {
  void Make() {
    MakeCatalog("MUSIC", kLines, kEntries);
    MakeCatalog("OTHER", {{"Only", 5}}, {{"x"}});
  }
};

TEST_F(Select, OpensTheCatalogAndRemembersIt) {
  Make();
  WriteFile(Path("OTHER.MCR"), "M1" + std::string(66, ' ') + std::string("\x02\x00", 2));
  Start();
  HighlightName("OTHER");
  r.cmdSelect_Click();
  EXPECT_EQ(st.Catalog.CatalogName, "OTHER");
  EXPECT_GT(st.Catalog.CatalogFileNo, 0);
  EXPECT_EQ(st.QView.NewCatalog, -1);
  EXPECT_EQ(st.Macro.Macros[0].substr(0, 2), "M1");
  EXPECT_EQ(host.main.calls, (std::vector<std::string>{"Disable", "EnableCatalogCommands"}));
  EXPECT_EQ(host.main.panels["Sorted"], "UNSORTED");
  EXPECT_EQ(plat::GetPrivateProfileString("Database", "CurrentDB", "", st.Paths.IniPath), dir + "/OTHER");
  // Macros stay when the catalog has no macro file.
  HighlightName("MUSIC");
  r.cmdSelect_Click();
  EXPECT_EQ(st.Catalog.CatalogName, "MUSIC");
  EXPECT_EQ(st.Macro.Macros[0].substr(0, 2), "M1");
  EXPECT_EQ(r.CurCatalog, "MUSIC");
}

TEST_F(Select, FailuresReopenThePreviousCatalog) {
  Make();
  MakeCatalog("SECRET", kLines);
  std::string set = ReadFile(Path("SECRET.SET"));
  // The encryption flag counts with its label.
  set.replace(656, 14, "ENCRYPTION    ");
  set[670] = 1;
  WriteFile(Path("SECRET.SET"), set);
  WriteFile(Path("BROKEN.DAT"), std::string(54, '\0'));
  WriteFile(Path("BROKEN.SET"), "");
  Open("MUSIC");
  Start();
  HighlightName("SECRET");
  r.cmdSelect_Click();
  EXPECT_EQ(st.Catalog.CatalogName, "MUSIC");
  EXPECT_GT(st.Catalog.CatalogFileNo, 0);
  EXPECT_EQ(st.Catalog.LineDefs[0].Name, "Title         ");
  HighlightName("BROKEN");
  r.cmdSelect_Click();
  EXPECT_EQ(st.Catalog.CatalogName, "MUSIC");
  EXPECT_GT(st.Catalog.CatalogFileNo, 0);
  EXPECT_EQ(ui.Messages(),
            (std::vector<std::string>{"This catalog is encrypted. Please use the Lexmoor to view it.",
                                      "The default catalog is invalid or missing. No catalog selected."}));
}

TEST_F(Select, AMissingReportIsClearedAfterTheWarning) {
  Make();
  Open("MUSIC");
  st.Catalog.CurrentSettings.ChangeReport("NOSUCH");
  ASSERT_TRUE(WriteCatalogSettings(st, "OTHER", SessionChange(st, kAllSettingsParts)));
  st.Catalog.CurrentSettings.ChangeReport("");
  Start();
  HighlightName("OTHER");
  r.cmdSelect_Click();
  EXPECT_EQ(st.Catalog.CatalogName, "OTHER");
  EXPECT_EQ(st.Catalog.CurrentSettings.CurrentReportName, "");
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].rfind("Report NOSUCH", 0), 0u);
  EXPECT_EQ(ui.BeepCount(), 1);
}

// The settings of the catalog left behind whose store failed in the session
// are written as the switch starts (nothing else is). When they cannot be,
// the user is told once, with the file and the reason, the old settings
// file stays as it was, and the switch goes on; a catalog that was
// read-only when opened is not written and not told about again.
// Another program sorted MUSIC after this one opened it. The Select of
// OTHER stores what this program changed (the page value) over what the
// file holds then, or nothing when it changed nothing: the other's sort stays.
TEST_F(Select, StoresWhatThisProgramChangedOverTheOthersSort) {
  Make();
  for (const bool changed : {false, true}) {
    SCOPED_TRACE(changed ? "a page value changed" : "nothing changed");
    files.CloseAll();
    MakeCatalog("MUSIC", kLines, kEntries);
    Open("MUSIC");
    Start();
    CatalogState other(files);
    other.Paths.CatalogDir = dir;
    SettingsChange sort{kSortParts, CatalogSettings{}};
    sort.Values.SortFlag = 1.0f;
    sort.Values.FirstSorted = 2;
    sort.Values.LastSorted = 1;
    sort.Values.SortLevelCount = 1;
    sort.Values.SortNames[0] = "Artist";
    ASSERT_TRUE(WriteCatalogSettings(other, "MUSIC", sort));
    const std::string sorted = ReadFile(Path("MUSIC.SET"));
    if (changed) st.Catalog.CurrentSettings.Change([](CatalogSettings& v) { v.PageValue = 77; });
    HighlightName("OTHER");
    r.cmdSelect_Click();
    ASSERT_EQ(st.Catalog.CatalogName, "OTHER");
    const CatalogSettings after = StoredCatalogSettings(files, Path("MUSIC"));
    EXPECT_EQ(after.SortFlag, 1.0f);
    EXPECT_EQ(after.FirstSorted, 2.0f);
    EXPECT_EQ(after.SortLevelCount, 1);
    EXPECT_EQ(after.SortNames[0].substr(0, 7), "Artist ");
    EXPECT_EQ(after.PageValue, changed ? 77 : 60);
    if (!changed) {
      EXPECT_EQ(ReadFile(Path("MUSIC.SET")), sorted);
    }
  }
}

// A QIV.INI of mode 444 is not written by the Select (root included), and
// the user is told the switch holds for the session only.
TEST_F(Select, AReadOnlyQivIniIsNotWrittenAndTheUserIsTold) {
  Make();
  Open("MUSIC");
  Start();
  plat::WritePrivateProfileString("Database", "CurrentDB", dir + "/MUSIC", st.Paths.IniPath);
  const std::string ini = ReadFile(st.Paths.IniPath);
  ASSERT_EQ(::chmod(st.Paths.IniPath.c_str(), 0444), 0);
  ui.ClearTranscript();
  HighlightName("OTHER");
  r.cmdSelect_Click();
  ::chmod(st.Paths.IniPath.c_str(), 0644);
  EXPECT_EQ(st.Catalog.CatalogName, "OTHER");
  EXPECT_EQ(ReadFile(st.Paths.IniPath), ini);
  const std::vector<std::string> said = ui.Messages();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0].rfind("Unable to write " + st.Paths.IniPath + ": the file is read-only. ", 0), 0u) << said[0];
}

TEST_F(Select, SettingsThatCannotBeStoredAreToldOnceAndTheSwitchGoesOn) {
  Make();
  const std::string notStored =
      ". The report, listing and search settings chosen for MUSIC in this session were not stored.";
  struct Case {
    const char* name;
    int64_t failAt;   // the write that fails with ENOSPC (0: none)
    bool persistent;  // and every write after it
    mode_t modeAtOpen, modeAtSwitch;
    std::string said;  // "": nothing; else the reason in the one message
  };
  const Case cases[] = {
      {"stored", 0, false, 0644, 0644, ""},
      {"full disk at the settings write", 1, false, 0644, 0644, "Disk full"},
      {"full disk from the settings write on", 1, true, 0644, 0644, "Disk full"},
      {"made read-only during the session", 0, false, 0644, 0444, "Permission denied"},
      {"read-only when opened", 0, false, 0444, 0444, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    files.CloseAll();
    ::chmod(Path("MUSIC.SET").c_str(), 0644);
    MakeCatalog("MUSIC", kLines, kEntries);
    ::chmod(Path("MUSIC.SET").c_str(), c.modeAtOpen);
    Open("MUSIC");
    Start();
    ::chmod(Path("MUSIC.SET").c_str(), c.modeAtSwitch);
    const std::string before = ReadFile(Path("MUSIC.SET"));
    st.Catalog.CurrentSettings.Change([&](CatalogSettings& v) { v.PageValue = 77; });  // not stored yet
    ui.ClearTranscript();
    HighlightName("OTHER");
    {
      plat::io::fault::ScopedFaults faults;
      if (c.failAt > 0) plat::io::fault::FailNthCall(c.failAt, ENOSPC, c.persistent, plat::io::fault::Op::Write);
      r.cmdSelect_Click();
    }
    EXPECT_EQ(st.Catalog.CatalogName, "OTHER");
    EXPECT_GT(st.Catalog.CatalogFileNo, 0);
    const bool stored = c.failAt == 0 && c.modeAtSwitch == 0644;
    EXPECT_EQ(ReadFile(Path("MUSIC.SET")) != before, stored);
    const std::string want = "Unable to write " + Path("MUSIC.SET") + ": " + c.said + notStored;
    const auto& m = ui.Messages();
    EXPECT_EQ(std::count(m.begin(), m.end(), want), c.said.empty() ? 0 : 1);
    if (!c.persistent) {
      EXPECT_EQ(m.size(), c.said.empty() ? 0u : 1u);
    }
  }
  ::chmod(Path("MUSIC.SET").c_str(), 0644);
  // QIV.INI that cannot be written: the switch holds for the session and
  // the user is told the next start opens the catalog before.
  files.CloseAll();
  Open("MUSIC");
  Start();
  const std::string ini = ReadFile(st.Paths.IniPath);
  ui.ClearTranscript();
  HighlightName("OTHER");
  {
    plat::io::fault::ScopedFaults faults;
    plat::io::fault::FailNthCall(2, ENOSPC, true, plat::io::fault::Op::Write);  // after the settings' write
    r.cmdSelect_Click();
  }
  EXPECT_EQ(st.Catalog.CatalogName, "OTHER");
  EXPECT_EQ(ReadFile(st.Paths.IniPath), ini);
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Unable to write " + st.Paths.IniPath +
                                                    ": Disk full. OTHER is the current catalog until the program "
                                                    "closes; the next start opens the one before."});
}

// Import D&Base: the table first, then a new name of the shown folder; the
// import gets that folder and its catalog joins the list.
TEST_F(Maint, ImportAsksForATableAndANewName) {
  MakeCatalog("MUSIC", kLines, kEntries);
  Start();
  r.cmdImportDBase_Click();  // chooser cancelled: nothing asked
  EXPECT_TRUE(host.captions.empty());
  host.table = dir + "/people.dbf";
  host.names = {std::nullopt, std::string("music"), std::string("people")};
  r.cmdImportDBase_Click();  // name prompt cancelled
  r.cmdImportDBase_Click();  // an existing name
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Catalog already exists. Import Aborted."});
  EXPECT_EQ(ui.BeepCount(), 1);
  EXPECT_TRUE(host.imports.empty());
  host.onImport = [&](const std::string& name, const std::string& folder) { MakeCatalog(folder, name, kLines); };
  r.cmdImportDBase_Click();
  EXPECT_EQ(host.captions, (std::vector<std::string>{"New Catalog", "New Catalog", "New Catalog"}));
  EXPECT_EQ(host.imports, std::vector<std::string>{dir + "/people.dbf PEOPLE " + dir});
  EXPECT_EQ(Listed(), (std::vector<std::string>{"MUSIC   \t 3", "PEOPLE  \t 0"}));
}

TEST_F(Maint, ViewOnlyDisablesAndRefusesTheWritingCommands) {
  MakeCatalog("MUSIC", kLines, kEntries);
  st.Program.SecurityCode = -1;
  Start();
  for (const char* c : {"cmdNew", "cmdChangeFormat", "cmdRename", "cmdDelete", "cmdReserveSpace", "cmdImportDBase"})
    EXPECT_FALSE(r.Enabled(c)) << c;
  for (const char* c : {"cmdBackup", "cmdSelect", "cmdOK"}) EXPECT_TRUE(r.Enabled(c)) << c;
  const std::string dat = ReadFile(Path("MUSIC.DAT"));
  r.cmdNew_Click();
  r.cmdChangeFormat_Click();
  r.cmdRename_Click();
  r.cmdDelete_Click();
  r.cmdReserveSpace_Click();
  r.cmdImportDBase_Click();
  EXPECT_TRUE(ui.Transcript().empty());
  EXPECT_TRUE(host.captions.empty());
  EXPECT_EQ(ReadFile(Path("MUSIC.DAT")), dat);
}

TEST_F(Maint, BackupClosesRunsAndReopens) {
  MakeCatalog("MUSIC", kLines, kEntries);
  Open("MUSIC");
  Start();
  r.cmdBackup_Click();
  EXPECT_EQ(host.backups, std::vector<std::string>{dir + "/MUSIC"});
  EXPECT_GT(st.Catalog.CatalogFileNo, 0);
  EXPECT_EQ(st.Catalog.CatalogName, "MUSIC");
}

TEST_F(Maint, BackupCopiesEveryFileIntoADatedFolder) {
  const std::string odd = dir + "/my \"odd\"; folder";
  ::mkdir(odd.c_str(), 0755);
  MakeCatalog(odd, "MUSIC", kLines, kEntries);
  WriteFile(odd + "/MUSIC.MEM", std::string(1420, 'm'));
  WriteFile(odd + "/" + IndexFileName(0, "MUSIC"), "index");
  WriteFile(odd + "/" + IndexFileName(2, "MUSIC"), "not keyed");
  const std::string work = dir + "/prog";
  ::mkdir(work.c_str(), 0755);
  std::tm tm{};
  tm.tm_year = 126;
  tm.tm_mon = 11;
  tm.tm_mday = 14;
  tm.tm_hour = 10;
  tm.tm_min = 5;
  tm.tm_sec = 9;
  tm.tm_isdst = -1;
  const BackupResult b = BackupCatalog(odd + "/MUSIC", work, std::mktime(&tm));
  ASSERT_TRUE(b.ok) << b.message;
  EXPECT_EQ(b.folder, work + "/backup/MUSIC-20261214-100509");
  for (const std::string& f :
       std::vector<std::string>{"MUSIC.DAT", "MUSIC.SET", "MUSIC.MEM", IndexFileName(0, "MUSIC")})
    EXPECT_EQ(ReadFile(b.folder + "/" + f), ReadFile(odd + "/" + f)) << f;
  EXPECT_FALSE(Exists(b.folder + "/" + IndexFileName(2, "MUSIC")));
  EXPECT_FALSE(Exists(b.folder + "/MUSIC.MCR"));
  EXPECT_NE(b.message.find(b.folder), std::string::npos);
  // A second backup in the same second gets a folder of its own.
  const BackupResult again = BackupCatalog(odd + "/MUSIC", work, std::mktime(&tm));
  ASSERT_TRUE(again.ok);
  EXPECT_NE(again.folder, b.folder);
  EXPECT_FALSE(BackupCatalog(odd + "/NOSUCH", work, 0).ok);
}

// Every file under folder, by its path below it, as bytes; folders as "/".
std::map<std::string, std::string> Tree(const std::string& folder) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string rel = std::filesystem::relative(e.path(), folder).string();
    out[rel] = e.is_directory() ? "/" : ReadFile(e.path().string());
  }
  return out;
}

TEST_F(Maint, ABackupFailingAtAnyWriteTakesBackWhatItMadeAndKeepsTheEarlierOne) {
  MakeCatalog("MUSIC", kLines, kEntries);
  WriteFile(Path("MUSIC.MEM"), std::string(1420, 'm'));
  const std::string work = dir + "/prog";
  ::mkdir(work.c_str(), 0755);
  struct Case {
    const char* name;
    bool earlier;  // an earlier complete backup is there
  };
  for (const Case c : {Case{"first backup", false}, Case{"beside an earlier one", true}}) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(work + "/backup");
    if (c.earlier) {
      ASSERT_TRUE(BackupCatalog(dir + "/MUSIC", work, 1000).ok);
    }
    const auto before = Tree(work);
    plat::io::fault::ClearFaults();
    const BackupResult whole = BackupCatalog(dir + "/MUSIC", work, 2000);
    const int64_t writes = plat::io::fault::CallCount(plat::io::fault::Op::Write);
    ASSERT_TRUE(whole.ok) << whole.message;
    ASSERT_GT(writes, 0);
    for (bool persistent : {false, true}) {
      for (int64_t n = 1; n <= writes; ++n) {
        const std::string where = std::string(persistent ? "for good" : "once") + " at write " + std::to_string(n);
        std::filesystem::remove_all(whole.folder);
        if (!c.earlier) std::filesystem::remove_all(work + "/backup");
        BackupResult r;
        {
          plat::io::fault::ScopedFaults faults;
          plat::io::fault::FailNthCall(n, ENOSPC, persistent, plat::io::fault::Op::Write);
          r = BackupCatalog(dir + "/MUSIC", work, 2000);
        }
        EXPECT_FALSE(r.ok) << where;
        EXPECT_NE(r.message.find("could not be copied to " + whole.folder + ": No space left on device."),
                  std::string::npos)
            << where << ": " << r.message;
        EXPECT_NE(r.message.find("Nothing of this backup was kept."), std::string::npos) << where;
        EXPECT_EQ(Tree(work), before) << where;
      }
    }
  }
}

// A backup that cannot read a catalog file, or cannot make its folder,
// says which and why and leaves the program folder as it was: an empty
// backup/ that was there stays.
TEST_F(Maint, ABackupThatCannotReadOrMakeItsFolderSaysWhyAndLeavesNothing) {
  MakeCatalog("MUSIC", kLines, kEntries);
  const std::string work = dir + "/prog";
  ::mkdir(work.c_str(), 0755);
  {
    SCOPED_TRACE("a catalog file that cannot be read, with an empty backup/ there before");
    ::mkdir((work + "/backup").c_str(), 0755);
    const auto before = Tree(work);
    BackupResult r;
    {
      plat::io::fault::ScopedFaults faults;
      // The reads of the index file's owner (is it MUSIC's?).
      int64_t ownerReads = plat::io::fault::CallCount(plat::io::fault::Op::Read);
      EXPECT_EQ(OtherOwnerOfIndex(dir, 0, "MUSIC"), "");
      ownerReads = plat::io::fault::CallCount(plat::io::fault::Op::Read) - ownerReads;
      // The first two reads are of the definition (which lines are keyed),
      // then the owner's; the next is the copy's first, MUSIC.DAT.
      plat::io::fault::FailNthCall(ownerReads + 3, EIO, false, plat::io::fault::Op::Read);
      r = BackupCatalog(dir + "/MUSIC", work, 2000);
    }
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "The backup of MUSIC failed: " + dir + "/MUSIC.DAT could not be read: " + std::strerror(EIO) +
                             ". Nothing of this backup was kept.");
    EXPECT_EQ(Tree(work), before);
  }
  {
    SCOPED_TRACE("a read-only program folder");
    std::filesystem::remove_all(work + "/backup");
    testsupport::ReadOnlyView ro(work);
    ASSERT_TRUE(ro.Mounted()) << ro.Why();
    const BackupResult r = BackupCatalog(dir + "/MUSIC", ro.path(), 2000);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "The backup folder " + ro.path() + "/backup could not be made: " + std::strerror(EROFS) +
                             ". Nothing of this backup was kept.");
    EXPECT_TRUE(Tree(work).empty());
  }
}

// The files of a catalog in use, as bytes.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.is_regular_file()) out[e.path().filename().string()] = ReadFile(e.path().string());
  return out;
}

// Each writing command of the window on a read-only catalog: a read-only
// disk, files without write permission as root, root's files as a plain
// user. Each says once that the catalog is read-only and what was not
// done, writes nothing, and leaves the catalog open and listed.
struct ReadOnlyMaint : RenameDelete {
  struct Command {
    const char* name;
    std::function<void(ReadOnlyMaint&)> run;
    std::string says;
  };
  static std::vector<Command> Commands() {
    return {
        {"Edit Catalog", [](ReadOnlyMaint& t) { t.r.cmdChangeFormat_Click(); }, "Its format was not changed."},
        {"Reserve Space", [](ReadOnlyMaint& t) { t.r.cmdReserveSpace_Click(); }, "No space was reserved in it."},
        {"Rename", [](ReadOnlyMaint& t) { t.r.cmdRename_Click(); }, "It was not renamed."},
        {"Delete", [](ReadOnlyMaint& t) { t.r.cmdDelete_Click(); }, "It was not deleted."},
    };
  }
  // Runs one command on the catalog MUSIC of folder, open there; the
  // failures, as text ("" when it went as it should).
  std::string Check(const Command& c, const std::string& folder, bool checkIni = true) {
    std::string bad;
    if (checkIni) plat::WritePrivateProfileString("Database", "CurrentDB", folder + "/MUSIC", st.Paths.IniPath);
    const auto before = Snapshot(folder);
    ui.ClearTranscript();
    host.setup = [](const std::string&) { return true; };
    host.numbers = {std::string("5")};
    host.names = {std::string("DISCO")};
    r.FolderChanged(folder);
    HighlightName("MUSIC");
    c.run(*this);
    const std::string want = "The catalog MUSIC is read-only. " + c.says;
    if (ui.Messages() != std::vector<std::string>{want}) {
      bad += "said:";
      for (const auto& m : ui.Messages()) bad += " [" + m + "]";
      bad += "\n";
    }
    if (Snapshot(folder) != before) bad += "files changed\n";
    if (r.HighlightedName() != "MUSIC") bad += "not listed\n";
    if (st.Catalog.CatalogName != "MUSIC" || st.Catalog.CatalogFileNo <= 0) bad += "closed\n";
    if (checkIni && plat::GetPrivateProfileString("Database", "CurrentDB", "", st.Paths.IniPath) != folder + "/MUSIC")
      bad += "CurrentDB changed\n";
    return bad;
  }
};

TEST_F(ReadOnlyMaint, EveryWritingCommandSaysAReadOnlyCatalogIsReadOnlyAndWritesNothing) {
  Make();
  // A read-only disk.
  {
    testsupport::ReadOnlyView ro(dir);
    ASSERT_TRUE(ro.Mounted()) << ro.Why();
    for (const Command& c : Commands()) {
      Open("MUSIC", ro.path());
      Start();
      EXPECT_EQ(Check(c, ro.path()), "") << c.name << " on a read-only disk";
      files.CloseAll();
    }
  }
  // Files without write permission, as root.
  for (const char* f : {"MUSIC.DAT", "MUSIC.SET", "MUSIC.MCR"}) ::chmod(Path(f).c_str(), 0444);
  for (const Command& c : Commands()) {
    Open("MUSIC");
    Start();
    EXPECT_EQ(Check(c, dir), "") << c.name << " on files of mode 444";
    files.CloseAll();
  }
  // Root's files of mode 644, as a plain user, in a folder it may read
  // (reached as its working folder: the scratch folders above are root's).
  for (const char* f : {"MUSIC.DAT", "MUSIC.SET", "MUSIC.MCR"}) ::chmod(Path(f).c_str(), 0644);
  ::chmod(dir.c_str(), 0755);
  for (const Command& c : Commands()) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (::chdir(dir.c_str()) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
      Open("MUSIC", ".");
      Start();
      const std::string bad = Check(c, ".", false);
      if (!bad.empty()) std::fprintf(stderr, "%s", bad.c_str());
      ::_exit(bad.empty() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name << " as a plain user";
  }
}

// New and Import make a catalog: in a read-only folder they say so first.
TEST_F(Maint, NewAndImportInAReadOnlyFolderSaySoAndMakeNothing) {
  MakeCatalog("MUSIC", kLines, kEntries);
  testsupport::ReadOnlyView ro(dir);
  ASSERT_TRUE(ro.Mounted()) << ro.Why();
  Start();
  r.FolderChanged(ro.path());
  const auto before = Snapshot(dir);
  host.names = {std::string("FRESH"), std::string("PEOPLE")};
  host.table = dir + "/people.dbf";
  host.setup = [](const std::string&) { return true; };
  r.cmdNew_Click();
  r.cmdImportDBase_Click();
  EXPECT_EQ(ui.Messages(),
            (std::vector<std::string>{"The folder " + ro.path() + " is read-only. No catalog can be made in it.",
                                      "The folder " + ro.path() +
                                          " is read-only. No catalog can be imported into it."}));
  EXPECT_TRUE(host.imports.empty());
  EXPECT_EQ(host.captions, (std::vector<std::string>{"New Catalog", "New Catalog"}));
  // The slots of Reserve Space are never written through a file opened
  // for reading: the open itself says why.
  EXPECT_EQ(ReserveSpace(st, ro.path(), "MUSIC", 1), plat::rterr::ReadOnlyFileSystem);
  EXPECT_EQ(Snapshot(dir), before);
}

namespace fault = plat::io::fault;

// Counts the write calls (removals included) of one run, then fails each
// in turn, once and from there on, with the files made afresh each time.
template <class Setup, class Run, class Check>
void EveryWriteFails(Setup setup, Run run, Check check) {
  int64_t calls = 0;
  setup();
  {
    fault::ScopedFaults faults;
    fault::FailNthCall(INT64_MAX, EIO, false, fault::Op::Write);
    run();
    calls = fault::CallCount(fault::Op::Write);
  }
  ASSERT_GT(calls, 0);
  for (const bool persistent : {false, true})
    for (int64_t nth = 1; nth <= calls; ++nth) {
      setup();
      {
        fault::ScopedFaults faults;
        fault::FailNthCall(nth, persistent ? ENOSPC : EACCES, persistent, fault::Op::Write);
        run();
      }
      check(std::to_string(nth) + (persistent ? " on" : " once"));
    }
}

// Rename and Delete of the open catalog with a QIV.INI that cannot be
// written: the command is done, and the user is told what the next start
// finds.
struct IniFull : RenameDelete {
  // failAt: QIV.INI's first write among the command's writes.
  void Run(const std::function<void()>& command, int64_t failAt, const std::string& said) {
    Make();
    Open("MUSIC");
    Start();
    plat::WritePrivateProfileString("Database", "CurrentDB", dir + "/MUSIC", st.Paths.IniPath);
    const std::string ini = ReadFile(st.Paths.IniPath);
    HighlightName("MUSIC");
    ui.ClearTranscript();
    {
      plat::io::fault::ScopedFaults faults;
      plat::io::fault::FailNthCall(failAt, ENOSPC, true, plat::io::fault::Op::Write);
      command();
    }
    EXPECT_FALSE(Exists(Path("MUSIC.DAT")));
    EXPECT_EQ(ReadFile(st.Paths.IniPath), ini);
    const std::vector<std::string> messages = ui.Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "Unable to write " + st.Paths.IniPath + ": Disk full. " + said);
  }
};

TEST_F(IniFull, RenameSaysWhatTheNextStartLooksFor) {
  host.names = {std::string("Disco")};
  Run([this] { r.cmdRename_Click(); }, 1,
      "The next start looks for MUSIC, which is now DISCO: select it in Catalog Maintenance then.");
}

TEST_F(IniFull, DeleteSaysWhatTheNextStartLooksFor) {
  ui.PushAnswer(plat::MsgResult::Yes);
  // After the removals of MUSIC.DAT, .SET, .MCR and the title's index.
  Run([this] { r.cmdDelete_Click(); }, 5, "The next start looks for the deleted catalog MUSIC and says it is missing.");
}

TEST_F(RenameDelete, DeleteChecksEveryRemovalAndSaysWhatWasNotRemoved) {
  std::map<std::string, std::string> before;
  const auto setup = [&] {
    files.CloseAll();
    for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove(e.path());
    Make();
    Open("MUSIC");
    st.Paths.IniPath = Path("QIV.INI");
    plat::WritePrivateProfileString("Database", "CurrentDB", dir + "/MUSIC", st.Paths.IniPath);
    Start();
    r.LoadCatalogList();
    HighlightName("MUSIC");
    before = Snapshot(dir);
    ui.ClearTranscript();
  };
  const auto run = [&] {
    ui.PushAnswer(plat::MsgResult::Yes);
    r.cmdDelete_Click();
  };
  bool sawNothingRemoved = false, sawSomeRemoved = false;
  EveryWriteFails(setup, run, [&](const std::string& what) {
    const auto after = Snapshot(dir);
    const std::vector<std::string> all = ui.Messages();
    ASSERT_FALSE(all.empty()) << what;
    // After the question; a QIV.INI that could not be cleared is told apart.
    std::vector<std::string> said;
    bool iniTold = false;
    for (auto m = all.begin() + 1; m != all.end(); ++m) {
      if (m->rfind("Unable to write " + st.Paths.IniPath + ": ", 0) == 0) {
        iniTold = true;
        continue;
      }
      said.push_back(*m);
    }
    if (after.count("MUSIC.DAT")) {
      EXPECT_FALSE(iniTold) << what;
      // Nothing went: the catalog is as it was, open and listed.
      sawNothingRemoved = true;
      EXPECT_EQ(after.size(), before.size()) << what;
      EXPECT_EQ(after.at("MUSIC.SET"), before.at("MUSIC.SET")) << what;
      ASSERT_EQ(said.size(), 1u) << what;
      EXPECT_EQ(said[0].find("MUSIC.DAT could not be removed: "), 0u) << what << ": " << said[0];
      EXPECT_NE(said[0].find("The catalog MUSIC was not deleted."), std::string::npos) << what;
      EXPECT_EQ(st.Catalog.CatalogName, "MUSIC") << what;
      EXPECT_GT(st.Catalog.CatalogFileNo, 0) << what;
      EXPECT_EQ(r.HighlightedName(), "MUSIC") << what;
      EXPECT_EQ(plat::GetPrivateProfileString("Database", "CurrentDB", "", st.Paths.IniPath), dir + "/MUSIC") << what;
      return;
    }
    // The entries file went: the catalog is gone, and every file left is named.
    EXPECT_EQ(st.Catalog.CatalogName, "") << what;
    EXPECT_EQ(iniTold, plat::GetPrivateProfileString("Database", "CurrentDB", "", st.Paths.IniPath) != "") << what;
    EXPECT_EQ(r.HighlightedName(), "OTHER") << what;
    std::string left;
    for (const auto& [f, bytes] : after)
      if (f.rfind("MUSIC", 0) == 0 && f != IndexFileName(1, "MUSIC")) left += f + " could not be removed: ";
    if (left.empty()) {
      EXPECT_TRUE(said.empty()) << what;
      return;
    }
    sawSomeRemoved = true;
    ASSERT_EQ(said.size(), 1u) << what;
    EXPECT_EQ(said[0].find("The catalog MUSIC was deleted, but not all of its files: "), 0u) << what << ": " << said[0];
    for (const auto& [f, bytes] : after) {
      if (f.rfind("MUSIC", 0) == 0 && f != IndexFileName(1, "MUSIC")) {
        EXPECT_NE(said[0].find(f + " could not be removed: "), std::string::npos) << what << ": " << f;
      }
    }
  });
  EXPECT_TRUE(sawNothingRemoved);
  EXPECT_TRUE(sawSomeRemoved);
}

TEST_F(Maint, ANewCatalogThatCannotBeWrittenLeavesNothing) {
  const auto setup = [&] {
    for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove(e.path());
    MakeCatalog("MUSIC", kLines, kEntries);
    Start();
    r.LoadCatalogList();
    ui.ClearTranscript();
  };
  const auto run = [&] {
    host.names = {std::string("FRESH")};
    host.setup = [&](const std::string&) {
      st.Setup.Header.LineLengths[0] = 10;
      st.Setup.Header.RecordLength = 54;
      return true;
    };
    r.cmdNew_Click();
  };
  EveryWriteFails(setup, run, [&](const std::string& what) {
    const bool made = Exists(Path("FRESH.DAT"));
    if (made) {
      // The failed write was not the new catalog's (none is left out).
      EXPECT_EQ(ReadFile(Path("FRESH.DAT")).size(), 54u) << what;
      EXPECT_EQ(ReadFile(Path("FRESH.SET")).size(), 1074u) << what;
      return;
    }
    EXPECT_FALSE(Exists(Path("FRESH.SET"))) << what;
    ASSERT_FALSE(ui.Messages().empty()) << what;
    EXPECT_EQ(ui.Messages().back().find("The catalog FRESH could not be made: "), 0u)
        << what << ": " << ui.Messages().back();
    EXPECT_EQ(Listed(), std::vector<std::string>{"MUSIC   \t 3"}) << what;
  });
}

TEST_F(Maint, ReserveSpaceOnAFullDiskSaysSoAndLeavesTheFile) {
  std::string dat;
  const auto setup = [&] {
    for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove(e.path());
    MakeCatalog("MUSIC", {{"A", 20}, {"B", 10}}, {{"one", "two"}});
    dat = ReadFile(Path("MUSIC.DAT"));
    Start();
    r.LoadCatalogList();
    ui.ClearTranscript();
  };
  const auto run = [&] {
    host.numbers = {std::string("3")};
    ui.PushAnswer(plat::MsgResult::Yes);
    r.cmdReserveSpace_Click();
  };
  EveryWriteFails(setup, run, [&](const std::string& what) {
    EXPECT_EQ(ReadFile(Path("MUSIC.DAT")), dat) << what;
    ASSERT_EQ(ui.Messages().size(), 2u) << what;
    EXPECT_EQ(ui.Messages()[1].find("Unable to reserve space in MUSIC.DAT: "), 0u) << what << ": " << ui.Messages()[1];
  });
}

}  // namespace
