// TDlgEntryPassword: the password of an encrypted entry, asked while it is
// extracted, viewed or tested.
#include "OpsFixture.h"
#include "TDlgEntryPassword.h"

// A wrong password for entry that the engine rejects at its check. The
// classic encryption checks a password by one byte (our reader takes either
// of the two check bytes writers use), and the header is random per write,
// so a fixed wrong password passes that check now and then; the one typed
// is probed with the tool, through the same engine, until one is refused.
static std::string PasswordRejectedFor(const std::string& zip, const std::string& entry, const std::string& scratch) {
  for (int k = 0; k < 200; ++k) {
    const std::string cand = "wrong" + std::to_string(k);
    QProcess probe;
    probe.start(ZIPCLI_EXE, {"extract", plat::Q(zip), plat::Q(scratch + "/probe" + std::to_string(k)), "--password",
                             plat::Q(cand), plat::Q(entry)});
    probe.waitForFinished(-1);
    const std::string said = (probe.readAllStandardOutput() + probe.readAllStandardError()).toStdString();
    if (said.find(": " + entry + ": wrong password\n") != std::string::npos) return cand;
  }
  ADD_FAILURE() << "no wrong password found that the check rejects for " << entry;
  return "wrong";
}

// Encrypted entries ask for their password: once for all entries that
// share it, again after a wrong one; Skip and Cancel; nothing is kept.
TEST_F(Ops, EncryptedEntriesAskForTheirPassword) {
  const std::string secret = "Tr0ub4dor&3x";
  const std::string t = Tree({{"plain.txt", "plain\n"}, {"one.txt", "first secret\n"}, {"two.txt", "second\n"}});
  const std::string zip = Zip(env.Root() + "/locked.zip", t, {"plain.txt"});
  {
    std::string why;
    plat::ProcessHandle h =
        plat::StartProgram(ZIPCLI_EXE, {"add", zip, "--password", secret, "one.txt", "two.txt"}, t, &why);
    ASSERT_EQ(plat::WaitForProgram(h, false), 0) << why;
  }
  auto w = Window();
  w->LoadArchive(zip);
  auto extractAll = [&](const std::string& folder) {
    OnDialog("TDlgExtract", [&, folder](QDialog& d) {
      auto& x = static_cast<TDlgExtract&>(d);
      Widget<arvok::TIniCombo>(x, "ExtractDir")->setEditText(plat::Q(folder));
      Widget<QRadioButton>(x, "rdExtractAll")->setChecked(true);
      Widget<QCheckBox>(x, "ckOverwrite")->setChecked(true);
      Widget<QPushButton>(x, "BtnOkay")->click();
      return x.result();
    });
    w->BtnExtractClick();
  };
  // A wrong password is asked again; the right one serves the next entry too.
  std::vector<std::string> prompts;
  std::vector<std::string> typed = {PasswordRejectedFor(zip, "one.txt", env.Root()), secret};
  OnDialog("TDlgEntryPassword", [&](QDialog& d) {
    prompts.push_back(plat::S(Widget<QLabel>(d, "lblPrompt")->text()));
    EXPECT_EQ(Widget<QLineEdit>(d, "EdtPassword")->echoMode(), QLineEdit::Password);
    if (typed.empty()) return int(TDlgEntryPassword::Cancel);
    Widget<QLineEdit>(d, "EdtPassword")->setText(plat::Q(typed.front()));
    typed.erase(typed.begin());
    return int(TDlgEntryPassword::Use);
  });
  extractAll(env.Root() + "/out");
  ASSERT_EQ(prompts.size(), 2u);
  EXPECT_NE(prompts[0].find("one.txt"), std::string::npos) << prompts[0];
  EXPECT_NE(prompts[1].find("wrong"), std::string::npos) << prompts[1];
  EXPECT_EQ(testsupport::ReadFile(env.Root() + "/out/one.txt"), "first secret\n");
  EXPECT_EQ(testsupport::ReadFile(env.Root() + "/out/two.txt"), "second\n");
  EXPECT_EQ(testsupport::ReadFile(env.Root() + "/out/plain.txt"), "plain\n");
  EXPECT_TRUE(ui.Messages().empty()) << ui.Messages().front();
  // Never kept: the next run asks again, and the password is nowhere stored.
  EXPECT_TRUE(TFrmMainTesting::ZipArchiver(*w).Password.empty());
  // Cancel ends the operation at that entry.
  prompts.clear();
  ui.answerDefaults = true;
  extractAll(env.Root() + "/again");
  ui.answerDefaults = false;
  EXPECT_EQ(prompts.size(), 1u);
  EXPECT_FALSE(fs::exists(env.Root() + "/again/one.txt"));
  EXPECT_FALSE(fs::exists(env.Root() + "/again/two.txt"));
  // The test asks too, and passes with the password.
  typed = {secret};
  prompts.clear();
  std::string text;
  OnDialog("TFrmView", [&](QDialog& d) {
    text = static_cast<TFrmView&>(d).Text();
    return 0;
  });
  w->mnuTestClick();
  EXPECT_EQ(prompts.size(), 1u);
  EXPECT_NE(text.find("No errors detected"), std::string::npos) << text;
  // Unattended: no one is asked; the entries fail as before.
  TFrmMainTesting::ZipArchiver(*w).Unattended = true;
  prompts.clear();
  ui.answerDefaults = true;
  extractAll(env.Root() + "/quiet");
  ui.answerDefaults = false;
  EXPECT_TRUE(prompts.empty());
  EXPECT_FALSE(fs::exists(env.Root() + "/quiet/one.txt"));
  EXPECT_TRUE(fs::exists(env.Root() + "/quiet/plain.txt"));
  for (const auto& f : fs::recursive_directory_iterator(env.Root())) {
    if (f.is_regular_file() && f.path().string().find("/out/") == std::string::npos && f.path() != zip) {
      EXPECT_EQ(testsupport::ReadFile(f.path().string()).find(secret), std::string::npos) << f.path();
    }
  }
}
