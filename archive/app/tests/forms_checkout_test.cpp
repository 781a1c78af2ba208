// TDlgCheckout: the checkout wizard, the group it builds and its undo.
#include "ToolsFixture.h"

TEST_F(Tools, CheckoutBuildsTheGroupAndUndoesOnlyWhatItMade) {
  const std::string src = env.Root() + "/src";
  testsupport::WriteFile(src + "/readme.txt", "read me\n");
  testsupport::WriteFile(src + "/data.bin", "no program for it\n");
  testsupport::WriteFile(src + "/docs/guide.txt", "guide\n");
  Script(src + "/run.sh", "exit 0\n");
  // The checkout folder defaults to the archive's name without its extension, beside it:
  // Downloads/tools.
  const std::string zip = MakeZip(env.Root() + "/Downloads/tools.zip", src);
  // A folder of that name exists already, with a file of its own.
  const std::string folder = env.Root() + "/Downloads/tools";
  // A file that was there before the checkout, used below to show that undo removes only what the
  // checkout extracted.
  testsupport::WriteFile(folder + "/old.txt", "older\n");
  // Only .txt files get a type, and every type maps to one program; data.bin therefore gets no
  // link, while run.sh, a script, still does.
  SetAssociationHooks({[](const std::string& n) { return n.ends_with(".txt") ? std::string("text/plain") : ""; },
                       [](const std::string&) { return std::string("editor.desktop"); }});
  // Cleared so that answers cached under earlier hooks are not reused.
  ClearAssociationCache();

  TFrmMain w;
  TFrmMainTesting::Session(w).offerAssociation = false;  // the association question has tests of its own
  w.LoadArchive(zip);
  ASSERT_TRUE(TFrmMainTesting::mnuCheckout(w)->isEnabled());
  EXPECT_FALSE(TFrmMainTesting::mnuInstall(w)->isEnabled());
  EXPECT_EQ(plat::S(TFrmMainTesting::BtnCheckout(w)->text()), "Checkout");
  EXPECT_TRUE(TFrmMainTesting::mnuTools(w)->menuAction()->isVisible());
  // The side pane's menu offers both commands (tags 4 and 5).
  w.ShowSidePane(SideArchiveFolders);
  w.DirTreeMenuPopup();
  EXPECT_TRUE(TFrmMainTesting::dtCheckout(w)->isVisible() && TFrmMainTesting::dtCheckout(w)->isEnabled());
  EXPECT_TRUE(TFrmMainTesting::dtInstall(w)->isVisible() && !TFrmMainTesting::dtInstall(w)->isEnabled());
  // Counts only the visible separators, since hidden ones do not split the menu.
  int separators = 0;
  for (QAction* a : TFrmMainTesting::DirTreeMenu(w)->actions()) separators += a->isSeparator() && a->isVisible();
  EXPECT_EQ(separators, 2);  // move/copy/rename | checkout/install | shortcut

  V seen;
  // The handler runs when the wizard opens; seen records the folder and group it first proposes.
  OnDialog("TDlgCheckout", [&](QDialog& d) {
    auto& c = static_cast<TDlgCheckout&>(d);
    seen.push_back(c.Folder() + "|" + c.Group());
    EXPECT_FALSE(testsupport::Find<QPushButton>(&c, "btnBack")->isEnabled());
    // Browse: Cancel keeps the folder, a choice replaces it.
    ui.PushFolder("");
    c.BtnBrowseClick();
    EXPECT_EQ(c.Folder(), folder);
    ui.PushFolder(env.Root() + "/elsewhere");
    c.BtnBrowseClick();
    EXPECT_EQ(c.Folder(), env.Root() + "/elsewhere");
    testsupport::Find<QComboBox>(&c, "ExtractDir")->setEditText(plat::Q(folder));
    // A limit above 50 or no number: refused on the Options page.
    for (const char* bad : {"51", "ab", ""}) {
      testsupport::Find<QLineEdit>(&c, "NumIcons")->setText(bad);
      ui.PushAnswer(plat::MsgResult::OK);
      c.OKBtnClick();
      EXPECT_EQ(testsupport::Find<QStackedWidget>(&c, "Notebook")->currentIndex(), 1) << bad;
      EXPECT_TRUE(testsupport::Find<QPushButton>(&c, "btnBack")->isEnabled());
      EXPECT_FALSE(testsupport::Find<QPushButton>(&c, "btnNext")->isEnabled());
    }
    testsupport::Find<QLineEdit>(&c, "NumIcons")->setText("50");
    // A group name that climbs out of its folder is refused; the wizard returns to the first page
    // and stays open.
    testsupport::Find<QLineEdit>(&c, "GroupName")->setText("../x");
    ui.PushAnswer(plat::MsgResult::OK);
    c.OKBtnClick();
    EXPECT_EQ(testsupport::Find<QStackedWidget>(&c, "Notebook")->currentIndex(), 0);
    EXPECT_EQ(c.result(), QDialog::Rejected);
    testsupport::Find<QLineEdit>(&c, "GroupName")->setText("tools");
    c.OKBtnClick();
    return c.result();
  });
  w.mnuCheckoutClick();
  EXPECT_EQ(seen, (V{folder + "|tools"}));
  // The messages come in order: one for each of the three bad limits, then the refused names.
  EXPECT_EQ(ui.Messages(), (V{kMaxIconsMessage, kMaxIconsMessage, kMaxIconsMessage, kInvalidCheckoutNames}));
  // The history remembers the folder.
  EXPECT_EQ(LoadHistoryItems(kHistoryKey, "Checkout"), (V{folder}));

  // The scratch root acts as home, so the group lives under its applications folder.
  const std::string group = env.Root() + "/home/.local/share/applications/tools";
  EXPECT_EQ(TFrmMainTesting::Session(w).checkout.folder, folder);
  EXPECT_EQ(TFrmMainTesting::Session(w).checkout.groupFolder, group);
  EXPECT_TRUE(fs::exists(folder + "/docs/guide.txt"));
  V links;
  for (const auto& e : fs::directory_iterator(group)) links.push_back(e.path().filename().string());
  std::sort(links.begin(), links.end());
  // The group links every file in the folder, old.txt included, but not data.bin, which has no
  // type.
  EXPECT_EQ(links, (V{"guide.txt.desktop", "old.txt.desktop", "readme.txt.desktop", "run.sh.desktop"}));
  const std::string menu = env.Root() + "/home/.config/menus/applications-merged/arvok-tools.menu";
  EXPECT_TRUE(fs::exists(menu));
  // The group folder was opened with the desktop.
  bool opened = false;
  for (const auto& e : ui.Transcript()) opened |= e.kind == "open" && e.text == group;
  EXPECT_TRUE(opened);

  // No keeps everything and asks again at the next close.
  ui.ClearTranscript();
  // Answering No leaves both folders on disk and the checkout remembered, so the next close asks
  // again.
  ui.PushAnswer(plat::MsgResult::No);
  w.mnuCloseArchiveClick();
  EXPECT_EQ(ui.Messages(), (V{"Delete checkout Folders?\n  " + folder + "\n  " + group}));
  EXPECT_TRUE(fs::exists(group));
  // Reloading asks one question of its own, answered No; this makes three messages in all by the
  // check below.
  ui.PushAnswer(plat::MsgResult::No);
  w.LoadArchive(zip);
  ui.PushAnswer(plat::MsgResult::Yes);
  w.mnuCloseArchiveClick();
  EXPECT_EQ(ui.Messages().size(), 3u);
  EXPECT_FALSE(fs::exists(group));
  EXPECT_FALSE(fs::exists(menu));
  EXPECT_FALSE(fs::exists(folder + "/docs"));
  EXPECT_FALSE(fs::exists(folder + "/readme.txt"));
  EXPECT_TRUE(fs::exists(folder + "/old.txt"));  // older files stay
  EXPECT_TRUE(fs::exists(zip));
  // After Yes, the undo forgets the group folder; the checks above show the archive and the older
  // file are kept.
  EXPECT_TRUE(TFrmMainTesting::Session(w).checkout.groupFolder.empty());
  // Every answer pushed was used.
  EXPECT_TRUE(ui.QueueEmpty());
}
