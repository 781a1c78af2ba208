// The checkout's shortcuts and group menu files pass the desktop's own
// validator.
#include "ArvokTestEnv.h"
#include "app/ToolsRules.h"
#include "platform/Process.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace arvok;

// Builds a two-file tree, with one name holding blanks and an ampersand, writes a shortcut for
// each file plus the group's directory file, and passes each of them to the validator; an exit
// status of 0 counts as a pass, and a failure prints the file's text.
TEST(CrossCheck, CheckoutDesktopFilesValidate) {
  const std::string validate = plat::FindProgram("desktop-file-validate");
  // The check is skipped, rather than failed, when the validator is not on PATH.
  if (validate.empty()) GTEST_SKIP() << "desktop-file-validate missing";
  arvoktest::ScratchEnv env;
  const std::string tree = env.Root() + "/tools";
  testsupport::WriteFile(tree + "/readme.txt", "read me\n");
  testsupport::WriteFile(tree + "/my notes & plans.txt", "notes\n");
  const std::string group = env.Root() + "/home/.local/share/applications/tools";
  std::filesystem::create_directories(group);
  CheckoutWalker w;
  w.choice = IconsAllFiles;
  w.groupFolder = group;
  w.CreateCheckoutIcons(tree);
  // IconsAllFiles gives one shortcut for each of the two files in the tree.
  ASSERT_EQ(w.written.size(), 2u);
  const GroupMenuFiles m = WriteGroupMenu("tools", group);
  ASSERT_FALSE(m.directoryFile.empty());
  std::vector<std::string> files = w.written;
  files.push_back(m.directoryFile);
  for (const auto& f : files) {
    plat::ProcessHandle h = plat::StartProgram(validate, {f});
    ASSERT_TRUE(h.valid());
    EXPECT_EQ(plat::WaitForProgram(h, false), 0) << f << "\n" << testsupport::ReadFile(f);
  }
}
