// The archive file commands (Open, the recent archives, Move, Copy, Rename,
// Delete) driven through a main window without widgets.
#include "ArvokTestEnv.h"
#include "FakeMainView.h"
#include "ZipFixture.h"
#include "app/ArchiveFileRules.h"
#include "app/CommandRules.h"
#include "app/Paths.h"
#include "platform/ScriptedUi.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace arvok;
using V = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

// Each test starts with tools.zip, holding readme.txt, open in the fake view, a recent list of
// tools.zip and other.zip, and an empty "there" folder. other.zip is never written, so it stands
// for a recent archive that has gone.
class ArchiveFileRulesTest : public ::testing::Test {
protected:
  arvoktest::ScratchEnv env;
  plat::ScriptedUi ui;
  plat::UiGuard guard{ui};
  arvoktest::FakeMainView v;
  // rules keeps v.session and v, and zipPath uses env.Root(), so these members rely on being
  // declared after env and v.
  ArchiveFileRules rules{v.session, v};
  std::string zipPath = env.Root() + "/tools.zip";

  void SetUp() override {
    ui.answerDefaults = true;  // the boxes with an OK alone
    arvoktest::WriteZip(zipPath, {{"readme.txt"}});
    v.Open(zipPath);
    v.runCalls = true;  // the component copies
    v.recent = {zipPath, env.Root() + "/other.zip"};
    fs::create_directories(env.Root() + "/there");
  }
};

TEST_F(ArchiveFileRulesTest, MoveAsksForAFolderAndReplacesOnlyWhenTheUserSaysSo) {
  env.Write(env.Root() + "/there/tools.zip", "old");
  // The answers are used in order, one per Move: the empty one cancels, while "/there/" and
  // "/there", with and without the slash, both name the same target file.
  v.folderAnswers = {"", env.Root() + "/there/", env.Root() + "/there"};
  rules.Move();  // cancelled
  ui.PushAnswer(plat::MsgResult::No);
  rules.Move();  // the target exists: kept
  // Only the No run asks anything: the cancel shows no box.
  EXPECT_EQ(ui.Messages(), V{env.Root() + "/there/tools.zip\nThis file already exists.\nReplace existing file?"});
  EXPECT_TRUE(fs::exists(zipPath));
  EXPECT_TRUE(v.log.empty());
  ui.PushAnswer(plat::MsgResult::Yes);
  rules.Move();
  EXPECT_FALSE(fs::exists(zipPath));
  // The old target held "old", 3 bytes; a larger size shows the archive replaced it.
  EXPECT_GT(fs::file_size(env.Root() + "/there/tools.zip"), 3u);
  EXPECT_EQ(v.log, (V{"recent changed", "load " + env.Root() + "/there/tools.zip"}));
  // The moved archive's old path leaves the recent list, and the new path is not added to it.
  EXPECT_EQ(v.recent, V{env.Root() + "/other.zip"});
  ASSERT_EQ(v.folderAsks.size(), 3u);
  // The first prompt names the file and starts in the archive's own folder, given without a
  // trailing slash.
  EXPECT_EQ(v.folderAsks[0], (std::pair<std::string, std::string>{"Move tools.zip to:", env.Root()}));
}

// Copying into the folder the archive already sits in neither asks to replace nor shows any
// message.
TEST_F(ArchiveFileRulesTest, CopyOntoItselfDoesNothingAndAsksNothing) {
  v.folderAnswers = {env.Root()};
  rules.Copy();
  EXPECT_TRUE(ui.Messages().empty());
  v.folderAnswers = {env.Root() + "/there"};
  rules.Copy();
  EXPECT_TRUE(fs::exists(zipPath));
  EXPECT_TRUE(fs::exists(env.Root() + "/there/tools.zip"));
  EXPECT_TRUE(v.log.empty());  // the archive shown stays the same
}

// The copy is a command of the component's: an archive another program
// replaced meanwhile is copied as it is now, and the list shows it too.
TEST_F(ArchiveFileRulesTest, CopyRunsAsACommandAndShowsAReplacedArchiveAsItIs) {
  arvoktest::WriteZip(env.Root() + "/new.zip", {{"one.txt"}, {"two.txt"}});
  fs::rename(env.Root() + "/new.zip", zipPath);
  v.folderAnswers = {env.Root() + "/there"};
  rules.Copy();
  // A count of one shows the copy went through the component.
  EXPECT_EQ(v.calls, 1);
  EXPECT_EQ(v.zip.Count(), 2);
  EXPECT_EQ(ui.Messages(), V{ChangedOnDiskText(zipPath)});
  // Equal sizes show the copy took the replacing archive, not the one first shown.
  EXPECT_EQ(fs::file_size(env.Root() + "/there/tools.zip"), fs::file_size(zipPath));
}

TEST_F(ArchiveFileRulesTest, RenameRefusesABadOrTakenNameAndOpensTheRenamedArchive) {
  env.Write(env.Root() + "/taken.zip", "x");
  // One Rename call uses both texts, asking again after each refusal: "a/b" is rejected as a name,
  // and "taken" becomes taken.zip, which already exists.
  v.renameTexts = {"a/b", "taken"};
  rules.Rename();
  EXPECT_EQ(ui.Messages(), (V{"Invalid file name.", env.Root() + "/taken.zip\nThis file already exists."}));
  EXPECT_TRUE(fs::exists(zipPath));
  ui.ClearTranscript();
  v.renameTexts = {"fresh"};
  rules.Rename();
  EXPECT_TRUE(ui.Messages().empty());
  // The typed name gets the .zip extension.
  EXPECT_TRUE(fs::exists(env.Root() + "/fresh.zip"));
  EXPECT_EQ(v.log, (V{"recent changed", "load " + env.Root() + "/fresh.zip"}));
}

TEST_F(ArchiveFileRulesTest, DeleteAsksThenClosesAndTrashesTheArchive) {
  ui.PushAnswer(plat::MsgResult::No);
  rules.Delete();
  EXPECT_TRUE(fs::exists(zipPath));
  ui.PushAnswer(plat::MsgResult::Yes);
  rules.Delete();
  EXPECT_EQ(ui.Messages(), (V{"Delete " + zipPath + " ?", "Delete " + zipPath + " ?"}));
  EXPECT_FALSE(fs::exists(zipPath));
  // Only the call answered Yes is logged, and the archive is closed before the recent list changes
  // and before the status is updated.
  EXPECT_EQ(v.log, (V{"close and clear", "recent changed", "update status"}));
}

TEST_F(ArchiveFileRulesTest, ARecentArchiveThatIsGoneLeavesTheList) {
  // Index 1 is other.zip, which does not exist on disk.
  EXPECT_FALSE(rules.OpenRecent(1));
  EXPECT_EQ(ui.Messages(), V{env.Root() + "/other.zip\nis no longer available."});
  EXPECT_EQ(v.recent, V{zipPath});
  EXPECT_TRUE(rules.OpenRecent(0));
  // An index beyond the list fails and adds nothing to the log; only index 0 loaded an archive.
  EXPECT_FALSE(rules.OpenRecent(5));
  EXPECT_EQ(v.log, (V{"recent changed", "load " + zipPath}));
}

TEST_F(ArchiveFileRulesTest, OpenStartsBesideTheOpenArchiveAndRemembersTheFolder) {
  // An empty file list is a cancel and loads nothing.
  ui.PushFiles({});
  rules.OpenArchive();
  EXPECT_TRUE(v.log.empty());
  ui.PushFiles({env.Root() + "/there/new.zip"});
  rules.OpenArchive();
  EXPECT_EQ(v.log, V{"load " + env.Root() + "/there/new.zip"});
  // The folder of the chosen file is remembered with a trailing slash.
  EXPECT_EQ(v.session.openArchive.folder, env.Root() + "/there/");
}

// Mail Archive without a mail program, or with one that fails, says so.
TEST_F(ArchiveFileRulesTest, MailThatCannotBeSentIsSaid) {
  const std::string bin = env.Root() + "/bin";
  fs::create_directories(bin);
  // PATH holds only the empty bin folder, so for the first row no xdg-email can be found.
  env.Set("PATH", bin);
  const struct {
    const char* program;  // the mail program's script ("" : none)
    const char* why;
  } rows[] = {
      {"", "No mail program: xdg-email was not found."},
      {"exit 3\n", "xdg-email ended with status 3: no mail program was found."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    // The first row's empty script writes nothing; the second row's script exits with status 3.
    if (*row.program) {
      env.Write(bin + "/xdg-email", std::string("#!/bin/sh\n") + row.program);
      // owner_all makes the script executable for the owner.
      fs::permissions(bin + "/xdg-email", fs::perms::owner_all);
    }
    ui.ClearTranscript();
    rules.Mail();
    EXPECT_EQ(ui.Messages(), V{"Unable to mail " + zipPath + ":\n" + row.why});
  }
}

}  // namespace
