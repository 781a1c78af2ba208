// The one path of the main window's commands to the component (RunCommand),
// driven through the commands over a main window without widgets: what the
// engine complains of is said under the command's heading, a cancel is said
// as a cancel, a refusal the component showed is not shown again, and an
// archive another program replaced is read again.
#include "ArvokTestEnv.h"
#include "FakeMainView.h"
#include "ZipFixture.h"
#include "app/AddCommandRules.h"
#include "app/CommandRules.h"
#include "app/DropRules.h"
#include "app/EntryRules.h"
#include "app/ToolRules.h"
#include "app/VerbRules.h"
#include "platform/ScriptedUi.h"
#include "zip/ZipMessages.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace arvok;
using V = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

struct CommandRulesTest : ::testing::Test {
  arvoktest::ScratchEnv env;
  plat::ScriptedUi ui;
  plat::UiGuard guard{ui};
  arvoktest::FakeMainView v;
  std::string zipPath = env.Root() + "/tools.zip";

  void SetUp() override {
    ui.onUnexpected = [](const std::string& what) { ADD_FAILURE() << "unexpected: " << what; };
    ui.answerDefaults = true;
    arvoktest::WriteZip(zipPath, {{"readme.txt"}, {"docs/a.txt"}});
    v.zip.SetZipFilename(zipPath);
    ListingContext ctx;
    v.listing.BuildListing(v.zip.DirEntries, ctx);
  }
  // The engine says this during the next component call (the archive is
  // opened first when it is not).
  void EngineSays(int code, const std::string& text) {
    v.onCall = [this, code, text] {
      if (v.zip.ZipFilename().empty()) return v.zip.SetZipFilename(zipPath);
      v.zip.OnMessage(v.zip, code, text);
    };
  }
};

struct CommandCase {
  const char* name;
  std::function<void(CommandRulesTest&, arvoktest::FakeMainView&)> run;
  std::string failed;     // the heading of the engine's complaints
  std::string cancelled;  // a part of what a cancel says
};

TEST_F(CommandRulesTest, EachCommandHeadsTheEngineComplaintsAndSaysACancelAsACancel) {
  const std::string zip = zipPath;
  const std::vector<CommandCase> cases = {
      {"add",
       [](CommandRulesTest& t, arvoktest::FakeMainView& v) {
         AddChoices c;
         c.AddSpanIndex = 2;
         AddCommandRules(v.session, v).PerformAdd({t.env.Root() + "/new.txt"}, false, c);
       },
       "Some files could not be added", "The add was cancelled: " + zip + " is unchanged."},
      {"delete",
       [](CommandRulesTest&, arvoktest::FakeMainView& v) {
         v.deleteAnswers = {true};
         EntryRules(v.session, v).DeleteSelected();
       },
       "Some files could not be deleted", "The delete was cancelled: " + zip + " is unchanged."},
      {"checkout",
       [](CommandRulesTest& t, arvoktest::FakeMainView& v) {
         v.checkout = CheckoutAnswer{t.env.Root() + "/checkout", "Tools"};
         ToolRules(v.session, v).Checkout();
         ToolRules(v.session, v).DeleteCheckoutFolders();
       },
       "Some files could not be extracted", ""},
      {"extract here",
       [](CommandRulesTest& t, arvoktest::FakeMainView& v) {
         v.zip.SetZipFilename("");
         DropRules drops(v.session, v);
         VerbRules(v.session, drops, v).Run({"-h", t.zipPath});
       },
       "Some files could not be extracted", "The extract was cancelled before every file was extracted"},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.name);
    ui.ClearTranscript();
    v.zip.SetZipFilename(zipPath);
    EngineSays(5, "cannot write the new archive: No space left on device");
    c.run(*this, v);
    EXPECT_EQ(ui.Messages(), V{c.failed + ":\ncannot write the new archive: No space left on device"});

    ui.ClearTranscript();
    v.zip.SetZipFilename(zipPath);
    EngineSays(zip::EngineCancelled, "cancelled");
    c.run(*this, v);
    if (c.cancelled.empty()) continue;  // the command goes on with what was done
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_NE(ui.Messages()[0].find(c.cancelled), std::string::npos) << ui.Messages()[0];
    EXPECT_EQ(ui.Messages()[0].find("could not"), std::string::npos) << ui.Messages()[0];
  }
}

TEST_F(CommandRulesTest, ARefusalTheComponentShowedIsNotShownAgainByTest) {
  const std::string refusal = "The parts of this set are named in a way this program does not read";
  v.onCall = [&] {
    // As the component reports a numbered refusal: its box, then the message.
    v.zip.LastErrCode = zip::msg::PartsNamedOtherwise;
    v.zip.LastMessage = refusal;
    plat::Ui().MessageBox(refusal, "Arvok", plat::MsgButtons::OK, plat::MsgIcon::Critical);
    v.zip.OnMessage(v.zip, 0, refusal);
  };
  EntryRules(v.session, v).Test();
  EXPECT_EQ(ui.Messages(), V{refusal});
  EXPECT_TRUE(v.testReports.empty());

  // A test the engine ran shows its lines.
  v.onCall = [&] { v.zip.OnMessage(v.zip, 0, "No errors detected in compressed data of " + zipPath); };
  EntryRules(v.session, v).Test();
  ASSERT_EQ(v.testReports.size(), 1u);
  EXPECT_EQ(v.testReports[0].size(), 2u);
}

TEST_F(CommandRulesTest, AnArchiveReplacedOnDiskIsReadAgainAndSaid) {
  // The component runs, without boxes of its own (and without engines).
  v.runCalls = true;
  v.zip.Unattended = true;
  // Another program writes a new archive and renames it over the one shown.
  arvoktest::WriteZip(env.Root() + "/other.zip", {{"other.txt"}});
  fs::rename(env.Root() + "/other.zip", zipPath);
  EntryRules(v.session, v).Test();
  ASSERT_EQ(v.zip.DirEntries.size(), 1u);
  EXPECT_EQ(v.zip.DirEntries[0].FileName.str(), "other.txt");
  EXPECT_EQ(ui.Messages(), V{ChangedOnDiskText(zipPath)});

  // Unchanged since: nothing read again, nothing said.
  ui.ClearTranscript();
  EntryRules(v.session, v).Test();
  EXPECT_TRUE(ui.Messages().empty());

  // Written again in place (the same file), or replaced by one of the same
  // size and time: either is another archive.
  const struct {
    const char* how;
    bool inPlace;
  } ways[] = {{"rewritten in place", true}, {"replaced, same size and time", false}};
  for (const auto& w : ways) {
    SCOPED_TRACE(w.how);
    const std::string name = v.zip.DirEntries[0].FileName.str() == "other.txt" ? "OTHER.TXT" : "other.txt";
    arvoktest::WriteZip(env.Root() + "/next.zip", {{name}});
    if (w.inPlace) {
      fs::copy_file(env.Root() + "/next.zip", zipPath, fs::copy_options::overwrite_existing);
    } else {
      fs::last_write_time(env.Root() + "/next.zip", fs::last_write_time(zipPath));
      fs::rename(env.Root() + "/next.zip", zipPath);
    }
    ui.ClearTranscript();
    EntryRules(v.session, v).Test();
    ASSERT_EQ(v.zip.DirEntries.size(), 1u);
    EXPECT_EQ(v.zip.DirEntries[0].FileName.str(), name);
    EXPECT_EQ(ui.Messages(), V{ChangedOnDiskText(zipPath)});
  }
}

// Opening another archive, one not made yet among them, is no change of
// the one shown: nothing is said of it.
TEST_F(CommandRulesTest, OpeningAnotherArchiveIsNotAChangeOnDisk) {
  v.Open(zipPath);
  const std::string fresh = env.Root() + "/fresh.zip";
  const std::string other = env.Root() + "/other.zip";
  arvoktest::WriteZip(other, {{"other.txt"}});
  for (const std::string& path : {fresh, zipPath, other}) {
    SCOPED_TRACE(path);
    ui.ClearTranscript();
    v.Open(path);
    EXPECT_EQ(v.zip.ZipFilename(), path);
    EXPECT_TRUE(ui.Messages().empty()) << ::testing::PrintToString(ui.Messages());
  }
  // Nor is opening one while the one shown has gone from the disk.
  v.Open(zipPath);
  fs::remove(zipPath);
  ui.ClearTranscript();
  v.Open(other);
  EXPECT_EQ(v.zip.ZipFilename(), other);
  EXPECT_TRUE(ui.Messages().empty()) << ::testing::PrintToString(ui.Messages());
}

}  // namespace
