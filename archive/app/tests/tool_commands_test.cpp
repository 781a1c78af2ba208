// The Tools commands (Checkout, Virus Scan) driven through a main window
// without widgets.
#include "ArvokTestEnv.h"
#include "FakeMainView.h"
#include "ZipFixture.h"
#include "app/MainRules.h"
#include "app/Paths.h"
#include "app/ToolRules.h"
#include "platform/ScriptedUi.h"
#include "testsupport/Files.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace arvok;
using V = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

class ToolRulesTest : public ::testing::Test {
protected:
  arvoktest::ScratchEnv env;
  plat::ScriptedUi ui;
  plat::UiGuard guard{ui};
  arvoktest::FakeMainView v;
  std::string &folder = v.session.checkout.folder, &groupFolder = v.session.checkout.groupFolder;
  CheckoutRecord& made = v.session.checkout.made;
  int &limit = v.session.checkout.limit, &choice = v.session.checkout.choice;
  ToolRules rules{v.session, v};
  std::string zipPath = env.Root() + "/Data.zip";

  void SetUp() override {
    arvoktest::WriteZip(zipPath, {{"docs/a.txt"}});
    v.Open(zipPath);
    // The component "extracts" each archive as one file.
    v.onCall = [this] { env.Write(v.zip.ExtrBaseDir + "/docs/a.txt", "a\n"); };
  }
  static void Script(const std::string& path, const std::string& body) {
    arvoktest::ScratchEnv::Write(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
  }
};

TEST_F(ToolRulesTest, CheckoutMakesTheFolderAndGroupAndUndoesOnlyThat) {
  rules.Checkout();  // cancelled
  ASSERT_EQ(v.checkoutAsks.size(), 1u);
  EXPECT_TRUE(v.checkoutAsks[0].second);
  EXPECT_EQ(v.calls, 0);

  v.checkout = CheckoutAnswer{env.Root() + "/out", "Data", 10, IconsAllFiles};
  rules.Checkout();
  const std::string group = SpecialFolderPath(SpecialFolder::Programs) + "/Data";
  EXPECT_EQ(folder, env.Root() + "/out");
  EXPECT_EQ(groupFolder, group);
  EXPECT_EQ(limit, 10);
  EXPECT_EQ(choice, IconsAllFiles);
  EXPECT_TRUE(made.folderMade);
  EXPECT_TRUE(fs::exists(env.Root() + "/out/docs/a.txt"));
  EXPECT_TRUE(fs::is_directory(group));

  ui.PushAnswer(plat::MsgResult::Yes);
  rules.OfferCheckoutCleanup();
  EXPECT_EQ(ui.Messages(), V{"Delete checkout Folders?\n  " + env.Root() + "/out\n  " + group});
  EXPECT_FALSE(fs::exists(env.Root() + "/out"));
  EXPECT_FALSE(fs::exists(group));
  EXPECT_TRUE(folder.empty() && groupFolder.empty());
  rules.OfferCheckoutCleanup();  // nothing left to offer
  EXPECT_EQ(ui.Messages().size(), 1u);
}

// The disk fills while the files are written: the checkout says so and
// takes away what it made, in a folder of its own or one that was there.
TEST_F(ToolRulesTest, ACheckoutThatFailsLeavesNothingItMade) {
  v.onCall = [this] {
    env.Write(v.zip.ExtrBaseDir + "/setup.sh", "#!/bin/sh\n");
    v.zip.OnMessage(v.zip, 1, "docs/a.txt: No space left on device");
  };
  ui.answerDefaults = true;
  const std::string group = SpecialFolderPath(SpecialFolder::Programs) + "/Data";
  env.Write(env.Root() + "/there/kept.txt", "kept\n");
  for (const std::string& out : {env.Root() + "/out", env.Root() + "/there"}) {
    SCOPED_TRACE(out);
    ui.ClearTranscript();
    v.checkout = CheckoutAnswer{out, "Data", 10, IconsAllFiles};
    rules.Checkout();
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0], "Some files could not be extracted:\ndocs/a.txt: No space left on device");
    EXPECT_FALSE(fs::exists(out + "/setup.sh"));
    EXPECT_FALSE(fs::exists(group));
    EXPECT_TRUE(folder.empty() && groupFolder.empty());
    rules.OfferCheckoutCleanup();  // nothing to offer
    EXPECT_EQ(ui.Messages().size(), 1u);
  }
  EXPECT_FALSE(fs::exists(env.Root() + "/out"));
  EXPECT_EQ(testsupport::ReadFile(env.Root() + "/there/kept.txt"), "kept\n");
}

TEST_F(ToolRulesTest, VirusScanWithoutAScannerOffersTheSettings) {
  ui.PushAnswer(plat::MsgResult::No);
  ui.PushAnswer(plat::MsgResult::Yes);
  rules.VirusScan();
  rules.VirusScan();
  EXPECT_EQ(ui.Messages(), (V{NoScannerQuestion(), NoScannerQuestion()}));
  EXPECT_EQ(v.log, V{"applications settings"});
}

TEST_F(ToolRulesTest, VirusScanShowsTheScannersReportAndCleansUp) {
  const std::string scanner = env.Root() + "/scan";
  Script(scanner, "printf 'Report of %s\\n' \"$2\" > \"$1\"\nls \"$2\" >> \"$1\"\n");
  WriteVirusSettings({scanner, "%f %d", false});
  ui.PushAnswer(plat::MsgResult::Yes);
  rules.VirusScan();
  const std::string scan = TempFolder() + "/vs";
  ASSERT_EQ(v.reports.size(), 1u);
  EXPECT_EQ(v.reports[0].first, kScanReportCaption);
  EXPECT_EQ(v.reports[0].second, "Report of " + scan + "/\ndocs\n");
  EXPECT_FALSE(fs::exists(scan));

  // No report: the completion message, with the scanner's status.
  Script(scanner, "exit 3\n");
  ui.PushAnswer(plat::MsgResult::Yes);
  ui.PushAnswer(plat::MsgResult::OK);
  rules.VirusScan();
  EXPECT_EQ(ui.Messages().back(),
            "Virus scanning operation complete.\nThe scanner ended with status 3, which commonly means it met an "
            "error.");
}

// A scanner that ends with a status other than 0 and writes no report:
// the status is said with what it commonly means (1: something infected
// found; above 128: stopped by a signal; else an error) and what the
// scanner wrote on its error output, in a warning. One that cannot be
// started is named with the system's reason.
TEST_F(ToolRulesTest, VirusScanSaysWhyTheScannerFailed) {
  const std::string scanner = env.Root() + "/scan";
  const std::string done = "Virus scanning operation complete.\nThe scanner ended with status ";
  const struct {
    const char* body;
    fs::perms mode;
    std::string said;
  } rows[] = {
      {"exit 1\n", fs::perms::owner_all, done + "1, which most scanners give when they found an infected file."},
      {"echo 'cannot open the signature database' >&2\nexit 2\n", fs::perms::owner_all,
       done + "2, which commonly means it met an error. It said:\ncannot open the signature database"},
      {"kill -9 $$\n", fs::perms::owner_all, done + "137, which commonly means it was stopped by signal 9."},
      {"exit 0\n", fs::perms::owner_read | fs::perms::owner_write,
       "Unable to start the virus scanner:\n" + scanner + ": Permission denied"},
  };
  WriteVirusSettings({scanner, "%f %d", false});
  for (const auto& row : rows) {
    SCOPED_TRACE(row.body);
    Script(scanner, row.body);
    fs::permissions(scanner, row.mode);
    ui.ClearTranscript();
    ui.PushAnswer(plat::MsgResult::Yes);
    ui.PushAnswer(plat::MsgResult::OK);
    rules.VirusScan();
    EXPECT_EQ(ui.Messages().back(), row.said);
    EXPECT_EQ(ui.Transcript().back().icon,
              row.said.rfind(done, 0) == 0 ? plat::MsgIcon::Exclamation : plat::MsgIcon::Critical);
    EXPECT_FALSE(fs::exists(TempFolder() + "/vserr.txt"));
  }
}

// A group whose name leaves no room for the menu files' endings still gets
// its menu (the names cut to fit); a menu that cannot be written is said.
TEST_F(ToolRulesTest, TheCheckoutsMenuGroupIsWrittenOrSaid) {
  const std::string group(250, 'g');
  v.checkout = CheckoutAnswer{env.Root() + "/out", group, 10, IconsAllFiles};
  rules.Checkout();
  EXPECT_TRUE(ui.Messages().empty()) << ::testing::PrintToString(ui.Messages());
  ASSERT_FALSE(made.directoryFile.empty());
  ASSERT_FALSE(made.menuFile.empty());
  const std::string menu = testsupport::ReadFile(made.menuFile);
  EXPECT_NE(menu.find("<Directory>" + fs::path(made.directoryFile).filename().string() + "</Directory>"),
            std::string::npos)
      << menu;
  rules.DeleteCheckoutFolders();
  EXPECT_FALSE(fs::exists(made.directoryFile));

  // The menus' folder is taken by a file.
  const std::string menus = env.Root() + "/home/.config/menus/applications-merged";
  fs::remove_all(menus);
  env.Write(menus, "not a folder\n");
  ui.answerDefaults = true;
  v.checkout = CheckoutAnswer{env.Root() + "/out", "Data", 10, IconsAllFiles};
  rules.Checkout();
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].rfind("Unable to write the menu group Data:\n", 0), 0u) << ui.Messages()[0];
  rules.DeleteCheckoutFolders();
}

}  // namespace
