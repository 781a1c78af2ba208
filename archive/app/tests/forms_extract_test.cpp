// TDlgExtract: the Extract command's dialog, its folder and what it writes.
#include "OpsFixture.h"
#include "TDlgEntryPassword.h"

// The first Extract for a freshly loaded archive, with no Extract history yet, must open the
// dialog exactly once. Its folder box shows a proposal under the scratch root, Selected is off,
// and All, Overwrite and folder names are ticked. OK then writes the entries with their folder
// paths and records the folder as the only history item.
TEST_F(Ops, ExtractProposesTheFolderOnceAndExtracts) {
  auto w = Window();
  const std::string zip = Demo();
  w->LoadArchive(zip);
  ASSERT_GT(TFrmMainTesting::ZipArchiver(*w).Count(), 0);
  // Counts how often the handler runs, so a second opening of the dialog from one click would fail
  // the check below.
  int calls = 0;
  OnDialog("TDlgExtract", [&](QDialog& d) {
    auto& x = static_cast<TDlgExtract&>(d);
    ++calls;
    EXPECT_EQ(plat::S(x.windowTitle()), "Extract Files");
    EXPECT_EQ(plat::S(Widget<arvok::TIniCombo>(x, "ExtractDir")->currentText()), env.Root() + "/tools");
    // Selected is disabled here because no row has been selected yet; the later runs select a row
    // first and see it enabled.
    EXPECT_FALSE(Widget<QRadioButton>(x, "rdExtractSelected")->isEnabled());
    EXPECT_TRUE(Widget<QRadioButton>(x, "rdExtractAll")->isChecked());
    EXPECT_TRUE(Widget<QCheckBox>(x, "ckOverwrite")->isChecked() && Widget<QCheckBox>(x, "ckUseDirNames")->isChecked());
    Widget<QPushButton>(x, "BtnOkay")->click();
    return x.result();
  });
  // The click opens the dialog, and the handler registered by OnDialog answers it; the handler's
  // return value is taken as the dialog's result.
  w->BtnExtractClick();
  EXPECT_EQ(calls, 1);
  // Because ckUseDirNames was ticked, the entry keeps its Docs/Letters/Old path under the chosen
  // folder.
  EXPECT_EQ(testsupport::ReadFile(env.Root() + "/tools/Docs/Letters/Old/1999.txt"), "Old.\n");
  EXPECT_EQ(LoadHistoryItems(kHistoryKey, "Extract"), V{env.Root() + "/tools"});
  // Extracting leaves no password behind in the archiver.
  EXPECT_TRUE(TFrmMainTesting::ZipArchiver(*w).Password.empty());

  // Again for the same archive: the history's text; Escape cancels.
  plat::ClearDialogHandlers();
  // The handlers were cleared first so that the counting handler above cannot answer this opening.
  // The box now shows the history's first item. Escape rejects the dialog after the folder text
  // has been changed.
  OnDialog("TDlgExtract", [&](QDialog& d) {
    auto& x = static_cast<TDlgExtract&>(d);
    EXPECT_EQ(plat::S(Widget<arvok::TIniCombo>(x, "ExtractDir")->currentText()), env.Root() + "/tools");
    // Readme.txt is selected before the click, so Selected is both enabled and the default choice.
    EXPECT_TRUE(Widget<QRadioButton>(x, "rdExtractSelected")->isEnabled() &&
                Widget<QRadioButton>(x, "rdExtractSelected")->isChecked());
    Widget<arvok::TIniCombo>(x, "ExtractDir")->setEditText(plat::Q(env.Root() + "/elsewhere"));
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&x, &esc);
    return x.result();
  });
  Select(*w, RowOf(*w, "Readme.txt"));
  w->BtnExtractClick();
  // A cancelled dialog creates nothing, yet the session still keeps the typed folder as its last
  // folder.
  EXPECT_FALSE(fs::exists(env.Root() + "/elsewhere"));
  EXPECT_EQ(TFrmMainTesting::Session(*w).lastExtractFolder, env.Root() + "/elsewhere");

  // Selected files only, into a new folder, without folder names.
  plat::ClearDialogHandlers();
  OnDialog("TDlgExtract", [&](QDialog& d) {
    auto& x = static_cast<TDlgExtract&>(d);
    // The session's last folder is elsewhere, but the box shows the history's head, tools,
    // instead.
    EXPECT_EQ(plat::S(Widget<arvok::TIniCombo>(x, "ExtractDir")->currentText()),
              env.Root() + "/tools");  // history, not the proposal
    Widget<arvok::TIniCombo>(x, "ExtractDir")->setEditText(plat::Q(env.Root() + "/sel/deep"));
    Widget<QCheckBox>(x, "ckUseDirNames")->setChecked(false);
    Widget<QPushButton>(x, "BtnOkay")->click();
    return x.result();
  });
  // Opens Docs in the tree and selects its letters folder row. Extracting that row includes files
  // from its subfolders too, such as 1999.txt from Old. With folder names off, they all land flat
  // in sel/deep, which is created, while the unselected Readme.txt stays out.
  w->SelectTreeNode(TFrmMainTesting::DirTreeModel(*w)->item(0)->child(0));  // Docs
  Select(*w, RowOf(*w, "letters"));
  w->BtnExtractClick();
  EXPECT_TRUE(fs::exists(env.Root() + "/sel/deep/Hello.txt"));
  EXPECT_TRUE(fs::exists(env.Root() + "/sel/deep/1999.txt"));
  EXPECT_FALSE(fs::exists(env.Root() + "/sel/deep/Readme.txt"));
  // The new folder goes to the front of the history and tools moves behind it.
  EXPECT_EQ(LoadHistoryItems(kHistoryKey, "Extract"), (V{env.Root() + "/sel/deep", env.Root() + "/tools"}));
}

TEST_F(Ops, ExtractWritesNothingOutsideItsFolder) {
  using testsupport::zipbytes::TEntry;
  // Builds one raw entry whose CRC is computed from its data. The external attributes default to
  // the given value, and lnk passes its own.
  auto entry = [](const std::string& name, const std::string& data, uint32_t external = 0x81A40000) {
    TEntry e;
    e.name = name;
    e.data = data;
    e.crc = Crc32(data);
    e.external = external;
    return e;
  };
  const std::string outside = env.Root() + "/outside";
  fs::create_directories(outside);
  const std::string zip = env.Root() + "/slip.zip";
  // Holds five entries: a parent-relative name, an absolute name under the scratch root, lnk whose
  // data is the outside folder's path, a file named through lnk, and one ordinary file.
  arvoktest::ScratchEnv::Write(zip, testsupport::zipbytes::BuildZip(
                                        {entry("../evil1.txt", "x"), entry(env.Root() + "/evil2.txt", "x"),
                                         entry("lnk", outside, 0xA1FF0000), entry("lnk/evil3.txt", "x"),
                                         entry("good.txt", "fine")}));
  auto w = Window();
  // Answers, with their defaults, whatever boxes the refused entries raise.
  ui.answerDefaults = true;  // the engines' refusals are reported
  w->LoadArchive(zip);
  // All five entries are listed; nothing is dropped when the archive is read.
  ASSERT_EQ(TFrmMainTesting::ZipArchiver(*w).Count(), 5);
  OnDialog("TDlgExtract", [&](QDialog& d) {
    auto& x = static_cast<TDlgExtract&>(d);
    Widget<arvok::TIniCombo>(x, "ExtractDir")->setEditText(plat::Q(env.Root() + "/target/in"));
    Widget<QPushButton>(x, "BtnOkay")->click();
    return x.result();
  });
  w->BtnExtractClick();
  EXPECT_EQ(testsupport::ReadFile(env.Root() + "/target/in/good.txt"), "fine");
  EXPECT_FALSE(Outside(env.Root(), env.Root() + "/target/in/"));
  // outside stays empty, so evil3.txt did not reach it through lnk, and lnk itself is not created
  // as a link.
  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_FALSE(fs::is_symlink(env.Root() + "/target/in/lnk"));
}

TEST_F(Ops, EntriesThatCannotBeExtractedAreReported) {
  const std::string t = Tree({{"plain.txt", "plain\n"}, {"secret.txt", "hidden\n"}});
  const std::string zip = Zip(env.Root() + "/locked.zip", t, {"plain.txt"});
  {
    std::string why;
    // secret.txt is added with a password through the command-line tool, while plain.txt stays
    // unencrypted.
    plat::ProcessHandle h = plat::StartProgram(ZIPCLI_EXE, {"add", zip, "--password", "pw", "secret.txt"}, t, &why);
    ASSERT_EQ(plat::WaitForProgram(h, false), 0) << why;
  }
  auto w = Window();
  w->LoadArchive(zip);
  // The password is asked for; an entry skipped there is not extracted.
  OnDialog("TDlgEntryPassword", [](QDialog&) { return int(TDlgEntryPassword::Skip); });
  // Viewing: nothing to show, and the reason.
  ui.PushAnswer(plat::MsgResult::OK);
  Select(*w, RowOf(*w, "secret.txt"));
  w->mnuViewClick();
  ASSERT_EQ(ui.Messages().size(), 1u);
  // rfind with position 0 checks that the message starts with this text.
  EXPECT_EQ(ui.Messages()[0].rfind("Unable to extract secret.txt:\n", 0), 0u) << ui.Messages()[0];
  // Extracting everything: the rest arrives, the refusal is said.
  OnDialog("TDlgExtract", [&](QDialog& d) {
    auto& x = static_cast<TDlgExtract&>(d);
    Widget<arvok::TIniCombo>(x, "ExtractDir")->setEditText(plat::Q(env.Root() + "/out"));
    Widget<QRadioButton>(x, "rdExtractAll")->setChecked(true);
    Widget<QPushButton>(x, "BtnOkay")->click();
    return x.result();
  });
  // Queues the answer for the summary box that Extract ends with.
  ui.PushAnswer(plat::MsgResult::OK);
  w->BtnExtractClick();
  EXPECT_EQ(testsupport::ReadFile(env.Root() + "/out/plain.txt"), "plain\n");
  EXPECT_FALSE(fs::exists(env.Root() + "/out/secret.txt"));
  EXPECT_EQ(ui.Messages().back().rfind("Some files could not be extracted:\n", 0), 0u) << ui.Messages().back();
  EXPECT_EQ(ui.Transcript().back().icon, plat::MsgIcon::Exclamation);
}

// Two older items are saved first, so the check at the end shows where the typed folder is
// inserted.
TEST_F(Ops, EnterInTheFolderBoxExtractsAndTopsTheHistory) {
  SaveHistoryItems(kHistoryKey, "Extract", {"/old/one", "/old/two"});
  TDlgExtract d;
  d.Fill(env.Root() + "/typed", false);
  // The dialog is shown so that focus and the key press reach the combo's line edit.
  d.show();
  Widget<arvok::TIniCombo>(d, "ExtractDir")->setFocus();
  // Shown, the box keeps the proposal over the history's first item.
  EXPECT_EQ(plat::S(Widget<arvok::TIniCombo>(d, "ExtractDir")->currentText()), env.Root() + "/typed");
  // Return in the folder box accepts the dialog and puts the typed folder ahead of the older
  // items.
  QTest::keyClick(Widget<arvok::TIniCombo>(d, "ExtractDir")->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(LoadHistoryItems(kHistoryKey, "Extract"), (V{env.Root() + "/typed", "/old/one", "/old/two"}));
}
