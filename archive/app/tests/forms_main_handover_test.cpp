// Start-up with real processes: later starts of the program hand their
// archive to a running window (this test's own), or start their own.
#include "ArvokTestEnv.h"
#include "TFrmMainTesting.h"
#include "ZipFixture.h"
#include "app/Settings.h"
#include "app/StartupRules.h"
#include "platform/Registry.h"
#include "platform/ScriptedUi.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <filesystem>
#include <gtest/gtest.h>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace arvok;
namespace fs = std::filesystem;

namespace {

// QApplication keeps references to argc and argv for its whole life, so both sit in static storage
// rather than on a constructor's stack.
int argc_ = 1;
char arg0_[] = "arvok_handover_test";
char* argv_[] = {arg0_, nullptr};

// Waits for what a child program does; the bound only ends a wait that
// would never end (a loaded machine takes seconds to start a program).
bool PumpUntil(const std::function<bool()>& done, int ms = 60000) {
  QElapsedTimer t;
  t.start();
  // Events are processed between checks so the window's socket reads and queued opens can run
  // while the test waits; each pass sleeps about 15 ms at most.
  while (!done() && t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(5);
  }
  // done() is checked once more so that a condition met just as the bound runs out still counts as
  // success.
  return done();
}

struct Child {
  QProcess p;
  explicit Child(const QStringList& args, const QString& folder = {}) {
    p.setProgram(ARVOK_EXE);
    if (!folder.isEmpty()) p.setWorkingDirectory(folder);
    p.setArguments(args);
    p.start();
    // waitForStarted blocks for up to Qt's default 30 seconds.
    p.waitForStarted();
  }
  // Runs the child to its end while this process answers it.
  int Finish(int ms = 60000) {
    // Result codes: the exit code on a normal exit, -1 if the child still runs after ms, and -2 if
    // it crashed. For example, a child killed by a signal gives -2.
    PumpUntil([&] { return p.state() == QProcess::NotRunning; }, ms);
    if (p.state() != QProcess::NotRunning) return -1;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
  }
  // A child still running when the test ends is killed and reaped, so it cannot outlive the test
  // and hand its archive to a later test's window.
  ~Child() {
    if (p.state() != QProcess::NotRunning) {
      p.kill();
      p.waitForFinished();
    }
  }
};

// Members are built in declaration order, so guard gets an already built ui and is destroyed
// before it.
struct HandOver : ::testing::Test {
  arvoktest::ScratchEnv env;
  plat::ScriptedUi ui;
  plat::UiGuard guard{ui};
  HandOver() {
    // The application is created once per process and never deleted; later tests reuse it.
    static QApplication* app = new QApplication(argc_, argv_);
    (void)app;
    // Any UI request that the test has not scripted fails the test instead of blocking.
    ui.onUnexpected = [](const std::string& what) { ADD_FAILURE() << "unexpected: " << what; };
  }
  std::string Zip(const std::string& name) {
    const std::string p = env.Root() + "/" + name;
    arvoktest::WriteZip(p, {{"x.txt"}});
    return p;
  }
};

}  // namespace

TEST_F(HandOver, LaterStartsOpenTheirArchiveInTheRunningWindow) {
  TFrmMain w;
  ASSERT_FALSE(w.SocketPath().empty());
  // The name with a space checks that the path reaches the window as one argument.
  for (const char* name : {"one.zip", "two words.zip"}) {
    const std::string z = Zip(name);
    Child c({QString::fromStdString(z)});
    EXPECT_EQ(c.Finish(), 0) << name;
    EXPECT_TRUE(PumpUntil([&] { return TFrmMainTesting::ZipArchiver(w).ZipFilename() == z; })) << name;
    // A count of 1 shows that the window read the single-entry archive that was just written.
    EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).Count(), 1);
  }
  EXPECT_EQ(TFrmMainTesting::Session(w).peerActivations, 2);
  // A relative name means the starter's folder, not the window's.
  const std::string rel = Zip("rel.zip");
  // The child runs in the scratch root with a bare name, so the window must receive rel, the
  // starter's full path.
  Child c({"rel.zip"}, QString::fromStdString(env.Root()));
  EXPECT_EQ(c.Finish(), 0);
  EXPECT_TRUE(PumpUntil([&] { return TFrmMainTesting::ZipArchiver(w).ZipFilename() == rel; }));
}

TEST_F(HandOver, NoHandOverWithTwoArgumentsOrReuseOff) {
  TFrmMain w;
  const std::string before = TFrmMainTesting::ZipArchiver(w).ZipFilename();
  const std::string p = Zip("p.zip");
  // Each window's socket file is counted, so a child that opens its own window shows up as one
  // more socket.
  auto sockets = [] { return PeerSockets().size(); };
  for (QStringList args : {QStringList{"-r", QString::fromStdString(p)}, QStringList{QString::fromStdString(p), "q"}}) {
    const size_t had = sockets();
    Child c(args);
    // A window of its own: it listens too.
    EXPECT_TRUE(PumpUntil([&] { return sockets() > had; })) << args.join(' ').toStdString();
    EXPECT_EQ(c.p.state(), QProcess::Running);
    EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).ZipFilename(), before);
    EXPECT_EQ(TFrmMainTesting::Session(w).peerActivations, 0);
  }
  // With ReuseWindows stored as 0, even a single archive argument gets a window of its own.
  plat::reg::Key::Open(plat::reg::Hive::CurrentUser, kSettingsKey, true).WriteDword("ReuseWindows", 0);
  const size_t had = sockets();
  Child c({QString::fromStdString(p)});
  EXPECT_TRUE(PumpUntil([&] { return sockets() > had; }));
  EXPECT_EQ(c.p.state(), QProcess::Running);
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).ZipFilename(), before);
}

TEST_F(HandOver, ALoneRActivatesThePeerAndFails) {
  TFrmMain w;
  Child c({"-r"});
  // Exit code 1 and text on standard error, yet the peer is still activated once.
  EXPECT_EQ(c.Finish(), 1);
  EXPECT_FALSE(c.p.readAllStandardError().isEmpty());
  PumpUntil([&] { return TFrmMainTesting::Session(w).peerActivations == 1; });
  EXPECT_EQ(TFrmMainTesting::Session(w).peerActivations, 1);
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).ZipFilename(), "");
}

TEST_F(HandOver, AStaleSocketIsSkippedAndRemoved) {
  TFrmMain w;
  const std::string stale = SocketFolder() + "/99999999.sock";
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, stale.c_str());
  // bind creates the socket file; closing the descriptor without listen leaves a file that no one
  // answers.
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  close(fd);  // nobody listens any more
  // The pause gives the touch a later time than w's socket, so the stale file sorts first.
  QThread::msleep(20);
  TouchSocket(stale);  // and it looks like the last activated window
  ASSERT_EQ(PeerSockets().front(), stale);
  const std::string z = Zip("s.zip");
  Child c({QString::fromStdString(z)});
  EXPECT_EQ(c.Finish(), 0);
  EXPECT_TRUE(PumpUntil([&] { return TFrmMainTesting::ZipArchiver(w).ZipFilename() == z; }));
  EXPECT_FALSE(fs::exists(stale));
}

TEST_F(HandOver, AnOpenDuringAnOperationWaitsForIt) {
  TFrmMain w;
  // The call stays open until EndCall, so the hand-over is queued rather than applied.
  w.Progress().BeginCall();  // an engine call is running
  const std::string z = Zip("later.zip");
  Child c({QString::fromStdString(z)});
  EXPECT_EQ(c.Finish(), 0);  // accepted at once
  w.ProcessPendingOpens();   // looked at while the call runs: put off
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).ZipFilename(), "");
  w.Progress().EndCall();
  EXPECT_TRUE(PumpUntil([&] { return TFrmMainTesting::ZipArchiver(w).ZipFilename() == z; }));
}

TEST_F(HandOver, TheLastActivatedWindowReceives) {
  TFrmMain w1, w2;
  ASSERT_NE(w1.SocketPath(), w2.SocketPath());
  for (TFrmMain* target : {&w1, &w2, &w1}) {
    // Each touch is 20 ms after the last, so the target's socket is the most recent one. The loop
    // gives w1 two activations and w2 one.
    QThread::msleep(20);
    TouchSocket(target->SocketPath());
    const std::string z = Zip("to" + std::to_string(target == &w1 ? 1 : 2) + ".zip");
    Child c({QString::fromStdString(z)});
    EXPECT_EQ(c.Finish(), 0);
    EXPECT_TRUE(PumpUntil([&] { return TFrmMainTesting::ZipArchiver(*target).ZipFilename() == z; }));
  }
  EXPECT_EQ(TFrmMainTesting::Session(w1).peerActivations, 2);
  EXPECT_EQ(TFrmMainTesting::Session(w2).peerActivations, 1);
}
