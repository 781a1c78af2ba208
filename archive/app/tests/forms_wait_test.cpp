// TdlgWait: the virus scan's wait, the scanner's report, abort and failure.
#include "ToolsFixture.h"

TEST_F(Tools, VirusScanRunsTheScannerAndShowsItsReport) {
  const std::string src = env.Root() + "/src";
  testsupport::WriteFile(src + "/docs/a.txt", "a\n");
  const std::string zip = MakeZip(env.Root() + "/Data.zip", src);
  const std::string scanner = env.Root() + "/my tools/fake scan";
  Script(scanner, "printf 'Report of %s\\n' \"$2\" > \"$1\"\nls \"$2\" >> \"$1\"\n");
  WriteVirusSettings({scanner, "%f %d", false});
  TFrmMain w;
  TFrmMainTesting::Session(w).offerAssociation = false;  // the association question has tests of its own
  w.LoadArchive(zip);
  const std::string scan = TempFolder() + "/vs";

  // No at the question: nothing extracted.
  ui.PushAnswer(plat::MsgResult::No);
  w.mnuVirusScanClick();
  EXPECT_EQ(ui.Messages(), (V{"Scan the contents of Data.zip for virus infection?"}));
  EXPECT_FALSE(fs::exists(scan));

  std::string caption, report;
  OnDialog("TFrmView", [&](QDialog& d) {
    caption = plat::S(d.windowTitle());
    report = plat::S(d.findChild<QPlainTextEdit*>("TextViewer")->toPlainText());
    return 0;
  });
  OnDialog("TdlgWait", [](QDialog& d) {
    auto& wait = static_cast<TdlgWait&>(d);
    wait.FormActivate();
    EXPECT_TRUE(ProcessEventsUntil([&] { return wait.WaitEnded; }));
    return wait.result();
  });
  ui.PushAnswer(plat::MsgResult::Yes);
  w.mnuVirusScanClick();
  EXPECT_EQ(caption, kScanReportCaption);
  EXPECT_EQ(report, "Report of " + scan + "/\ndocs\n");
  EXPECT_FALSE(fs::exists(scan));

  // No report and a scanner that ends with 1, the status of "found
  // something": the completion message says the status and what it means.
  Script(scanner, "exit 1\n");
  ui.ClearTranscript();
  ui.PushAnswer(plat::MsgResult::Yes);
  ui.PushAnswer(plat::MsgResult::OK);
  w.mnuVirusScanClick();
  EXPECT_EQ(ui.Messages().back(),
            "Virus scanning operation complete.\nThe scanner ended with status 1, which most scanners give when they "
            "found an infected file.");
  EXPECT_FALSE(fs::exists(TempFolder() + "/vsp.txt"));
}

TEST_F(Tools, VirusScanAbortAndStartFailure) {
  const std::string zip = env.Root() + "/a.zip";
  // An empty stored file: the extraction before the scan has nothing to say.
  arvoktest::WriteZip(zip, {{"x.txt", 0, 0}});
  const std::string scanner = env.Root() + "/endless";
  const std::string pidFile = env.Root() + "/scan.pid";
  Script(scanner, "echo $$ > '" + pidFile + ".tmp' && mv '" + pidFile + ".tmp' '" + pidFile + "'\nexec sleep 600\n");
  WriteVirusSettings({scanner, "", false});
  TFrmMain w;
  TFrmMainTesting::Session(w).offerAssociation = false;  // the association question has tests of its own
  w.LoadArchive(zip);
  std::string label;
  OnDialog("TdlgWait", [&](QDialog& d) {
    auto& wait = static_cast<TdlgWait&>(d);
    wait.FormActivate();
    EXPECT_TRUE(ProcessEventsUntil([&] { return fs::exists(pidFile); }));
    wait.reject();  // Escape and the close button are Abort
    label = plat::S(wait.LabelText());
    EXPECT_TRUE(wait.WaitEnded);
    return wait.result();
  });
  ui.PushAnswer(plat::MsgResult::Yes);
  ui.PushAnswer(plat::MsgResult::OK);
  w.mnuVirusScanClick();
  EXPECT_EQ(label, "Returning to Arvok ...");
  EXPECT_EQ(ui.Messages().back(), kScanComplete);
  const int pid = ReadPid(pidFile);
  ASSERT_GT(pid, 0);
  EXPECT_FALSE(Gone(pid));  // the scanner runs on
  ::kill(pid, SIGTERM);
  EXPECT_TRUE(ProcessEventsUntil([&] { return Gone(pid); }));

  // A scanner that cannot start: the reason, and no wait.
  WriteVirusSettings({env.Root() + "/missing scanner", "", false});
  plat::ClearDialogHandlers();
  ui.ClearTranscript();
  ui.PushAnswer(plat::MsgResult::Yes);
  ui.PushAnswer(plat::MsgResult::OK);
  w.mnuVirusScanClick();
  ASSERT_EQ(ui.Messages().size(), 2u);
  EXPECT_EQ(ui.Messages()[1].rfind("Unable to start the virus scanner:\n", 0), 0u);
  EXPECT_FALSE(fs::exists(TempFolder() + "/vs"));
}
