// The Add and New Archive commands driven through a main window without
// widgets.
#include "ArvokTestEnv.h"
#include "FakeMainView.h"
#include "app/AddCommandRules.h"
#include "platform/ScriptedUi.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace arvok;
using V = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

// rules is declared after v and so built over an already-made view. zipPath can use env because
// members initialize in declaration order.
class AddCommandRulesTest : public ::testing::Test {
protected:
  arvoktest::ScratchEnv env;
  plat::ScriptedUi ui;
  plat::UiGuard guard{ui};
  arvoktest::FakeMainView v;
  AddCommandRules rules{v.session, v};
  std::string zipPath = env.Root() + "/new.zip";

  // Makes src/a.txt and src/sub/b.txt. The archive is named but not created, so the first add
  // counts as making a new archive file.
  void SetUp() override {
    fs::create_directories(env.Root() + "/src/sub");
    env.Write(env.Root() + "/src/a.txt", "a");
    env.Write(env.Root() + "/src/sub/b.txt", "b");
    v.zip.SetZipFilename(zipPath);  // not there yet
  }
};

TEST_F(AddCommandRulesTest, AddRunsFromTheCommonFolderAndTellsOfANewArchive) {
  AddChoices c;
  rules.PerformAdd({env.Root() + "/src/a.txt", env.Root() + "/src/sub"}, false, c);
  EXPECT_EQ(v.calls, 1);
  EXPECT_EQ(v.zip.FSpecArgs, (V{"a.txt", "sub/*.*"}));
  EXPECT_TRUE(v.zip.AddOptions.Has(zip::AddOptsEnum::AddDirNames));
  EXPECT_FALSE(v.zip.AddOptions.Has(zip::AddOptsEnum::AddEncrypt));
  EXPECT_EQ(v.log, (V{"searching", "searching done", "archive file made"}));
  EXPECT_TRUE(ui.Messages().empty());
}

// The password queue answers three adds in turn. The first answer, nullopt (Cancel), means no
// component call; "secret" is checked from inside the call and cleared afterwards; the empty
// answer means no encryption. Only the second and third adds reach a call.
TEST_F(AddCommandRulesTest, APasswordEncryptsACancelAddsNothing) {
  AddChoices c;
  c.AddUsePassword = true;
  v.passwords = {std::nullopt, std::string("secret"), std::string()};
  rules.PerformAdd({env.Root() + "/src/a.txt"}, false, c);
  EXPECT_EQ(v.calls, 0);
  v.onCall = [this] { EXPECT_EQ(v.zip.Password, "secret"); };
  rules.PerformAdd({env.Root() + "/src/a.txt"}, false, c);
  EXPECT_TRUE(v.zip.AddOptions.Has(zip::AddOptsEnum::AddEncrypt));
  EXPECT_TRUE(v.zip.Password.empty());  // forgotten after the run
  v.onCall = nullptr;
  rules.PerformAdd({env.Root() + "/src/a.txt"}, false, c);  // an empty password: no encryption
  EXPECT_FALSE(v.zip.AddOptions.Has(zip::AddOptsEnum::AddEncrypt));
  EXPECT_EQ(v.calls, 2);
}

TEST_F(AddCommandRulesTest, TheEnginesRefusalsAreShownAfterTheRun) {
  // onCall plays the engine, reporting a refusal through the archiver's message callback during
  // the run. The rules gather it into one box shown after the run, which the pushed OK answers.
  v.onCall = [this] { v.zip.OnMessage(v.zip, 5, "a.txt: permission denied"); };
  ui.PushAnswer(plat::MsgResult::OK);
  rules.PerformAdd({env.Root() + "/src/a.txt"}, false, AddChoices{});
  const V m = ui.Messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].rfind("Some files could not be added:\n", 0), 0u);
  EXPECT_NE(m[0].find("permission denied"), std::string::npos);
}

TEST_F(AddCommandRulesTest, NewArchiveGetsItsExtensionAndReplacesOnlyWhenTheUserSaysSo) {
  // An empty file choice is a cancelled dialog and makes nothing.
  ui.PushFiles({});
  EXPECT_FALSE(rules.NewArchive());
  env.Write(env.Root() + "/old.zip", "x");
  // "old" gets .zip added, which hits the existing old.zip. The No answer keeps it, and the Yes
  // answer below replaces it and loads the new name.
  ui.PushFiles({env.Root() + "/old"});
  ui.PushAnswer(plat::MsgResult::No);
  EXPECT_FALSE(rules.NewArchive());
  EXPECT_TRUE(fs::exists(env.Root() + "/old.zip"));
  ui.PushFiles({env.Root() + "/old"});
  ui.PushAnswer(plat::MsgResult::Yes);
  EXPECT_TRUE(rules.NewArchive());
  EXPECT_FALSE(fs::exists(env.Root() + "/old.zip"));  // in the Trash
  EXPECT_EQ(v.log, V{"load " + env.Root() + "/old.zip"});
  EXPECT_EQ(ui.Messages()[0], env.Root() + "/old.zip\nThis file already exists.\n\nReplace existing file?");
}

}  // namespace
