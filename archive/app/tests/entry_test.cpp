// The entry commands (Extract, View, Open, Test, Delete) driven through a
// main window without widgets.
#include "ArvokTestEnv.h"
#include "FakeMainView.h"
#include "ZipFixture.h"
#include "app/DropRules.h"
#include "app/EntryRules.h"
#include "app/MainRules.h"
#include "app/Paths.h"
#include "platform/ScriptedUi.h"
#include "testsupport/ZipBytes.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <gtest/gtest.h>

using namespace arvok;
using V = std::vector<std::string>;

namespace {

class EntryRulesTest : public ::testing::Test {
protected:
  arvoktest::ScratchEnv env;
  plat::ScriptedUi ui;
  plat::UiGuard guard{ui};
  arvoktest::FakeMainView v;
  EntryRules rules{v.session, v};
  std::string zipPath = env.Root() + "/tools.zip";

  void SetUp() override {
    arvoktest::WriteZip(zipPath, {{"readme.txt"}, {"setup.exe"}, {"docs/a.txt"}, {"docs/b.txt"}, {"inner.zip"}});
    v.zip.SetZipFilename(zipPath);
    v.session.listed = StampOf(zipPath);  // as the window notes the file it lists
    ListingContext ctx;
    v.listing.BuildListing(v.zip.DirEntries, ctx);
  }
  int Row(const std::string& name) const {
    for (int i = 0; i < v.listing.Count(); ++i)
      if (v.listing[i]->Name == name) return i;
    ADD_FAILURE() << "no row " << name;
    return -1;
  }
  // The component "extracts" each requested file as an empty file.
  void ExtractAsEmptyFiles() {
    v.onCall = [this] {
      for (const zip::PickedEntry& p : v.zip.FPickedEntries) env.Write(v.zip.ExtrBaseDir + "/" + p.Name, "");
    };
  }
};

TEST_F(EntryRulesTest, DeleteAsksThenDeletesTheEntireArchiveOrTheSelection) {
  v.selected = {Row("docs"), Row("readme.txt")};
  v.deleteAnswers = {std::nullopt, true, false};
  rules.DeleteSelected();  // cancelled
  EXPECT_EQ(v.calls, 0);
  rules.DeleteSelected();
  EXPECT_EQ(v.zip.FSpecArgs, V{"*.*"});
  EXPECT_EQ(v.calls, 1);
  EXPECT_EQ(v.log, (V{"clear selection", "update commands"}));
  v.selected = {Row("docs"), Row("readme.txt")};
  rules.DeleteSelected();
  EXPECT_EQ(v.zip.FPickedEntries, (zip::PickedEntries{{0, "readme.txt"}, {2, "docs/a.txt"}, {3, "docs/b.txt"}}));
  EXPECT_EQ(v.calls, 2);
  EXPECT_EQ(v.deleteOffers, (std::vector<bool>{true, true, true}));
}

TEST_F(EntryRulesTest, NothingStartsWhileBusyOrWithoutAnArchive) {
  v.busy = true;
  rules.Extract();
  rules.DeleteSelected();
  rules.Test();
  v.busy = false;
  v.zip.SetZipFilename("");
  rules.Extract();
  rules.DeleteSelected();
  rules.Test();
  EXPECT_TRUE(v.extractDialogs.empty());
  EXPECT_TRUE(v.deleteOffers.empty());
  EXPECT_TRUE(v.testReports.empty());
  EXPECT_EQ(v.calls, 0);
}

TEST_F(EntryRulesTest, ExtractProposesTheFolderBesideTheArchiveAndKeepsWhatTheDialogLeft) {
  v.extractLeftWith = env.Root() + "/elsewhere";
  rules.Extract();
  ASSERT_EQ(v.extractDialogs.size(), 1u);
  EXPECT_EQ(v.extractDialogs[0].first, env.Root() + "/tools");
  EXPECT_FALSE(v.extractDialogs[0].second);
  EXPECT_EQ(v.session.lastExtractArchive, zipPath);
  EXPECT_EQ(v.session.lastExtractFolder, env.Root() + "/elsewhere");
  v.selected = {0};
  rules.Extract();  // the same archive again: the history, here empty, then the temporary folder
  EXPECT_EQ(v.extractDialogs[1].first, env.Tmp());
  EXPECT_TRUE(v.extractDialogs[1].second);
}

TEST_F(EntryRulesTest, ViewShowsTheExtractedFileAndOpenAsksBeforeRunningAProgram) {
  ExtractAsEmptyFiles();
  v.selected = {Row("readme.txt")};
  rules.View();
  ASSERT_EQ(v.viewed.size(), 1u);
  EXPECT_EQ(FileNamePart(v.viewed[0]), "readme.txt");
  EXPECT_EQ(v.tempPaths.size(), 1u);

  v.selected = {Row("setup.exe")};
  ui.PushAnswer(plat::MsgResult::No);
  rules.Open();
  EXPECT_EQ(ui.Messages(), V{ProgramQuestion("setup.exe")});
  EXPECT_TRUE(v.started.empty());

  // An archive inside opens in a window of its own.
  v.selected = {Row("inner.zip")};
  rules.Open();
  ASSERT_EQ(v.started.size(), 1u);
  EXPECT_EQ(v.started[0][0], "/opt/arvok/arvok");
  EXPECT_EQ(v.started[0][1], "-r");
  EXPECT_EQ(FileNamePart(v.started[0][2]), "inner.zip");
}

TEST_F(EntryRulesTest, AFileTheViewerCannotShowIsSaidByTheRules) {
  ExtractAsEmptyFiles();
  v.selected = {Row("readme.txt")};
  v.viewRefusal = "It is not text: byte 1 is a NUL byte.";
  ui.PushAnswer(plat::MsgResult::OK);
  rules.View();
  ASSERT_EQ(v.viewed.size(), 1u);
  EXPECT_EQ(ui.Messages(), V{"Unable to view readme.txt:\nIt is not text: byte 1 is a NUL byte."});
  EXPECT_EQ(ui.Transcript().back().icon, plat::MsgIcon::Exclamation);
}

TEST_F(EntryRulesTest, AnEntryThatCannotBeExtractedSaysWhy) {
  v.onCall = [this] { v.zip.OnMessage(v.zip, 1, "readme.txt: bad CRC"); };
  v.selected = {Row("readme.txt")};
  ui.PushAnswer(plat::MsgResult::OK);
  rules.View();
  EXPECT_TRUE(v.viewed.empty());
  const V m = ui.Messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].rfind("Unable to extract readme.txt:\n", 0), 0u) << m[0];
  EXPECT_NE(m[0].find("bad CRC"), std::string::npos);
}

TEST_F(EntryRulesTest, FoldersOpenInTheTreeAndOpenWithAsksForAProgram) {
  v.selected = {Row("docs")};
  rules.ActivateEntry();
  EXPECT_EQ(v.log, V{"open folder " + std::to_string(Row("docs"))});

  ExtractAsEmptyFiles();
  v.selected = {Row("readme.txt")};
  v.startResult = false;
  ui.PushFiles({"/usr/bin/editor"});
  ui.PushAnswer(plat::MsgResult::OK);
  rules.OpenWithProgram();
  ASSERT_EQ(v.started.size(), 1u);
  EXPECT_EQ(v.started[0][0], "/usr/bin/editor");
  EXPECT_EQ(ui.Messages(), V{"Unable to start /usr/bin/editor:\nno such program"});
}

TEST_F(EntryRulesTest, TestReportsEveryMessageButTheCopyLinesOfAJoin) {
  bool earlierListenerHeard = false;
  v.zip.OnMessage = [&](zip::TZipArchiver&, int, const std::string&) { earlierListenerHeard = true; };
  v.onCall = [this] {
    v.zip.OnMessage(v.zip, 0, "Copying: readme.txt");
    v.zip.OnMessage(v.zip, 0, "  testing: readme.txt OK");
    v.zip.OnMessage(v.zip, 3, "Copying: broken");
  };
  rules.Test();
  ASSERT_EQ(v.testReports.size(), 1u);
  EXPECT_EQ(v.testReports[0], (V{TestFirstLine(zipPath), "  testing: readme.txt OK", "Copying: broken"}));
  EXPECT_EQ(v.zip.FSpecArgs, V{"*.*"});
  EXPECT_FALSE(earlierListenerHeard);
  v.zip.OnMessage(v.zip, 0, "after");
  EXPECT_TRUE(earlierListenerHeard);
}

// An archive of names a pattern would take for others: letter case pairs,
// wildcard characters, a bracket, two entries of one name, a folder spelt
// two ways (one merged row).
class SelectionTableTest : public ::testing::Test {
protected:
  struct Stored {
    const char* name;
    const char* data;
  };
  static constexpr Stored kStored[] = {{"readme.txt", "lower"}, {"README.txt", "UPPER"}, {"other.txt", "other"},
                                       {"data*.txt", "star"},   {"data1.txt", "one"},    {"data2.txt", "two"},
                                       {"data?.txt", "query"},  {"[ab].txt", "bracket"}, {"a.txt", "a"},
                                       {"same.txt", "first"},   {"same.txt", "second"},  {"Docs/x.txt", "x"},
                                       {"docs/y.txt", "y"}};
  arvoktest::ScratchEnv env;
  plat::ScriptedUi ui;
  plat::UiGuard guard{ui};
  arvoktest::FakeMainView v;
  std::string zipPath = env.Root() + "/picks.zip";

  static uint32_t Crc(const std::string& data) {
    uint32_t c = 0xFFFFFFFF;
    for (unsigned char b : data) {
      c ^= b;
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320 & (0 - (c & 1)));
    }
    return ~c;
  }
  void SetUp() override {
    std::vector<testsupport::zipbytes::TEntry> entries;
    for (const Stored& e : kStored) {
      testsupport::zipbytes::TEntry t;
      t.name = e.name;
      t.data = e.data;
      t.crc = Crc(t.data);
      entries.push_back(t);
    }
    std::ofstream(zipPath, std::ios::binary) << testsupport::zipbytes::BuildZip(entries);
    v.runCalls = true;
    v.zip.Unattended = true;
    v.zip.SetDLLDirectory(ENGINE_DIR);
    v.Open(zipPath);
    v.listing.BuildListing(v.zip.DirEntries, ListingContext{});
  }
  // The row of the place's entry (a file row), or of a folder row.
  int RowOf(int place, const char* folder = nullptr) const {
    for (int i = 0; i < v.listing.Count(); ++i)
      if (folder ? v.listing[i]->IsFolder && v.listing[i]->Name == folder : v.listing[i]->Entry == place) return i;
    ADD_FAILURE() << "no row for " << place;
    return -1;
  }
  // Regular files below a folder, relative path -> contents.
  static std::map<std::string, std::string> Files(const std::string& dir) {
    std::map<std::string, std::string> out;
    if (!std::filesystem::exists(dir)) return out;
    for (const auto& f : std::filesystem::recursive_directory_iterator(dir))
      if (f.is_regular_file()) {
        std::ifstream in(f.path(), std::ios::binary);
        out[std::filesystem::relative(f.path(), dir).string()] = std::string(std::istreambuf_iterator<char>(in), {});
      }
    return out;
  }
  static void Empty(const std::string& dir) {
    for (const auto& f : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(f.path());
  }
};

// Every command on a selection acts on exactly the entries selected: one
// row of a letter case pair, a name with "*", "?" or "[", either of two
// entries of one name, a folder row.
TEST_F(SelectionTableTest, EveryCommandActsOnExactlyTheSelectedEntries) {
  std::filesystem::copy_file(zipPath, zipPath + ".orig");
  struct Row {
    const char* what;
    std::vector<int> places;  // the entries the row shows
    const char* folder;       // a folder row's name
  };
  const Row rows[] = {{"README.txt", {1}, nullptr},        {"readme.txt", {0}, nullptr},
                      {"data*.txt", {3}, nullptr},         {"data?.txt", {6}, nullptr},
                      {"[ab].txt", {7}, nullptr},          {"same.txt, first", {9}, nullptr},
                      {"same.txt, second", {10}, nullptr}, {"docs", {11, 12}, "docs"}};
  enum Command { Delete, Extract, View, Open, DragOut };
  for (const Row& r : rows) {
    std::map<std::string, std::string> want;
    for (int p : r.places) want[kStored[p].name] = kStored[p].data;
    for (Command c : {Delete, Extract, View, Open, DragOut}) {
      SCOPED_TRACE(std::string(r.what) + ", command " + std::to_string(c));
      std::filesystem::copy_file(zipPath + ".orig", zipPath, std::filesystem::copy_options::overwrite_existing);
      v.Open(zipPath);
      v.listing.BuildListing(v.zip.DirEntries, ListingContext{});
      const int row = RowOf(r.places[0], r.folder);
      v.selected = {row};
      v.focused = row;
      const std::string temp = TempFolder();
      Empty(temp);
      const std::string out = env.Root() + "/out";
      std::filesystem::remove_all(out);
      std::filesystem::create_directories(out);
      switch (c) {
        case Delete: {
          v.deleteAnswers = {false};
          EntryRules(v.session, v).DeleteSelected();
          std::vector<std::string> left, expect;
          for (const auto& e : v.zip.DirEntries) left.push_back(e.FileName.str());
          for (size_t i = 0; i < std::size(kStored); ++i)
            if (std::find(r.places.begin(), r.places.end(), int(i)) == r.places.end())
              expect.push_back(kStored[i].name);
          EXPECT_EQ(left, expect);
          break;
        }
        case Extract:
          EntryRules(v.session, v).ExtractChosen({out, false, true, true});
          EXPECT_EQ(Files(out), want);
          break;
        case View:
          if (r.folder) continue;  // View is for files
          EntryRules(v.session, v).View();
          ASSERT_EQ(v.viewed.size(), 1u);
          EXPECT_EQ(Files(temp), want);
          v.viewed.clear();
          break;
        case Open:
          EntryRules(v.session, v).OpenSelected();
          EXPECT_EQ(Files(temp), want);
          break;
        case DragOut:
          DropRules(v.session, v)
              .ExtractDraggedOut({{v.listing[row]->Name, v.listing[row]->IsFolder, v.listing[row]->Entry}});
          EXPECT_EQ(Files(temp), want);
          break;
      }
      EXPECT_TRUE(ui.Messages().empty()) << ui.Messages().front();
      ui.ClearTranscript();
    }
  }
}

// Both entries of one name selected and extracted: the file holds the
// later one, and the box says which was taken.
TEST_F(SelectionTableTest, TwoSelectedEntriesOfOneNameSayWhichWasExtracted) {
  v.zip.Unattended = false;
  v.selected = {RowOf(9), RowOf(10)};
  ui.PushAnswer(plat::MsgResult::OK);
  const std::string out = env.Root() + "/out";
  std::filesystem::create_directories(out);
  EntryRules(v.session, v).ExtractChosen({out, false, true, true});
  EXPECT_EQ(Files(out), (std::map<std::string, std::string>{{"same.txt", "second"}}));
  const V m = ui.Messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_NE(m[0].find("same.txt (entry 10) was not extracted: same.txt holds one file, and entry 11 of that name was "
                      "extracted to it"),
            std::string::npos)
      << m[0];
}

// Another program rewrote the archive after the list was read, without
// its first entry: every entry moved up one place, so the place of the
// first "same.txt" now holds the second. A command on the row of the first
// acts on nothing, says so once, and the list shows the file again.
TEST_F(SelectionTableTest, RowsOfAnArchiveChangedSinceListedActOnNothing) {
  std::filesystem::copy_file(zipPath, zipPath + ".orig");
  std::vector<testsupport::zipbytes::TEntry> rest;
  for (size_t i = 1; i < std::size(kStored); ++i) {
    testsupport::zipbytes::TEntry t;
    t.name = kStored[i].name;
    t.data = kStored[i].data;
    t.crc = Crc(t.data);
    rest.push_back(t);
  }
  const std::string rewritten = testsupport::zipbytes::BuildZip(rest);
  ui.answerDefaults = true;  // the box that says it
  enum Command { Delete, Extract, View, Open, DragOut };
  for (Command c : {Delete, Extract, View, Open, DragOut}) {
    SCOPED_TRACE("command " + std::to_string(c));
    std::filesystem::copy_file(zipPath + ".orig", zipPath, std::filesystem::copy_options::overwrite_existing);
    v.Open(zipPath);
    v.listing.BuildListing(v.zip.DirEntries, ListingContext{});
    const int row = RowOf(9);  // same.txt, "first"
    v.selected = {row};
    v.focused = row;
    const std::string temp = TempFolder();
    Empty(temp);
    // What an earlier View left in the temporary folder is no answer either.
    std::ofstream(temp + "/same.txt") << "second";
    const std::string out = env.Root() + "/out";
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    std::ofstream(zipPath + ".new", std::ios::binary) << rewritten;
    std::filesystem::rename(zipPath + ".new", zipPath);
    ui.ClearTranscript();
    bool handedOver = true;
    switch (c) {
      case Delete:
        v.deleteAnswers = {false};
        EntryRules(v.session, v).DeleteSelected();
        break;
      case Extract: EntryRules(v.session, v).ExtractChosen({out, false, true, true}); break;
      case View: EntryRules(v.session, v).View(); break;
      case Open: EntryRules(v.session, v).OpenSelected(); break;
      case DragOut:
        handedOver = DropRules(v.session, v).ExtractDraggedOut({{"same.txt", false, 9}});
        EXPECT_FALSE(handedOver);
        break;
    }
    std::ifstream in(zipPath, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), rewritten) << "the archive was changed";
    EXPECT_TRUE(Files(out).empty());
    EXPECT_EQ(Files(temp), (std::map<std::string, std::string>{{"same.txt", "second"}}));
    EXPECT_TRUE(v.viewed.empty());
    for (const auto& e : ui.Transcript()) EXPECT_NE(e.kind, "open") << e.text;
    EXPECT_EQ(ui.Messages(), V{PicksOutdatedText(zipPath)});
    EXPECT_EQ(v.zip.DirEntries.size(), rest.size()) << "the list does not show the file";
    EXPECT_TRUE(v.zip.FPickedEntries.empty()) << "the picks wait for the next command";
  }
}

// A drag out of a folder row and a file row makes two calls; when another
// program changed the archive during the first, the second is not made
// (its picks are of the list read before) and nothing is handed over.
TEST_F(SelectionTableTest, ADragOutStopsWhenTheArchiveChangedDuringItsFirstCall) {
  std::vector<testsupport::zipbytes::TEntry> rest;
  for (size_t i = 1; i < std::size(kStored); ++i) {
    testsupport::zipbytes::TEntry t;
    t.name = kStored[i].name;
    t.data = kStored[i].data;
    t.crc = Crc(t.data);
    rest.push_back(t);
  }
  ui.answerDefaults = true;
  const std::string temp = TempFolder();
  Empty(temp);
  const int before = v.calls;
  v.onCall = [&] {
    if (v.calls != before + 1) return;
    std::ofstream(zipPath + ".new", std::ios::binary) << testsupport::zipbytes::BuildZip(rest);
    std::filesystem::rename(zipPath + ".new", zipPath);
  };
  EXPECT_FALSE(DropRules(v.session, v).ExtractDraggedOut({{"docs", true}, {"same.txt", false, 9}}));
  EXPECT_EQ(v.calls, before + 1);
  EXPECT_FALSE(std::filesystem::exists(temp + "/same.txt"));
}

// Rows that stand for no entry (gone with a re-read) extract nothing: no
// entry is never taken for every entry.
TEST_F(SelectionTableTest, RowsOfNoEntryExtractNothing) {
  v.selected = {v.listing.Count() + 3};
  const std::string out = env.Root() + "/out";
  std::filesystem::create_directories(out);
  EntryRules(v.session, v).ExtractChosen({out, false, true, true});
  EXPECT_TRUE(Files(out).empty());
}

}  // namespace
