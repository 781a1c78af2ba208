// The main window's Tools and Favorites commands: the virus scan without a
// scanner, the F&avorites menu and the folder drop-down.
#include "ToolsFixture.h"

TEST_F(Tools, VirusScanWithoutScannerLeadsToCustomize) {
  const std::string zip = env.Root() + "/a.zip";
  arvoktest::WriteZip(zip, {{"x.txt"}});
  TFrmMain w;
  TFrmMainTesting::Session(w).offerAssociation = false;  // the association question has tests of its own
  w.LoadArchive(zip);
  int customize = 0;
  OnDialog("TDlgCustomize", [&](QDialog& d) {
    EXPECT_EQ(d.findChild<QTabWidget*>("PageControl")->currentIndex(), int(PageApplications));
    ++customize;
    return 0;
  });
  ui.PushAnswer(plat::MsgResult::No);
  ui.PushAnswer(plat::MsgResult::Yes);
  w.mnuVirusScanClick();
  w.mnuVirusScanClick();
  EXPECT_EQ(ui.Messages(), (V{NoScannerQuestion(), NoScannerQuestion()}));
  EXPECT_EQ(customize, 1);
}

TEST_F(Tools, FavoritesMenuAndFolderDropDown) {
  const std::string fav = env.Root() + "/Archives";
  for (const char* d : {"alpha", "beta", "Tom & Jerry", "empty"}) fs::create_directories(fav + "/" + d);
  arvoktest::WriteZip(fav + "/Data.ZIP", {{"inside.txt"}});
  testsupport::WriteFile(fav + "/notes.txt", "x");
  TFrmMain w;
  TFrmMainTesting::Session(w).offerAssociation = false;  // the association question has tests of its own
  EXPECT_TRUE(TFrmMainTesting::mnuFavorites(w)->menuAction()->isVisible());
  w.mnuFavoritesClick();
  EXPECT_EQ(Captions(TFrmMainTesting::mnuFavorites(w)), (V{"&Organize Favorites ...", "-"}));
  w.popFavDirsPopup();
  ASSERT_EQ(TFrmMainTesting::popFavDirs(w)->actions().size(), 1);
  EXPECT_EQ(TFrmMainTesting::popFavDirs(w)->actions()[0]->objectName(), "NoFavDirs");
  EXPECT_FALSE(TFrmMainTesting::popFavDirs(w)->actions()[0]->isEnabled());

  ASSERT_TRUE(SaveFavorites({fav, "/"}));
  w.mnuFavoritesClick();
  w.mnuFavoritesClick();  // rebuilt, not doubled
  EXPECT_EQ(Captions(TFrmMainTesting::mnuFavorites(w)), (V{"&Organize Favorites ...", "-", "Archives", "/"}));
  QMenu* sub = TFrmMainTesting::mnuFavorites(w)->actions()[2]->menu();
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(Captions(sub), (V{"[empty]"}));
  emit sub->aboutToShow();
  // Subfolders in the reverse of the listing's byte order, then archives.
  EXPECT_EQ(Captions(sub), (V{"empty", "beta", "alpha", "Tom && Jerry", "Data"}));
  EXPECT_EQ(TFrmMain::GetFavoriteItemPath(sub->actions()[3]), fav + "/Tom & Jerry");
  QMenu* empty = sub->actions()[0]->menu();
  emit empty->aboutToShow();
  EXPECT_EQ(Captions(empty), (V{"[empty]"}));
  EXPECT_FALSE(empty->actions()[0]->isEnabled());
  emit sub->aboutToShow();  // opened again: the folder as it is now
  EXPECT_EQ(Captions(sub).size(), 5u);
  // The archive opens by its real name.
  sub->actions()[4]->trigger();
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).ZipFilename(), fav + "/Data.ZIP");
  EXPECT_EQ(TFrmMainTesting::ZipArchiver(w).Count(), 1);
  // Closing the archive empties the menu.
  w.mnuCloseArchiveClick();
  EXPECT_EQ(Captions(TFrmMainTesting::mnuFavorites(w)).size(), 2u);

  w.popFavDirsPopup();
  ASSERT_EQ(TFrmMainTesting::popFavDirs(w)->actions().size(), 2);
  EXPECT_EQ(TFrmMainTesting::popFavDirs(w)->actions()[0]->objectName(), "FavDir0");
  TFrmMainTesting::popFavDirs(w)->actions()[0]->trigger();
  EXPECT_EQ(w.BrowserFolder(), fav);
}
