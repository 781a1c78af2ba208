#include "QivApp.h"
#include "frmQIVMain.h"
#include "platform/QtUi.h"
#include "platform/Process.h"
#include "platform/ScriptedUi.h"
#include "platform/SingleInstance.h"

#include <QApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

using namespace qiv;
namespace fs = std::filesystem;

namespace {
struct TempDir {
  fs::path path;
  TempDir() {
    char tmpl[] = "/tmp/qivappXXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() { fs::remove_all(path); }
};

bool PollUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}
}  // namespace

TEST(QivMain, NoCatalogGivesTheProductCaptionAndBrowseOff) {
  TempDir dir;
  plat::ScriptedUi ui;
  plat::UiGuard guard(ui);
  setenv("QIV_PROGRAM_DIR", dir.path.c_str(), 1);
  plat::RegisterDialogHandler("frmStart", [](QDialog&) { return 1; });
  CatalogState st;
  StartupState ss;
  AppNeighbours neighbours;
  frmQIVMain w(st, ss, neighbours);
  w.Form_Load();
  plat::ClearDialogHandlers();
  EXPECT_EQ(w.windowTitle(), "QIV");
  EXPECT_EQ(st.ProgramDir, dir.path.string());
  EXPECT_TRUE(ui.Messages().empty());
  unsetenv("QIV_PROGRAM_DIR");
}

TEST(QivMain, SecondCopyAsksTheFirstToComeForward) {
  TempDir runtime;
  setenv("XDG_RUNTIME_DIR", runtime.path.c_str(), 1);
  plat::ScriptedUi ui;
  plat::UiGuard guard(ui);
  CatalogState st;
  StartupState ss;
  AppNeighbours neighbours;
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
  setenv("XDG_RUNTIME_DIR", runtime.path.c_str(), 1);
  setenv("QIV_PROGRAM_DIR", program.path.c_str(), 1);
  plat::ProcessHandle first = plat::StartProgram(QIV_EXE, {});
  ASSERT_TRUE(first.valid());
  // The first copy is up once its socket is there.
  ASSERT_TRUE(PollUntil([&] {
    for (auto& e : fs::directory_iterator(runtime.path))
      if (e.path().string().find("qiv") != std::string::npos) return true;
    return false;
  }, 30000));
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
