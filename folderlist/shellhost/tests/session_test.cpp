#include "shellhost/Session.h"

#include "folderlist/FolderListTree.h"
#include "platform/Registry.h"
#include "platform/RegistryTesting.h"
#include "platform/ScriptedUi.h"
#include "testsupport/Env.h"
#include "testsupport/TempDir.h"
#include "testsupport/Ui.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace shellhost;
using plat::reg::Hive;
using plat::reg::Key;

namespace {

constexpr const char* kApproved = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";
constexpr const char* kVantro = "{26E892A0-76A2-11D0-AF20-444553540000}";

class HostTest : public ::testing::Test {
protected:
  void SetUp() override {
    root_ = dir_.path();
    env_.emplace_back("HOME", (root_ / "home").string());
    env_.emplace_back("XDG_CONFIG_HOME", (root_ / "home/.config").string());
    env_.emplace_back("XDG_DATA_HOME", (root_ / "home/.local/share").string());
    fs::create_directories(root_ / "home/Desktop");
    std::ofstream(root_ / "a.txt") << "a";
  }
  // A handler key for files with its class, library and approval.
  void Handler(const std::string& name, const std::string& clsid, const std::string& library, bool approve) {
    Key::Open(Hive::ClassesRoot, "*\\ShellEx\\ContextMenuHandlers\\" + name, true).WriteString("", clsid);
    Key::Open(Hive::ClassesRoot, "CLSID\\" + clsid + "\\InprocServer32", true).WriteString("", library);
    if (approve) Key::Open(Hive::LocalMachine, kApproved, true).WriteString(clsid, "x");
  }
  testsupport::TempDir dir_{"shellhost"};
  fs::path root_;
  std::deque<testsupport::ScopedEnv> env_;
  plat::reg::ScopedStore store_;
};

TEST_F(HostTest, OnlyApprovedHandlersWithARealLibraryAreFound) {
  std::ofstream(root_ / "lib.so") << "not really";
  fs::create_directories(root_ / "dir.so");
  Handler("Good", "{00000000-0000-0000-0000-000000000001}", (root_ / "lib.so").string(), true);
  Handler("Relative", "{00000000-0000-0000-0000-000000000002}", "lib.so", true);
  Handler("Missing", "{00000000-0000-0000-0000-000000000003}", (root_ / "gone.so").string(), true);
  Handler("NotApproved", "{00000000-0000-0000-0000-000000000004}", (root_ / "lib.so").string(), false);
  Handler("Folder", "{00000000-0000-0000-0000-000000000005}", (root_ / "dir.so").string(), true);
  Handler("NoClass", "not a class", (root_ / "lib.so").string(), true);
  auto found = FindHandlers(false);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].keyName, "Good");
  EXPECT_EQ(found[0].library, (root_ / "lib.so").string());
  EXPECT_TRUE(FindHandlers(true).empty());

  // A library that does not load is skipped quietly.
  Session s;
  EXPECT_EQ(s.Open({(root_ / "a.txt").string()}), 0);
  EXPECT_EQ(plat::menu::GetMenuItemCount(s.Menu()), 0);
}

TEST_F(HostTest, NamesResolveToAbsolutePaths) {
  std::vector<std::string> out;
  std::string bad;
  fs::current_path(root_);
  ASSERT_TRUE(ResolveNames({"a.txt", "./a.txt", root_.string() + "/"}, out, &bad));
  EXPECT_EQ(out, (std::vector<std::string>{(root_ / "a.txt").string(), (root_ / "a.txt").string(), root_.string()}));
  EXPECT_FALSE(ResolveNames({"a.txt", "missing"}, out, &bad));
  EXPECT_EQ(bad, "missing");
}

TEST_F(HostTest, TheExtensionThroughTheHost) {
  testsupport::ScriptedUiScope ui;
  std::string error;
  ASSERT_TRUE(RegisterLibrary(VANTRO_LIBRARY, true, &error)) << error;
  EXPECT_EQ(Key::Open(Hive::ClassesRoot, std::string("CLSID\\") + kVantro + "\\InprocServer32").ReadString(""),
            fs::canonical(VANTRO_LIBRARY).string());
  fs::create_directories(root_ / "target");
  ASSERT_TRUE(folderlist::AddFolderToGroup(folderlist::kUngrouped, (root_ / "target").string()));

  Session s;
  ASSERT_EQ(s.Open({(root_ / "a.txt").string()}), 1);
  auto item = plat::menu::GetMenuItem(s.Menu(), 1);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->text, "&Vantro (move)");
  EXPECT_EQ(s.HelpText(kFirstId + 5), "Moves selected files to " + (root_ / "target").string());
  EXPECT_EQ(s.Invoke(kFirstId + 5), plat::com::S_OK);
  EXPECT_TRUE(fs::exists(root_ / "target/a.txt"));
  EXPECT_EQ(s.Invoke(kFirstId + 6), plat::com::E_INVALIDARG);
  s.Close();

  // The file moved onto its own folder: the handler answers S_OK, but the
  // failure is counted for the host's exit code.
  Session again;
  ASSERT_EQ(again.Open({(root_ / "target/a.txt").string()}), 1);
  ui.ui.PushAnswer(plat::MsgResult::OK);
  const InvokeOutcome failed = again.InvokeAndCount(kFirstId + 5);
  EXPECT_EQ(failed.hr, plat::com::S_OK);
  EXPECT_EQ(failed.fileErrors, 1);
  ASSERT_EQ(ui.ui.Messages().size(), 1u);
  EXPECT_NE(ui.ui.Messages()[0].find("the source and the target are the same"), std::string::npos);
  EXPECT_TRUE(fs::exists(root_ / "target/a.txt"));
  again.Close();
  EXPECT_EQ(s.KeptLoaded(), 0);

  // A folder finds the handler under Folder.
  Session f;
  EXPECT_EQ(f.Open({(root_ / "target").string()}), 1);
  f.Close();

  ASSERT_TRUE(RegisterLibrary(VANTRO_LIBRARY, false, &error)) << error;
  Session none;
  EXPECT_EQ(none.Open({(root_ / "target/a.txt").string()}), 0);
  EXPECT_FALSE(RegisterLibrary((root_ / "gone.so").string(), true, &error));
  EXPECT_NE(error.find("gone.so"), std::string::npos);
}

}  // namespace
