/*
 * Builds a small source tree, packs it with the command-line zip tool and opens the archive in the
 * main window. It then drives the self-extractor wizard straight to Create. The program it writes
 * is tested with the unzip and 7z tools where they are installed. Finally the program is run to
 * extract itself, and the extracted files are compared with what was packed.
 */
#include "SfxTestKit.h"
#include "TDlgMakeExe.h"
#include "TFrmMain.h"
#include "platform/Process.h"
#include "testsupport/Files.h"
#include "testsupport/QtUi.h"

#include <gtest/gtest.h>
#include <filesystem>

using namespace arvok;
using testsupport::Click;
namespace fs = std::filesystem;

namespace {
struct SfxCross : testsupport::QtUiTest {
  arvoktest::ScratchEnv env;
};
}  // namespace

TEST_F(SfxCross, TheWizardsProgramPassesPeersAndExtractsItself) {
  arvoktest::WriteSourceTree(env.Root());
  const std::string zip = env.Root() + "/tools.zip";
  ASSERT_TRUE(arvoktest::PackSourceTree(ZIPCLI_EXE, env.Root(), zip));
  TFrmMain w;
  w.LoadArchive(zip);
  OnDialog("TDlgMakeExe", [&](QDialog& d) {
    Click(&d, "btnCreate");
    EXPECT_EQ(static_cast<TDlgMakeExe&>(d).Page(), SfxFinished);
    return 0;
  });
  w.ShowSfxWizard();
  const std::string exe = env.Root() + "/tools.exe";
  ASSERT_TRUE(fs::exists(exe));
  for (const auto& [peer, args] :
       std::vector<std::pair<std::string, std::vector<std::string>>>{{"unzip", {"-tq", exe}}, {"7z", {"t", exe}}}) {
    const std::string p = plat::FindProgram(peer);
    // A peer tool that is not installed is skipped, so the test still passes on a machine without
    // unzip or 7z.
    if (p.empty()) continue;
    EXPECT_EQ(arvoktest::RunProgram(p, args), 0) << peer;
  }
  const std::string out = env.Root() + "/out";
  EXPECT_EQ(arvoktest::RunProgram(exe, {"-y", "-d", out}), 0);
  EXPECT_EQ(testsupport::ReadFile(out + "/src/a.txt"), "alpha\n");
  EXPECT_EQ(testsupport::ReadFile(out + "/src/sub/b.txt"), std::string(5000, 'b'));
  EXPECT_EQ(testsupport::ReadFile(out + "/src/sub/c d.txt"), "gamma\n");
}
