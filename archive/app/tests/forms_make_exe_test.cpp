/*
 * Drives the self-extractor wizard on a freshly packed tools.zip, page by page through its
 * buttons, with the message-box answers queued beforehand. It checks the caution question, the
 * summary list and the replace question for an existing program or link, and the settings the
 * archiver is left with. A second test stubs out RunProgram to check the Finished page's test run
 * and its temporary folder. It then converts the program back to a .zip through the main window.
 */
#include "FormsTesting.h"
#include "SfxTestKit.h"
#include "TDlgMakeExe.h"
#include "TFrmMainTesting.h"
#include "Widgets.h"
#include "app/MainRules.h"
#include "testsupport/Files.h"
#include "testsupport/QtUi.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringListModel>
#include <filesystem>

using namespace arvok;
using testsupport::Click;
namespace fs = std::filesystem;

namespace {

struct Sfx : testsupport::QtUiTest {
  arvoktest::ScratchEnv env;
  std::string zip;
  // Every test gets its own scratch folder holding a tools.zip of the source tree; a failed pack
  // is only an EXPECT failure, so the test goes on.
  Sfx() {
    env.Set(kDesktopAssociationEnv, "0");
    arvoktest::WriteSourceTree(env.Root());
    zip = env.Root() + "/tools.zip";
    EXPECT_TRUE(arvoktest::PackSourceTree(ZIPCLI_EXE, env.Root(), zip));
  }
  static TDlgMakeExe& W(QDialog& d) { return static_cast<TDlgMakeExe&>(d); }
  // The enabled state of Back, Next and Create, in that order, matching the literal vectors the
  // tests compare against.
  static std::vector<bool> Buttons(TDlgMakeExe& m) {
    return {Widget<QPushButton>(m, "btnBack")->isEnabled(), Widget<QPushButton>(m, "btnNext")->isEnabled(),
            Widget<QPushButton>(m, "btnCreate")->isEnabled()};
  }
};

}  // namespace

TEST_F(Sfx, PagesButtonsCautionAndSummary) {
  TFrmMain w;
  w.LoadArchive(zip);
  // With a .zip loaded only Make EXE is offered; once the .exe is loaded the two menu items swap.
  EXPECT_TRUE(TFrmMainTesting::mnuMakeEXE(w)->isEnabled());
  EXPECT_FALSE(TFrmMainTesting::mnuMakeZIP(w)->isEnabled());
  const std::string exe = env.Root() + "/tools.exe";
  OnDialog("TDlgMakeExe", [&](QDialog& d) {
    TDlgMakeExe& m = W(d);
    EXPECT_EQ(m.Page(), SfxIntro);
    EXPECT_EQ(Widget<arvok::EllipsisPanel>(m, "pnlInputFile")->FullText().toStdString(), zip);
    EXPECT_EQ(Widget<QLineEdit>(m, "edtCaption")->text(), "Arvok Self-Extractor");
    EXPECT_EQ(Buttons(m), (std::vector<bool>{false, true, true}));
    // Four Next clicks go from the intro page to the options page.
    for (int i = 0; i < 4; ++i) Click(&m, "btnNext");
    EXPECT_EQ(m.Page(), SfxOptions);
    Widget<QLineEdit>(m, "edtExtractTo")->setText("/opt/out");
    Widget<QLineEdit>(m, "edtCommand")->setText("run.sh");
    Click(&m, "cbAutoRun");
    Click(&m, "rgOverwrite_2");
    // Auto-run with the third overwrite choice makes Next and Back both ask the caution question,
    // and No on either leaves the page on the options.
    ui.PushAnswer(plat::MsgResult::No);
    Click(&m, "btnNext");
    ui.PushAnswer(plat::MsgResult::No);
    Click(&m, "btnBack");
    EXPECT_EQ(m.Page(), SfxOptions);
    EXPECT_EQ(
        ui.Messages().back(),
        "This option should be used with caution. Files will be extracted without any user input.\n\nContinue Anyway?");
    ui.PushAnswer(plat::MsgResult::Yes);
    Click(&m, "btnNext");
    EXPECT_EQ(m.Page(), SfxSummary);
    EXPECT_EQ(Widget<QLabel>(m, "lblExeName")->text(), "Ready to create tools.exe");
    // The summary has six lines in a fixed order; the command line is shown with a trailing space,
    // and the third overwrite choice reads Never.
    EXPECT_EQ(m.SummaryModel->stringList(),
              (QStringList{"Default unzip folder: /opt/out", "Window title: Arvok Self-Extractor",
                           "Command to execute: run.sh ", "Overwrite Action: Never", "Display run checkbox: yes",
                           "Unzip automatically: yes"}));
    // A link at the program's name, even one that points nowhere, is asked
    // about as a file there is: No leaves it as it was.
    fs::create_symlink("gone.exe", exe);
    ui.PushAnswer(plat::MsgResult::No);
    Click(&m, "btnNext");
    EXPECT_EQ(m.Page(), SfxSummary);
    EXPECT_EQ(ui.Messages().back(), exe + "\n\nThis file already exists.\nReplace existing file?");
    EXPECT_EQ(fs::read_symlink(exe), "gone.exe");
    fs::remove(exe);
    // An existing program and No: nothing written, the page stays.
    arvoktest::ScratchEnv::Write(exe, "old");
    ui.PushAnswer(plat::MsgResult::No);
    Click(&m, "btnNext");
    EXPECT_EQ(m.Page(), SfxSummary);
    EXPECT_EQ(ui.Messages().back(), exe + "\n\nThis file already exists.\nReplace existing file?");
    EXPECT_EQ(fs::file_size(exe), 3u);
    ui.PushAnswer(plat::MsgResult::Yes);
    Click(&m, "btnNext");
    EXPECT_EQ(m.Page(), SfxFinished);
    EXPECT_EQ(Buttons(m), (std::vector<bool>{true, false, false}));
    EXPECT_GT(fs::file_size(exe), 3u);
    // Emptying the model shows that going Back to the summary rebuilds its six rows from the
    // settings.
    m.SummaryModel->setStringList({});
    Click(&m, "btnBack");
    EXPECT_EQ(m.Page(), SfxSummary);
    EXPECT_EQ(m.SummaryModel->rowCount(), 6);
    ui.PushAnswer(plat::MsgResult::No);
    Click(&m, "btnNext");             // creates again over its own program
    EXPECT_EQ(m.Page(), SfxSummary);  // ... after asking, and No stays
    // The question starts with the program's path followed by two newlines, so "This file already
    // exists." sits at the path's length plus 2.
    EXPECT_EQ(ui.Messages().back().find("This file already exists."),
              std::string(plat::S(plat::Q(exe).toLower())).size() + 2);
    return 0;
  });
  w.ShowSfxWizard();
  // The component got the wizard's settings.
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).SFXDefaultDir, "/opt/out");
  // The archiver is given the command with a "|" appended after it.
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).SFXCommandLine, "run.sh|");
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).SFXOverWriteMode, zip::OvrOpts::OvrNever);
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).SFXPath,
            QCoreApplication::applicationDirPath().toStdString() + "/ARVOK.SFX");
}

TEST_F(Sfx, FinishedPageTestAndConversionBack) {
  TFrmMain w;
  w.LoadArchive(zip);
  const std::string exe = env.Root() + "/tools.exe";
  OnDialog("TDlgMakeExe", [&](QDialog& d) {
    TDlgMakeExe& m = W(d);
    Click(&m, "btnCreate");
    EXPECT_EQ(m.Page(), SfxFinished);
    // The test runs the program itself, in its folder, unpacking into a
    // folder of its own that is gone once the report has closed, read-only
    // parts and all.
    std::vector<std::pair<std::string, std::string>> runs;
    std::string into;
    bool startable = true;
    // The stub records the program and its working folder, fakes an extraction by writing a file
    // under a folder it then makes read-only, and returns startable so a launch failure can be
    // simulated.
    m.RunProgram = [&](const std::string& p, const std::vector<std::string>& args, const std::string& d, std::string*) {
      EXPECT_EQ(args.size(), 2u);
      if (args.size() == 2 && args[0] == "-d" && fs::is_directory(args[1])) {
        into = args[1];
        testsupport::WriteFile(into + "/docs/deep/b.txt", "b");
        fs::permissions(into + "/docs", fs::perms::owner_read | fs::perms::owner_exec);
      }
      runs.push_back({p, d});
      return startable;
    };
    Click(&m, "Button1");
    EXPECT_EQ(runs.size(), 1u);
    if (!runs.empty()) {
      EXPECT_EQ(runs[0].first, exe);
      EXPECT_EQ(fs::path(runs[0].second) / "", fs::path(env.Root()) / "");
    }
    EXPECT_FALSE(into.empty());
    // The test run's folder lies under TempFolder and is removed afterwards, even with the
    // read-only folder inside it.
    EXPECT_TRUE(into.rfind(TempFolder() + "/", 0) == 0) << into;
    EXPECT_FALSE(fs::exists(into)) << into;
    EXPECT_NE(ui.Transcript().back().kind, "open");
    // Once the program cannot be started, the test reports the opening problem in a box instead.
    startable = false;
    ui.PushAnswer(plat::MsgResult::OK);
    Click(&m, "Button1");
    EXPECT_EQ(ui.Messages().back(), "There was a problem opening the Self-Extracting Zip file.");
    Click(&m, "btnCancel");
    return d.result();
  });
  w.ShowSfxWizard();
  ASSERT_TRUE(fs::exists(exe));
  // Left untouched, the default folder reaches the archiver as "><", and the command line stays
  // empty.
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).SFXDefaultDir, "><");
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).SFXCaption, "Arvok Self-Extractor");
  EXPECT_TRUE(TFrmMainTesting::ZipArchiver(w).SFXCommandLine.empty());

  // Back to a .zip: the existing one is asked about; No keeps both.
  w.LoadArchive(exe);
  EXPECT_TRUE(TFrmMainTesting::mnuMakeZIP(w)->isEnabled());
  EXPECT_FALSE(TFrmMainTesting::mnuMakeEXE(w)->isEnabled());
  // Yes to converting, then No to replacing the existing tools.zip, so both files stay.
  ui.PushAnswer(plat::MsgResult::Yes);
  ui.PushAnswer(plat::MsgResult::No);
  w.mnuMakeZIPClick();
  EXPECT_EQ(ui.Messages()[ui.Messages().size() - 2], "Create a .ZIP archive from " + exe + " ?");
  EXPECT_TRUE(fs::exists(exe));
  fs::remove(zip);
  // With the .zip gone, no replace question comes; OK closes the success box, the .exe is removed
  // and the three-entry .zip is the archive now loaded.
  ui.PushAnswer(plat::MsgResult::Yes);
  ui.PushAnswer(plat::MsgResult::OK);
  w.mnuMakeZIPClick();
  EXPECT_EQ(ui.Messages().back(), "Archive successfully created from " + exe + ".");
  EXPECT_TRUE(fs::exists(zip));
  EXPECT_FALSE(fs::exists(exe));
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).ZipFilename(), zip);
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).Count(), 3);
}
