// TDlgRename: renaming the archive.
#include "OpsFixture.h"

TEST_F(Ops, RenameTheArchive) {
  auto w = Window();
  const std::string zip = Demo();
  // taken.zip exists before the archive is renamed, so the last rename must be refused and the
  // content "x" kept.
  arvoktest::ScratchEnv::Write(env.Root() + "/taken.zip", "x");
  w->LoadArchive(zip);
  // Each step types a name and clicks OK, and says whether the dialog must refuse that name.
  struct Step {
    std::string text;
    bool refused;
  };
  std::vector<Step> steps;
  OnDialog("TDlgRename", [&](QDialog& d) {
    auto& x = static_cast<TDlgRename&>(d);
    EXPECT_EQ(plat::S(Widget<QLabel>(x, "lblCurrentName")->text()),
              FileNamePart(TFrmMainTesting::ZipArchiver(*w).ZipFilename()));
    for (const Step& s : steps) {
      Widget<QLineEdit>(x, "edtNewName")->setText(plat::Q(s.text));
      // A refused name raises one message box, so its OK answer is queued before the click.
      if (s.refused) ui.PushAnswer(plat::MsgResult::OK);
      Widget<QPushButton>(x, "OKBtn")->click();
      EXPECT_EQ(x.result() == QDialog::Accepted, !s.refused) << s.text;
    }
    return x.result();
  });
  // "../x", "a/b" and "" each bring "Invalid file name."; "tools2" is accepted, gets ".zip", and
  // the old file is gone.
  steps = {{"../x", true}, {"a/b", true}, {"", true}, {"tools2", false}};
  w->mnuRenameArchiveClick();
  EXPECT_EQ(ui.Messages(), (V{"Invalid file name.", "Invalid file name.", "Invalid file name."}));
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(*w).ZipFilename(), env.Root() + "/tools2.zip");
  EXPECT_FALSE(fs::exists(zip));
  // The archive's own extension is added to a name without one.
  for (const auto& [text, expect] : std::vector<std::pair<std::string, std::string>>{
           {"t.gz", "t.gz.zip"}, {"ab", "ab.zip"}, {"tools2.old", "tools2.old"}, {"ab", "ab.old"}}) {
    steps = {{text, false}};
    w->mnuRenameArchiveClick();
    EXPECT_EQ(TFrmMainTesting::ZipArchiver(*w).ZipFilename(), env.Root() + "/" + expect);
  }
  // After all these renames the session's recent list holds only the final name.
  EXPECT_EQ(TFrmMainTesting::Session(*w).recent, V{env.Root() + "/ab.old"});
  ui.ClearTranscript();
  steps = {{"taken.zip", false}};
  ui.PushAnswer(plat::MsgResult::OK);
  w->mnuRenameArchiveClick();
  // A rename onto a file that exists is refused: that file keeps its content and the archive keeps
  // its name.
  EXPECT_EQ(ui.Messages(), V{env.Root() + "/taken.zip\nThis file already exists."});
  EXPECT_EQ(testsupport::ReadFile(env.Root() + "/taken.zip"), "x");
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(*w).ZipFilename(), env.Root() + "/ab.old");
}
