// TDlgAddFavorite: Organize Favorites.
#include "ToolsFixture.h"

// The saved slots skip Item_2, so only Item_0 and Item_1 are listed; Item_3, past the gap, is
// neither shown nor touched on save.
TEST_F(Tools, OrganizeFavoritesDialog) {
  {
    // The braces close the key before the dialog reads the same values.
    auto k = plat::reg::Key::Open(plat::reg::Hive::CurrentUser, kFavoritesKey, true);
    k.WriteString("Item_0", "/a");
    k.WriteString("Item_1", env.Root() + "/B");
    k.WriteString("Item_3", "/d");
  }
  fs::create_directories(env.Root() + "/b");
  fs::create_directories(env.Root() + "/c");
  TDlgAddFavorite d(env.Root() + "/c");
  // Fatal mode fails the test at the first inconsistency in the model while the list changes
  // below.
  QAbstractItemModelTester tester(d.Favorites, QAbstractItemModelTester::FailureReportingMode::Fatal);
  EXPECT_EQ(d.Favorites->List(), (V{"/a", env.Root() + "/B"}));
  EXPECT_EQ(d.SelectedTreeFolder(), env.Root() + "/c");
  EXPECT_TRUE(testsupport::Find<QPushButton>(&d, "btnAdd")->isEnabled());
  EXPECT_FALSE(testsupport::Find<QPushButton>(&d, "BtnRemove")->isEnabled());
  // Add takes the folder the tree points at, here c.
  d.btnAddClick();
  d.PointTreeAt(env.Root() + "/B");        // missing: stays on c
  d.AddFavoriteFolder(env.Root() + "/b");  // differs only in case: nothing added
  EXPECT_EQ(d.Favorites->List(), (V{"/a", env.Root() + "/B", env.Root() + "/c"}));
  testsupport::Find<QListView>(&d, "lvFavorites")
      ->selectionModel()
      ->select(d.Favorites->index(0), QItemSelectionModel::ClearAndSelect);
  EXPECT_TRUE(testsupport::Find<QPushButton>(&d, "BtnRemove")->isEnabled());
  d.popFavFoldersPopup();
  EXPECT_TRUE(d.popOpen2->isEnabled());
  d.BtnRemoveClick();
  EXPECT_EQ(d.Favorites->List(), (V{env.Root() + "/B", env.Root() + "/c"}));
  // Saving rewrites the slots from Item_0 and clears those past the new end, so Item_2 stays
  // absent and Item_3 keeps "/d".
  d.OKBtnClick();
  auto k = plat::reg::Key::Open(plat::reg::Hive::CurrentUser, kFavoritesKey);
  EXPECT_EQ(k.ReadString("Item_0"), env.Root() + "/B");
  EXPECT_EQ(k.ReadString("Item_1"), env.Root() + "/c");
  EXPECT_FALSE(k.ValueExists("Item_2"));
  EXPECT_EQ(k.ReadString("Item_3"), "/d");
}
