// Archives the archive manager writes through Add and through the quick-add
// verb, tested by unzip and 7z.
#include "ArvokTestEnv.h"
#include "TFrmMainTesting.h"
#include "testsupport/QtUi.h"

#include <QDialog>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace arvok;

namespace {

// Holds a peer's program name and the fixed arguments of its test command.
struct Peer {
  QString program;
  QStringList args;
};

// Runs a peer's test of the archive; "" when it passed, else its output.
std::string PeerTest(const Peer& p, const std::string& zip, const std::string& password) {
  QStringList args = p.args;
  if (!password.empty())
    args << (p.program == "unzip" ? QStringList{"-P", plat::Q(password)} : QStringList{"-p" + plat::Q(password)});
  args << plat::Q(zip);
  QProcess proc;
  proc.start(QStandardPaths::findExecutable(p.program), args);
  // Waits up to a minute. A timeout, crash or nonzero exit returns the output, which fails the
  // comparison with an empty string.
  proc.waitForFinished(60000);
  if (proc.exitStatus() == QProcess::NormalExit && proc.exitCode() == 0) return "";
  return (proc.readAllStandardOutput() + proc.readAllStandardError()).toStdString();
}

struct CrossCheck : testsupport::QtUiTest {
  arvoktest::ScratchEnv env;
};

}  // namespace

TEST_F(CrossCheck, ArchivesWrittenByAddAndQuickAddPassUnzipAnd7z) {
  std::vector<Peer> peers;
  if (!QStandardPaths::findExecutable("unzip").isEmpty()) peers.push_back({"unzip", {"-t", "-q"}});
  if (!QStandardPaths::findExecutable("7z").isEmpty()) peers.push_back({"7z", {"t", "-bd"}});
  if (peers.empty()) GTEST_SKIP() << "neither unzip nor 7z is installed";

  const std::string src = env.Root() + "/src";
  env.Write(src + "/readme.txt", "read me\n");
  std::string text;
  // 4000 similar lines give a file large enough to compress, so the compression setting affects
  // the result.
  for (int i = 0; i < 4000; ++i) text += "line " + std::to_string(i) + " of a compressible file\n";
  env.Write(src + "/docs/long.txt", text);
  env.Write(src + "/docs/deeper/empty.dat", "");
  struct Case {
    const char* name;
    int compression;
    const char* password;
  } cases[] = {{"level9.zip", 0, ""}, {"level0.zip", 4, ""}, {"secret.zip", 1, "pa55"}};
  for (const auto& c : cases) {
    TFrmMain w;
    const std::string zip = env.Root() + "/" + c.name;
    w.LoadArchive(zip);
    TFrmMainTesting::Session(w).add.AddCompressionIndex = c.compression;
    TFrmMainTesting::Session(w).add.AddIncludeFolders = true;
    TFrmMainTesting::Session(w).add.AddSpanIndex = 2;
    TFrmMainTesting::Session(w).add.AddUsePassword = *c.password != 0;
    if (TFrmMainTesting::Session(w).add.AddUsePassword)
      OnDialog("TDlgPassword", [&](QDialog& d) {
        // Both fields get the same text so the password dialog accepts it.
        d.findChild<QLineEdit*>("EdtPassword")->setText(c.password);
        d.findChild<QLineEdit*>("EdtConfirm")->setText(c.password);
        d.accept();
        return 1;
      });
    w.PerformAdd({src}, false);
    // Expects three entries from the three files written above.
    ASSERT_EQ(TFrmMainTesting::ZipArchiver(w).Count(), 3) << c.name;
    for (const auto& p : peers) EXPECT_EQ(PeerTest(p, zip, c.password), "") << p.program.toStdString() << " " << c.name;
    // The handler captures c by reference, so it is cleared before the next case, whose add must
    // not find it.
    plat::ClearDialogHandlers();
  }
  // The quick-add verb.
  auto* w = new TFrmMain({"-d", src});
  w->CommandLineStep();
  delete w;
  for (const auto& p : peers) EXPECT_EQ(PeerTest(p, env.Root() + "/src.zip", ""), "") << p.program.toStdString();
}
