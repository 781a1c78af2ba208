// TDlgInstall: installing from an archive, the setup it runs and the clean-up.
#include "ToolsFixture.h"

TEST_F(Tools, InstallRunsTheSetupAndCleansUp) {
  const std::string src = env.Root() + "/src";
  // The setup notes its process number and ends.
  Script(src + "/disk1/setup.exe", "echo $$ > pid.tmp && mv pid.tmp pid\nexit 0\n");
  testsupport::WriteFile(src + "/disk1/data.txt", "data\n");
  const std::string zip = MakeZip(env.Root() + "/Install.zip", src);
  TFrmMain w;
  TFrmMainTesting::Session(w).offerAssociation = false;  // the association question has tests of its own
  w.LoadArchive(zip);
  ASSERT_TRUE(TFrmMainTesting::mnuInstall(w)->isEnabled());
  EXPECT_FALSE(TFrmMainTesting::mnuCheckout(w)->isEnabled());
  EXPECT_EQ(plat::S(TFrmMainTesting::BtnCheckout(w)->text()), "Install");
  const std::string base = TempFolder() + "/ZipInstall";

  std::string shown;
  OnDialog("TDlgInstall", [&](QDialog& d) {
    auto& i = static_cast<TDlgInstall&>(d);
    shown = plat::S(i.InstallFile());
    i.SetMinimize(false);
    return int(QDialog::Accepted);
  });
  // The user presses OK once the setup has ended.
  ui.before = [&](const std::string& text) {
    if (text.rfind("When ", 0) != 0) return;
    ASSERT_TRUE(ProcessEventsUntil([&] { return fs::exists(base + "/pid"); }));
    const int pid = ReadPid(base + "/pid");
    ASSERT_TRUE(ProcessEventsUntil([&] { return ProcState(pid) == 'Z'; }));
  };
  ui.PushAnswer(plat::MsgResult::OK);
  w.BtnCheckoutClick();
  EXPECT_EQ(shown, "disk1/setup.exe");
  EXPECT_EQ(ui.Messages(), (V{InstallWhenText("setup.exe")}));
  EXPECT_FALSE(fs::exists(base));
  EXPECT_TRUE(ui.QueueEmpty());
}

// A setup that ends with a failure status is said, with its status.
TEST_F(Tools, InstallSaysASetupThatFailed) {
  const std::string src = env.Root() + "/src";
  Script(src + "/setup.exe", "echo $$ > pid.tmp && mv pid.tmp pid\nexit 3\n");
  const std::string zip = MakeZip(env.Root() + "/Install.zip", src);
  TFrmMain w;
  TFrmMainTesting::Session(w).offerAssociation = false;  // the association question has tests of its own
  w.LoadArchive(zip);
  const std::string base = TempFolder() + "/ZipInstall";
  OnDialog("TDlgInstall", [](QDialog&) { return int(QDialog::Accepted); });
  // The user presses OK once the setup has ended.
  ui.before = [&](const std::string& text) {
    if (text.rfind("When ", 0) != 0) return;
    ASSERT_TRUE(ProcessEventsUntil([&] { return fs::exists(base + "/pid"); }));
    const int pid = ReadPid(base + "/pid");
    ASSERT_TRUE(ProcessEventsUntil([&] { return ProcState(pid) == 'Z'; }));
  };
  ui.answerDefaults = true;
  w.mnuInstallClick();
  EXPECT_EQ(ui.Messages(), (V{InstallWhenText("setup.exe"), InstallFailedText("setup.exe", 3)}));
  EXPECT_FALSE(fs::exists(base));
}

TEST_F(Tools, InstallStillRunningLeavesTheFilesAndReapsTheSetup) {
  const std::string src = env.Root() + "/src";
  Script(src + "/setup.exe", "echo $$ > pid.tmp && mv pid.tmp pid\nexec sleep 600\n");
  const std::string zip = MakeZip(env.Root() + "/Install.zip", src);
  TFrmMain w;
  TFrmMainTesting::Session(w).offerAssociation = false;  // the association question has tests of its own
  w.LoadArchive(zip);
  const std::string base = TempFolder() + "/ZipInstall";
  // Left from an earlier install: never overwritten.
  testsupport::WriteFile(base + "/keep.txt", "mine");
  OnDialog("TDlgInstall", [](QDialog&) { return int(QDialog::Accepted); });
  ui.before = [&](const std::string& text) {
    if (text.rfind("When ", 0) == 0) {
      ASSERT_TRUE(ProcessEventsUntil([&] { return fs::exists(base + "/pid"); }));
    }
  };
  const std::string running = InstallNotCompletedText("setup.exe");
  for (auto a :
       {plat::MsgResult::OK, plat::MsgResult::No, plat::MsgResult::OK, plat::MsgResult::Yes, plat::MsgResult::OK})
    ui.PushAnswer(a);
  w.mnuInstallClick();
  EXPECT_EQ(ui.Messages(), (V{InstallWhenText("setup.exe"), running, InstallWhenText("setup.exe"), running,
                              "Files in " + base + " where not removed"}));
  EXPECT_TRUE(fs::exists(base + "/setup.exe"));
  EXPECT_EQ(testsupport::ReadFile(base + "/keep.txt"), "mine");
  EXPECT_FALSE(w.isMinimized());
  // The setup left running is collected once it ends.
  const int pid = ReadPid(base + "/pid");
  ASSERT_GT(pid, 0);
  ::kill(pid, SIGTERM);
  EXPECT_TRUE(ProcessEventsUntil([&] { return Gone(pid); }));
}

TEST_F(Tools, InstallWithoutARunnableSetupOrCancelledRunsNothing) {
  const std::string src = env.Root() + "/src";
  testsupport::WriteFile(src + "/setup.exe", "not a program");  // no executable bit
  for (int i = 0; i < 5; ++i) testsupport::WriteFile(src + "/f" + std::to_string(i) + ".txt", std::string(1000, 'x'));
  const std::string zip = MakeZip(env.Root() + "/Install.zip", src);
  TFrmMain w;
  TFrmMainTesting::Session(w).offerAssociation = false;  // the association question has tests of its own
  w.LoadArchive(zip);
  const std::string base = TempFolder() + "/ZipInstall";
  OnDialog("TDlgInstall", [](QDialog&) { return int(QDialog::Accepted); });
  ui.PushAnswer(plat::MsgResult::OK);
  w.mnuInstallClick();
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].rfind("Unable to start setup.exe:\n", 0), 0u) << ui.Messages()[0];
  EXPECT_FALSE(fs::exists(base));

  // Cancel in the progress dialog: nothing runs, the folder goes.
  ui.ClearTranscript();
  ui.onPump = [&] {
    if (w.Progress().ProgressActive() && !TFrmMainTesting::DlgProgress(w)->Cancelled())
      TFrmMainTesting::DlgProgress(w)->CancelBtnClick();
  };
  ui.answerDefaults = true;  // whatever the component says about the cancel
  w.mnuInstallClick();
  ui.onPump = nullptr;
  for (const auto& m : ui.Messages()) EXPECT_EQ(m.find("Unable to start"), std::string::npos) << m;
  EXPECT_FALSE(fs::exists(base));
}
