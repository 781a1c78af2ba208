// The entry commands (Extract, View, Open, Test, Delete) driven through a
// main window without widgets.
#include "ArvokTestEnv.h"
#include "FakeMainView.h"
#include "ZipFixture.h"
#include "app/EntryRules.h"
#include "app/MainRules.h"
#include "app/Paths.h"
#include "platform/ScriptedUi.h"

#include <filesystem>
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
      for (const std::string& s : v.zip.FSpecArgs) env.Write(v.zip.ExtrBaseDir + "/" + s, "");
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
  EXPECT_EQ(v.zip.FSpecArgs, (V{"docs/*.*", "readme.txt"}));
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

}  // namespace
