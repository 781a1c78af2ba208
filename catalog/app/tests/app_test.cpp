#include "QivApp.h"
#include "frmQIVMain.h"
#include "platform/QtUi.h"
#include "platform/Process.h"
#include "platform/ScriptedUi.h"
#include "platform/SingleInstance.h"
#include "testsupport/QtUi.h"
#include "testsupport/TempDir.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

using namespace qiv;
namespace fs = std::filesystem;

namespace {
using testsupport::TempDir;

// Waits for the event, never for a time (the limit only stops a hang).
bool PollUntil(const std::function<bool()>& done, int) { return testsupport::ProcessEventsUntil(done); }
}  // namespace

TEST(QivMain, NoCatalogGivesTheProductCaptionAndBrowseOff) {
  TempDir dir;
  plat::ScriptedUi ui;
  plat::UiGuard guard(ui);
  setenv("QIV_PROGRAM_DIR", dir.path().c_str(), 1);
  plat::RegisterDialogHandler("frmStart", [](QDialog&) { return 1; });
  CatalogState st;
  StartupState ss;
  AppNeighbours neighbours(st, ss);
  frmQIVMain w(st, ss, neighbours);
  w.Form_Load();
  plat::ClearDialogHandlers();
  EXPECT_EQ(w.windowTitle(), "QIV");
  EXPECT_EQ(st.Paths.ProgramDir, dir.path());
  EXPECT_TRUE(ui.Messages().empty());
  unsetenv("QIV_PROGRAM_DIR");
}

// Every neighbour the main window can ask for is set once, here; only the
// search outputs are the main window's own.
TEST(QivMain, EveryNeighbourIsRegistered) {
  CatalogState st;
  StartupState ss;
  AppNeighbours neighbours(st, ss);
  EXPECT_EQ(neighbours.Missing(), std::vector<std::string>{"SearchOutputFor"});
}

TEST(QivMain, SecondCopyAsksTheFirstToComeForward) {
  TempDir runtime;
  setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  plat::ScriptedUi ui;
  plat::UiGuard guard(ui);
  CatalogState st;
  StartupState ss;
  AppNeighbours neighbours(st, ss);
  frmQIVMain w(st, ss, neighbours);
  plat::SingleInstance first("qiv-test");
  ASSERT_TRUE(first.TryBecomePrimary());
  int asked = 0;
  QObject::connect(&first, &plat::SingleInstance::messageReceived, &w, [&](const QByteArray&) {
    ++asked;
    w.ComeForward();
  });
  w.showMinimized();
  plat::SingleInstance second("qiv-test");
  EXPECT_FALSE(second.TryBecomePrimary());
  EXPECT_TRUE(second.SendToPrimary("raise", 10000));
  EXPECT_TRUE(PollUntil([&] { return asked == 1; }, 10000));
  EXPECT_TRUE(w.isVisible());
  EXPECT_FALSE(w.isMinimized());
}

TEST(QivMain, SecondProcessEndsAtOnceWithZero) {
  TempDir runtime, program;
  setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  setenv("QIV_PROGRAM_DIR", program.path().c_str(), 1);
  plat::ProcessHandle first = plat::StartProgram(QIV_EXE, {});
  ASSERT_TRUE(first.valid());
  // The first copy is up once its socket is there (its start lock file
  // comes earlier: a second copy started then could still win the start).
  ASSERT_TRUE(PollUntil(
      [&] {
        struct stat st {};
        return ::lstat((runtime / "qiv.sock").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
      },
      30000));
  plat::ProcessHandle second = plat::StartProgram(QIV_EXE, {});
  ASSERT_TRUE(second.valid());
  // It ends at once (well under a second on a quiet machine); the bound is
  // wide so a loaded machine cannot fail the test.
  EXPECT_TRUE(PollUntil([&] { return plat::PollProgram(second); }, 30000)) << "the second copy ends";
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_FALSE(plat::PollProgram(first)) << "the first copy goes on";
  kill(first.pid, SIGTERM);
  PollUntil([&] { return plat::PollProgram(first); }, 5000);
  unsetenv("QIV_PROGRAM_DIR");
}

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
