// Dropped files and entries dragged out, driven through a main window
// without widgets.
#include "ArvokTestEnv.h"
#include "FakeMainView.h"
#include "ZipFixture.h"
#include "app/DropRules.h"
#include "platform/ScriptedUi.h"

#include <gtest/gtest.h>

using namespace arvok;
using V = std::vector<std::string>;

namespace {

// Each test gets a scripted UI installed by the guard, a windowless main view and DropRules over
// its session. Members are built in order, so env must precede zipPath and v must precede rules.
class DropRulesTest : public ::testing::Test {
protected:
  arvoktest::ScratchEnv env;
  plat::ScriptedUi ui;
  plat::UiGuard guard{ui};
  arvoktest::FakeMainView v;
  // Aliases the session's drop choices so tests can read what an accepted drop dialog stored.
  DropAddChoices& choices = v.session.drop;
  DropRules rules{v.session, v};
  std::string zipPath = env.Root() + "/tools.zip";
  V files{env.Root() + "/a.txt", env.Root() + "/b.txt"};

  void SetUp() override {
    // A fresh two-entry archive is written before each test.
    arvoktest::WriteZip(zipPath, {{"readme.txt"}, {"docs/a.txt"}});
    for (const auto& f : files) env.Write(f, "x");
  }
};

TEST_F(DropRulesTest, AnArchiveDroppedAloneOpensAndAMissingOneIsSaidSo) {
  // With no archive open, a lone dropped archive is loaded rather than added to.
  rules.FilesDropped({zipPath}, false, -1);
  EXPECT_EQ(v.log, V{"load " + zipPath});
  ui.PushAnswer(plat::MsgResult::OK);
  // A missing archive logs no load and shows one message, answered by the queued OK.
  rules.FilesDropped({env.Root() + "/gone/x.zip"}, false, -1);
  EXPECT_EQ(v.log.size(), 1u);
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_NE(ui.Messages()[0].find("does not exist"), std::string::npos);
}

TEST_F(DropRulesTest, WithoutAnArchiveTheUserIsAskedForANewOne) {
  // The user declines a new archive, so nothing happens.
  ui.PushAnswer(plat::MsgResult::No);
  rules.FilesDropped(files, false, -1);
  EXPECT_TRUE(v.log.empty());
  ui.PushAnswer(plat::MsgResult::Yes);
  // The command runs but reports that it made no archive, so the drop stops there.
  v.newArchiveCommand = false;  // the command made none
  rules.FilesDropped(files, false, -1);
  ui.PushAnswer(plat::MsgResult::Yes);
  v.newArchiveCommand.reset();  // no command: the plain New Archive dialog, cancelled
  // An empty file choice cancels the plain dialog.
  ui.PushFiles({});
  rules.FilesDropped(files, false, -1);
  EXPECT_EQ(v.log, (V{"new archive command", "new archive command"}));
  // All three drops asked the same question, but only two reached the command.
  EXPECT_EQ(ui.Messages(), V(3, kNoArchiveQuestion));
}

TEST_F(DropRulesTest, TheDropDialogsChoicesGoToTheAdd) {
  v.zip.SetZipFilename(zipPath);
  // v.drop is still unset, so the dialog counts as cancelled and nothing is added.
  rules.FilesDropped(files, false, -1);  // cancelled
  EXPECT_TRUE(v.added.empty());
  DropDialogAnswer a;
  a.target = env.Root() + "/other.zip";
  a.action = 3;
  a.compression = 4;
  a.spanListIndex = 1;
  a.recurse = false;
  a.password = true;
  v.drop = a;
  rules.FilesDropped(files, false, -1);
  // The second dialog's target replaces the open archive before the files are added.
  EXPECT_EQ(v.log, (V{"drop dialog", "drop dialog", "target " + env.Root() + "/other.zip"}));
  EXPECT_EQ(v.added, files);
  EXPECT_EQ(choices.AddActionIndex, 3);
  EXPECT_EQ(choices.AddCompressionIndex, 4);
  // The span index is stored as SpanIndexAtOk gives it for the chosen index 1.
  EXPECT_EQ(choices.AddSpanIndex, SpanIndexAtOk(zipPath, 1));
  EXPECT_FALSE(choices.AddIncludeFolders);
  EXPECT_TRUE(choices.AddUsePassword);

  // A build that cannot add reports so, and no dialog is shown.
  v.canAdd = false;
  ui.PushAnswer(plat::MsgResult::OK);
  rules.FilesDropped(files, false, -1);
  EXPECT_EQ(ui.Messages(), V{"Adding files is not available in this build."});
}

TEST_F(DropRulesTest, EntriesDraggedOutAreExtractedFoldersWithTheirNames) {
  v.zip.SetZipFilename(zipPath);
  v.session.listed = StampOf(zipPath);  // as the window notes the file it lists
  std::vector<std::pair<zip::PickedEntries, bool>> calls;
  // Records the picks and whether folder names are kept at each extraction call.
  v.onCall = [&] { calls.push_back({v.zip.FPickedEntries, v.zip.ExtrOptions.Has(zip::ExtrOptsEnum::ExtrDirNames)}); };
  rules.ExtractDraggedOut({{"docs", true}, {"readme.txt", false, 0}});
  ASSERT_EQ(calls.size(), 2u);
  // The folder row is extracted with its folder names and the file row without, in two separate
  // calls.
  EXPECT_TRUE(calls[0].second);
  EXPECT_EQ(calls[0].first, (zip::PickedEntries{{1, "docs/a.txt"}}));
  EXPECT_FALSE(calls[1].second);
  EXPECT_EQ(calls[1].first, (zip::PickedEntries{{0, "readme.txt"}}));
  // The password stays empty after the drag out.
  EXPECT_TRUE(v.zip.Password.empty());
}

}  // namespace
