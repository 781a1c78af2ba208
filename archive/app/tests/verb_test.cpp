// The command-line verbs driven through a main window without widgets; the
// component's calls are recorded, not run (forms_main_verbs_test.cpp runs them
// with the real engines).
#include "ArvokTestEnv.h"
#include "FakeMainView.h"
#include "ZipFixture.h"
#include "app/VerbRules.h"
#include "platform/ScriptedUi.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace arvok;
using V = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

// What one extract call was set up with.
struct Extraction {
  std::string folder;
  V specs;
  bool overwrite = false, dirNames = false;
};

class VerbRulesTest : public ::testing::Test {
protected:
  arvoktest::ScratchEnv env;
  plat::ScriptedUi ui;
  plat::UiGuard guard{ui};
  arvoktest::FakeMainView v;
  std::string& title = v.session.caption;
  DropAddChoices& choices = v.session.drop;
  DropRules drops{v.session, v};
  VerbRules rules{v.session, drops, v};
  std::string zipPath = env.Root() + "/dl/tools.zip";
  std::vector<Extraction> extractions;

  void SetUp() override {
    ui.onUnexpected = [](const std::string& what) { ADD_FAILURE() << "unexpected: " << what; };
    fs::create_directories(env.Root() + "/dl");
    arvoktest::WriteZip(zipPath, {{"readme.txt"}, {"docs/a.txt"}});
    // The first call opens the archive named; the later ones extract.
    v.onCall = [this] {
      if (v.zip.ZipFilename().empty()) {
        v.zip.SetZipFilename(zipPath);
        return;
      }
      extractions.push_back({v.zip.ExtrBaseDir, v.zip.FSpecArgs,
                             v.zip.ExtrOptions.Has(zip::ExtrOptsEnum::ExtrOverWrite),
                             v.zip.ExtrOptions.Has(zip::ExtrOptsEnum::ExtrDirNames)});
    };
  }
};

TEST_F(VerbRulesTest, ExtractVerbsChooseTheirFolderAndOptions) {
  const std::string beside = env.Root() + "/dl/tools";
  // -t: the folder beside the archive, made when missing; -h: the archive's own.
  EXPECT_EQ(rules.Run({"-t", zipPath}), 0);
  EXPECT_TRUE(fs::is_directory(beside));
  v.zip.SetZipFilename("");
  EXPECT_EQ(rules.Run({"-h", zipPath}), 0);
  ASSERT_EQ(extractions.size(), 2u);
  EXPECT_EQ(extractions[0].folder, beside);
  EXPECT_EQ(extractions[1].folder, env.Root() + "/dl/");
  // Neither asks before it extracts, so neither replaces a file.
  for (const Extraction& x : extractions) {
    EXPECT_EQ(x.specs, V{"*.*"});
    EXPECT_FALSE(x.overwrite);
    EXPECT_TRUE(x.dirNames);
  }
  EXPECT_EQ(title, "Arvok");
  EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(VerbRulesTest, ExtractToProposesTheFolderBesideTheArchiveAndTakesTheChoice) {
  ExtractChoice c;
  c.folder = env.Root() + "/chosen";
  c.overwrite = true;
  c.dirNames = false;
  v.extractTo = c;
  EXPECT_EQ(rules.Run({"-e", zipPath}), 0);
  EXPECT_EQ(v.extractToShown, V{env.Root() + "/dl/tools"});
  EXPECT_EQ(title, "Arvok - Extract to");
  EXPECT_EQ(v.zip.ApplicationTitle, "Arvok - Extract to");
  ASSERT_EQ(extractions.size(), 1u);
  EXPECT_EQ(extractions[0].folder, c.folder);
  EXPECT_TRUE(fs::is_directory(c.folder));
  EXPECT_TRUE(extractions[0].overwrite);
  EXPECT_FALSE(extractions[0].dirNames);
  // Cancelled: nothing is made or extracted, and the run has not failed.
  v.zip.SetZipFilename("");
  v.extractTo = std::optional<ExtractChoice>();
  EXPECT_EQ(rules.Run({"-e", zipPath}), 0);
  EXPECT_EQ(extractions.size(), 1u);
  EXPECT_FALSE(fs::exists(env.Root() + "/dl/tools"));
}

TEST_F(VerbRulesTest, AMissingPathIsSaidAndFailsTheRun) {
  const std::string missing = env.Root() + "/nope.zip";
  for (const char* verb : {"-e", "-t", "-h", "-d", "-x", "-a"}) {
    ui.PushAnswer(plat::MsgResult::OK);
    EXPECT_EQ(rules.Run({verb, missing}), 1) << verb;
    EXPECT_EQ(ui.Messages().back(), "Path " + missing + " does not exist!") << verb;
  }
  EXPECT_EQ(v.calls, 0);
  EXPECT_TRUE(v.log.empty());
}

// A file that is no archive is named in the one box that refuses it.
TEST_F(VerbRulesTest, AFileThatIsNoArchiveIsNamedWhenRefused) {
  const std::string text = env.Root() + "/notanarchive.txt";
  env.Write(text, "plain text, no archive at all\n");
  v.onCall = [&] { v.zip.SetZipFilename(text); };
  for (const char* verb : {"-t", "-h", "-e"}) {
    ui.ClearTranscript();
    ui.PushAnswer(plat::MsgResult::OK);
    EXPECT_EQ(rules.Run({verb, text}), 1) << verb;
    ASSERT_EQ(ui.Messages().size(), 1u) << verb;
    EXPECT_EQ(ui.Messages()[0].rfind(text + "\n", 0), 0u) << ui.Messages()[0];
    EXPECT_NE(ui.Messages()[0].find("not a valid Zip archive"), std::string::npos) << ui.Messages()[0];
    EXPECT_EQ(ui.Transcript().back().icon, plat::MsgIcon::Critical) << verb;
    EXPECT_FALSE(v.zip.Unattended) << verb;
  }
}

TEST_F(VerbRulesTest, AVerbWithoutItsArgumentIsSaidAndFailsTheRun) {
  const std::string noArchive = "The parameter is incorrect: no archive was named.";
  const std::string noFile = "The parameter is incorrect: no file or folder was named.";
  const struct {
    const char* verb;
    std::string said;
  } cases[] = {{"-e", noArchive}, {"-x", noArchive}, {"-t", noArchive},
               {"-h", noArchive}, {"-a", noFile},    {"-d", noFile}};
  for (const auto& c : cases) {
    ui.PushAnswer(plat::MsgResult::OK);
    EXPECT_EQ(rules.Run({c.verb}), 1) << c.verb;
    ASSERT_FALSE(ui.Messages().empty()) << c.verb;
    EXPECT_EQ(ui.Messages().back(), c.said) << c.verb;
    EXPECT_EQ(ui.Transcript().back().icon, plat::MsgIcon::Critical) << c.verb;
  }
  EXPECT_EQ(ui.Messages().size(), std::size(cases));
  EXPECT_EQ(v.calls, 0);
  EXPECT_TRUE(v.log.empty());
  // "-s" alone resets nothing and says nothing; no arguments at all neither.
  EXPECT_EQ(rules.Run({"-s"}), 0);
  EXPECT_EQ(rules.Run({}), 0);
  EXPECT_EQ(ui.Messages().size(), std::size(cases));
}

TEST_F(VerbRulesTest, AFailedExtractTakesAwayTheFoldersItMade) {
  // The component refuses the extraction: -t's folder and -e's chosen
  // folders (made several deep) go again; a folder that was there stays.
  v.onCall = [this] {
    if (v.zip.ZipFilename().empty()) v.zip.SetZipFilename(zipPath);
    else v.zip.LastErrCode = zip::msg::ZipNotOpened;
  };
  fs::create_directories(env.Root() + "/kept");
  ExtractChoice c;
  c.folder = env.Root() + "/kept/new/deeper";
  v.extractTo = c;
  ui.PushAnswer(plat::MsgResult::OK);
  EXPECT_EQ(rules.Run({"-t", zipPath}), 1);
  EXPECT_FALSE(fs::exists(env.Root() + "/dl/tools"));
  v.zip.SetZipFilename("");
  EXPECT_EQ(rules.Run({"-e", zipPath}), 1);
  EXPECT_FALSE(fs::exists(env.Root() + "/kept/new"));
  EXPECT_TRUE(fs::is_directory(env.Root() + "/kept"));
  // A folder the extraction put something in stays.
  v.onCall = [this] {
    if (v.zip.ZipFilename().empty()) return v.zip.SetZipFilename(zipPath);
    arvoktest::ScratchEnv::Write(v.zip.ExtrBaseDir + "/part.txt", "part");
    v.zip.LastErrCode = zip::msg::ZipNotOpened;
  };
  v.zip.SetZipFilename("");
  EXPECT_EQ(rules.Run({"-t", zipPath}), 1);
  EXPECT_TRUE(fs::exists(env.Root() + "/dl/tools/part.txt"));
}

TEST_F(VerbRulesTest, QuickAddMakesANewArchiveBesideTheFirstPath) {
  const std::string doc = env.Root() + "/dl/report.doc", notes = env.Root() + "/dl/notes.txt";
  env.Write(doc, "r");
  env.Write(notes, "n");
  env.Write(env.Root() + "/dl/report.zip", "taken");
  v.onCall = [this] { v.log.push_back("open " + v.zip.ZipFilename()); };
  EXPECT_EQ(rules.Run({"-d", doc, notes}), 0);
  EXPECT_EQ(v.addedWith, (V{doc, notes}));
  EXPECT_TRUE(v.keptFolderNames);
  EXPECT_EQ(v.addChoices.AddActionIndex, 0);
  EXPECT_EQ(v.addChoices.AddCompressionIndex, 0);
  EXPECT_EQ(v.addChoices.AddSpanIndex, 2);
  EXPECT_TRUE(v.addChoices.AddIncludeFolders);
  EXPECT_FALSE(v.addChoices.AddSaveFolderInfo || v.addChoices.AddUsePassword);
  EXPECT_EQ(title, "Arvok - Add to Archive");
  EXPECT_EQ(v.zip.ApplicationTitle, "Arvok - Add to Archive");
  // The name taken is report[2].zip: the call that opens it is the only one.
  EXPECT_EQ(v.calls, 1);
  // A missing later file: the message, nothing added, the run failed.
  v.addedWith.clear();
  ui.PushAnswer(plat::MsgResult::OK);
  EXPECT_EQ(rules.Run({"-d", doc, env.Root() + "/gone.txt"}), 1);
  EXPECT_TRUE(v.addedWith.empty());
}

TEST_F(VerbRulesTest, TheAddSfxAndRegistrationVerbsLeadToTheirWindows) {
  const std::string a = env.Root() + "/dl/a.txt", b = env.Root() + "/dl/b.txt";
  env.Write(a, "a");
  env.Write(b, "b");
  EXPECT_EQ(rules.Run({"-x", zipPath}), 0);
  EXPECT_EQ(v.log, (V{"target " + zipPath, "sfx wizard"}));
  v.log.clear();
  EXPECT_EQ(rules.Run({"-a", a, b}), 0);
  EXPECT_EQ(v.log, (V{"target " + env.Root() + "/dl/a.zip", "drop 2"}));
  // -s takes no file: any word resets the registration, without a box.
  v.log.clear();
  EXPECT_EQ(rules.Run({"-s", "register"}), 0);
  EXPECT_TRUE(v.log.empty());
  EXPECT_TRUE(ui.Messages().empty());
}

}  // namespace
