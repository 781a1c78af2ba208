// TFrmMain: the folders tree, the recent list and history, the side pane,
// closing, and the command line's dispatch.
#include "MainFixture.h"
#include "platform/QtUiTesting.h"

TEST_F(Fixture, ArchiveFoldersTree) {
  TFrmMain w;
  // DOCS/ and docs/ merge into one node, shown capitalized as Docs, with sub/ as its only child.
  w.LoadArchive(Zip("t.zip", {{"DOCS/a.txt"}, {"docs/sub/b.txt"}, {"x.txt"}}));
  QStandardItem* root = TFrmMainTesting::DirTreeModel(w)->item(0);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->text(), "t.zip");
  ASSERT_EQ(root->rowCount(), 1);
  EXPECT_EQ(root->child(0)->text(), "Docs");
  ASSERT_EQ(root->child(0)->rowCount(), 1);
  EXPECT_EQ(root->child(0)->child(0)->text(), "Sub");
  // A flat archive leaves the root without children and resets the current folder to the root, "".
  w.LoadArchive(Zip("flat.zip", {{"x.txt"}, {"y.txt"}}));
  EXPECT_EQ(TFrmMainTesting::DirTreeModel(w)->item(0)->rowCount(), 0);
  EXPECT_EQ(w.CurrentArchiveFolder(), "");
}

TEST_F(Fixture, RecentListHistoryAndMenus) {
  TFrmMain w;
  const std::string a = Zip("a.zip", {{"x"}});
  w.LoadArchive(a);
  w.LoadArchive(Zip("b.zip", {{"y"}}));
  // Loading a second time keeps a single entry: the list becomes b then a, with no duplicate.
  w.LoadArchive(a);  // twice: one entry, at its old place
  EXPECT_EQ(TFrmMainTesting::Session(w).recent, (V{env.Root() + "/b.zip", a}));
  EXPECT_EQ(plat::S(TFrmMainTesting::HistoryModelPtr(w)->HistoryListVMGetItemInfo(0, 0)), " B.zip");
  // After 14 more paths the list is n13 down to n0, then b, then a, which is 16 entries. The
  // change trims it to 15 by dropping a, leaving b last.
  for (int i = 0; i < 14; ++i)
    AddRecentPath(TFrmMainTesting::Session(w).recent, "/gone/n" + std::to_string(i) + ".zip");
  w.MRUManagerChange();
  EXPECT_EQ(int(TFrmMainTesting::Session(w).recent.size()), 15);
  EXPECT_EQ(TFrmMainTesting::Session(w).recent.back(), env.Root() + "/b.zip");
  w.imgFoldersMouseUp({});
  ASSERT_NE(TFrmMainTesting::HistoryMenu(w), nullptr);
  int separators = 0;
  std::vector<QString> texts;
  for (QAction* act : TFrmMainTesting::HistoryMenu(w)->actions()) {
    if (act->isSeparator()) ++separators;
    else texts.push_back(act->text());
  }
  EXPECT_EQ(separators, 2);
  EXPECT_EQ(texts[11].left(4), "&B  ");
  // A recent archive that is gone: the box, and out of the list.
  ui.PushAnswer(plat::MsgResult::OK);
  // Row 0 is n13, the newest. It is missing, so a box appears and the path is removed both in
  // memory and in storage, leaving 14.
  w.HistoryPopupClick(0);
  EXPECT_EQ(ui.Messages().back(), "/gone/n13.zip\nis no longer available.");
  EXPECT_EQ(int(TFrmMainTesting::Session(w).recent.size()), 14);
  EXPECT_EQ(LoadRecent().size(), 14u);

  // The history page's menu opens the row first.
  w.ShowSidePane(SideHistory);
  // After n13 is removed, rows 0 to 12 hold n12 to n0, so row 13 is b.zip. The menu opens it, then
  // runs Move, whose cancelled dialog still returns true.
  TFrmMainTesting::HistoryList(w)->setCurrentIndex(TFrmMainTesting::HistoryModelPtr(w)->index(13, 0));
  ui.PushBrowse(plat::FolderAnswer{});  // then Move's folder dialog, cancelled
  EXPECT_TRUE(w.DirtreeMenuClick(1));
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).ZipFilename(), env.Root() + "/b.zip");
  TFrmMainTesting::HistoryList(w)->setCurrentIndex(TFrmMainTesting::HistoryModelPtr(w)->index(0, 0));
  ui.PushAnswer(plat::MsgResult::OK);
  // Row 0, n12, is missing: the box appears and the command reports false.
  EXPECT_FALSE(w.DirtreeMenuClick(1));
}

TEST_F(Fixture, SidePanePages) {
  TFrmMain w;
  // From History the button steps to the archive folders page and then to the file browser.
  w.ShowSidePane(SideHistory);
  w.BtnBrowseViewClick();
  EXPECT_EQ(w.ShownSidePage(), SideArchiveFolders);
  w.BtnBrowseViewClick();
  EXPECT_EQ(w.ShownSidePage(), SideFileBrowser);
  w.SetClassicStyle(true);
  w.BrowseViewMenuPopup();
  // Classic style hides the folders choice in the menu, but the button still steps onto that page.
  EXPECT_FALSE(TFrmMainTesting::BrowseViewMenu(w)->findChild<QAction*>("bvFolders")->isVisible());
  w.ShowSidePane(SideHistory);
  w.BtnBrowseViewClick();  // classic style still steps onto the folders page
  EXPECT_EQ(w.ShownSidePage(), SideArchiveFolders);
  w.HideSidePane();
  EXPECT_FALSE(w.SidePaneShown());
  w.ExplorerBar1Click();
  EXPECT_TRUE(w.SidePaneShown());

  // The browser follows the archive's folder.
  fs::create_directories(env.Root() + "/Archives");
  const std::string z = Zip("Archives/c.zip", {{"x"}});
  w.LoadArchive(z);
  EXPECT_EQ(w.BrowserFolder(), env.Root() + "/Archives");
  // The trailing slash is dropped from the browser's folder.
  w.SyncFileBrowser(env.Root() + "/home/Desktop/");
  EXPECT_EQ(w.BrowserFolder(), env.Root() + "/home/Desktop");
  w.btnUpDirClick();
  EXPECT_EQ(w.BrowserFolder(), env.Root() + "/home");
  // Item 2 is toggled off, and the popup refreshes the check marks to match.
  w.popCoolBarClick(2);
  w.popCoolBarPopup();
  EXPECT_FALSE(TFrmMainTesting::popCoolBarItem(w)[2]->isChecked());
  EXPECT_TRUE(TFrmMainTesting::popCoolBarItem(w)[0]->isChecked());
}

TEST_F(Fixture, CloseOrderTempFolderAndStoredValues) {
  auto w = std::make_unique<TFrmMain>();
  w->LoadArchive(Zip("a.zip", {{"x"}}));
  TFrmMainTesting::Session(*w).checkout.folder = env.Root() + "/co";
  TFrmMainTesting::Session(*w).checkout.groupFolder = env.Root() + "/group";
  fs::create_directories(TFrmMainTesting::Session(*w).checkout.folder);
  fs::create_directories(TFrmMainTesting::Session(*w).checkout.groupFolder);
  // Both true flags mark the checkout and group folders as made by this session, which makes
  // LoadArchive offer to delete them.
  TFrmMainTesting::Session(*w).checkout.made = {TFrmMainTesting::Session(*w).checkout.folder,
                                                true,
                                                {},
                                                TFrmMainTesting::Session(*w).checkout.groupFolder,
                                                true,
                                                {},
                                                {},
                                                {}};
  const std::string tf = TempFolder();
  arvoktest::ScratchEnv::Write(tf + "/view/file.txt", "v");
  TFrmMainTesting::Session(*w).tempPaths.push_back(tf + "/view/file.txt");
  TFrmMainTesting::ZipArchiver(*w).Password = "secret";
  // Opening another archive asks about the checkout before it reads.
  int entriesWhenAsked = -1;
  ui.onPump = nullptr;
  ui.PushAnswer(plat::MsgResult::Yes);
  const std::string b = Zip("b.zip", {{"y"}, {"z"}});
  // The entry count of a.zip is read just before the load, which gives 1.
  entriesWhenAsked = TFrmMainTesting::ZipArchiver(*w).Count();
  w->LoadArchive(b);
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0], "Delete checkout Folders?\n  " + env.Root() + "/co\n  " + env.Root() + "/group");
  EXPECT_EQ(entriesWhenAsked, 1);
  EXPECT_FALSE(fs::exists(env.Root() + "/co"));
  // Loading another archive also removes the temporary folder and clears the password.
  EXPECT_FALSE(fs::exists(tf));
  EXPECT_TRUE(TFrmMainTesting::ZipArchiver(*w).Password.empty());
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(*w).Count(), 2);

  w->mnuCloseArchiveClick();
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(*w).ZipFilename(), "");
  EXPECT_EQ(plat::S(w->windowTitle()), "Arvok");
  EXPECT_EQ(plat::S(TFrmMainTesting::lblFileHeader(*w)->FullText()), "Arvok Version 2.60");
  EXPECT_FALSE(w->Commands().archiveOpen);

  // A new temporary folder is made after the first one was removed; closing the window must remove
  // it too.
  const std::string tf2 = TempFolder();
  // Hiding the pane and the tool dock makes ExplorerBar and ToolBar store false.
  w->HideSidePane();
  TFrmMainTesting::toolDock_(*w)->hide();
  w->close();
  EXPECT_FALSE(fs::exists(tf2));
  plat::reg::Key k = plat::reg::Key::Open(plat::reg::Hive::CurrentUser, kSettingsKey);
  std::vector<std::string> names = k.ValueNames();
  // The first eleven stored value names must appear in exactly this order.
  EXPECT_EQ(V(names.begin(), names.begin() + 11),
            (V{"ToolBar", "ToolCaptions", "ToolHeight", "StatusBar", "ExplorerBar", "ClassicStyle", "FileHeader",
               "ExplorerBarWidth", "ExplorerContent", "UseCustomViewer", "ReuseWindows"}));
  EXPECT_EQ(k.ReadBool("ExplorerBar"), false);
  EXPECT_EQ(k.ReadBool("ToolBar"), false);
  // The window is destroyed, and so saves its values, before the next window reads them.
  w.reset();
  TFrmMain again;
  EXPECT_FALSE(again.SidePaneShown());
  EXPECT_EQ(TFrmMainTesting::Session(again).recent.size(), 2u);
}

TEST_F(Fixture, HistoryBoxAndHistoryModel) {
  TIniCombo box;
  box.RegKey = kHistoryKey;
  box.RegSubKey = "Extract";
  box.LoadHistory();
  EXPECT_EQ(box.count(), 0);
  box.setEditText("/home/a");
  box.RememberCurrentText();
  box.setEditText("/home/b");
  box.RememberCurrentText();
  // /HOME/A matches /home/a ignoring case, so the history keeps two entries, ordered /home/b then
  // /home/a.
  box.setEditText("/HOME/A");
  box.RememberCurrentText();
  TIniCombo again;
  again.RegKey = kHistoryKey;
  again.RegSubKey = "Extract";
  again.LoadHistory();
  ASSERT_EQ(again.count(), 2);
  EXPECT_EQ(again.itemText(0), "/home/b");
  EXPECT_EQ(again.itemText(1), "/home/a");

  TFrmMain w;
  QAbstractItemModelTester tester(TFrmMainTesting::HistoryModelPtr(w),
                                  QAbstractItemModelTester::FailureReportingMode::Fatal);
  w.LoadArchive(Zip("HIST.ZIP", {{"x"}}));
  // The name is capitalized and shown with a leading space; column 1 shows the capitalized folder
  // with its trailing slash.
  EXPECT_EQ(plat::S(TFrmMainTesting::HistoryModelPtr(w)->HistoryListVMGetItemInfo(0, 0)), " Hist.zip");
  EXPECT_EQ(plat::S(TFrmMainTesting::HistoryModelPtr(w)->HistoryListVMGetItemInfo(0, 1)),
            CapitalizeName(env.Root() + "/"));
}

TEST_F(Fixture, CommandLineStepDispatch) {
  const std::string z = Zip("cmd.zip", {{"x"}});
  {
    // With -r, the third argument is ignored and the window is shown.
    TFrmMain w({"-r", z, "ignored"});
    w.CommandLineStep();
    EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).ZipFilename(), z);
    EXPECT_FALSE(TFrmMainTesting::Session(w).keepPlace);
    EXPECT_TRUE(w.isVisible());
  }
  {
    // -x: the wizard, for the archive named, from a hidden window.
    TFrmMain w({"-x", z});
    bool ran = false;
    plat::RegisterDialogHandler("TDlgMakeExe", [&](QDialog&) {
      ran = true;
      return 0;
    });
    // -x runs the wizard from a hidden window and returns 0, and the window still holds the
    // archive.
    EXPECT_EQ(w.CommandLineStep(), 0);
    plat::ClearDialogHandlers();
    EXPECT_TRUE(ran);
    EXPECT_EQ(TFrmMainTesting::Session(w).identity, kVerbIdentityValue);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).ZipFilename(), z);
  }
  {
    TFrmMain w({env.Root() + "/missing/x.zip"});
    ui.PushAnswer(plat::MsgResult::OK);
    w.CommandLineStep();
    EXPECT_EQ(ui.Messages().back(), "Path " + env.Root() + "/missing/x.zip does not exist!");
    EXPECT_TRUE(w.isVisible());
  }
}

// A file that is no archive is refused in one box that names it, however
// it was opened: the command line, File > Open Archive, a peer's hand-over
// (a file manager's open).
TEST_F(Fixture, AFileThatIsNoArchiveIsNamedWhenOpened) {
  const std::string junk = env.Root() + "/junk.zip";
  // 300 bytes of 'x' are not a Zip archive.
  arvoktest::ScratchEnv::Write(junk, std::string(300, 'x'));
  const std::function<void(TFrmMain&)> ways[] = {
      [&](TFrmMain& w) { w.CommandLineStep(); },
      [&](TFrmMain& w) {
        ui.PushFiles({junk});
        w.mnuOpenArchiveClick();
      },
      [&](TFrmMain& w) { w.OpenFromPeer(junk); },
  };
  for (const auto& open : ways) {
    // Every window gets junk as its argument, but only the first way runs the command line.
    TFrmMain w({junk});
    ui.ClearTranscript();
    // Boxes are answered with their defaults, so any extra box is counted instead of failing, and
    // the size check reports them all.
    ui.answerDefaults = true;
    open(w);
    ui.answerDefaults = false;
    ASSERT_EQ(ui.Messages().size(), 1u) << ::testing::PrintToString(ui.Messages());
    EXPECT_EQ(ui.Messages()[0], junk + "\nThis archive is not a valid Zip archive");
    EXPECT_EQ(ui.Transcript().back().icon, plat::MsgIcon::Critical);
    EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).ZipFilename(), "");
  }
}
