// The Favorites menu's and the Favorite Folders drop-down's items, driven
// through a main window without widgets.
#include "ArvokTestEnv.h"
#include "FakeMainView.h"
#include "ZipFixture.h"
#include "app/FavoritesMenuRules.h"
#include "app/ToolsRules.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace arvok;
using V = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

// caption:objectName, with "!" for a disabled item and "/" for a folder's.
V Shown(const std::vector<FavoriteMenuItem>& items) {
  V out;
  // Each item becomes one string, so a whole menu compares as one vector; for example, an enabled
  // folder item with caption "Archives", objectName "Fav1" and placeholder "Fav2" gives
  // "Archives:Fav1/Fav2", and a disabled leaf "[empty]" named "Fav10" gives "[empty]:Fav10!".
  for (const auto& it : items)
    out.push_back(it.caption + ":" + it.objectName + (it.folder ? "/" + it.placeholder : "") + (it.enabled ? "" : "!"));
  return out;
}

class FavoritesMenuTest : public ::testing::Test {
protected:
  arvoktest::ScratchEnv env;
  arvoktest::FakeMainView v;
  // Members initialise in declaration order, so v must come before rules, which binds to v.session
  // and to v itself.
  FavoritesMenuRules rules{v.session, v};
  std::string fav = env.Root() + "/Archives";
};

// A folder item uses two numbers, one for itself and one for its placeholder, so the two root
// folders take Fav1 to Fav4. The items inside then continue from Fav5, and the empty folder's item
// takes Fav10.
TEST_F(FavoritesMenuTest, ItemsAreNumberedInTheOrderTheyAreMade) {
  EXPECT_TRUE(rules.RootItems().empty());
  // With nothing saved, the drop-down still holds one item, and that item is disabled.
  EXPECT_EQ(Shown(FavoritesMenuRules::FolderDropDown()), V{"(Empty):NoFavDirs!"});
  for (const char* d : {"alpha", "Tom & Jerry"}) fs::create_directories(fav + "/" + d);
  arvoktest::WriteZip(fav + "/Data.ZIP", {{"inside.txt"}});
  ASSERT_TRUE(SaveFavorites({fav, "/"}));
  EXPECT_EQ(Shown(rules.RootItems()), (V{"Archives:Fav1/Fav2", "/:Fav3/Fav4"}));
  // Opened again, the menu numbers from the start.
  const auto root = rules.RootItems();
  EXPECT_EQ(root[0].path, fav);
  const auto inside = rules.FolderItems(fav);
  // The caption doubles the "&" while the path keeps a single one. The archive Data.ZIP shows
  // without its extension, despite the capitals, and has no placeholder.
  EXPECT_EQ(Shown(inside), (V{"alpha:Fav5/Fav6", "Tom && Jerry:Fav7/Fav8", "Data:Fav9"}));
  EXPECT_EQ(inside[1].path, fav + "/Tom & Jerry");
  EXPECT_EQ(inside[2].path, fav + "/Data.ZIP");
  EXPECT_EQ(Shown(rules.FolderItems(fav + "/alpha")), V{"[empty]:Fav10!"});
  // The drop-down shows full paths, numbers them from FavDir0 and gives them no placeholder, so
  // each ends in "/".
  EXPECT_EQ(Shown(FavoritesMenuRules::FolderDropDown()), (V{fav + ":FavDir0/", "/:FavDir1/"}));
}

TEST_F(FavoritesMenuTest, AnArchiveOpensAndOrganizeProposesItsFolder) {
  // With no archive loaded there is no folder to propose; once one is set, its parent comes back
  // with a trailing slash.
  EXPECT_EQ(rules.OrganizeFolder(), "");
  const std::string zip = env.Root() + "/a/t.zip";
  fs::create_directories(env.Root() + "/a");
  arvoktest::WriteZip(zip, {{"x"}});
  v.zip.SetZipFilename(zip);
  EXPECT_EQ(rules.OrganizeFolder(), env.Root() + "/a/");
  rules.OpenFavorite(zip);
  EXPECT_EQ(v.log, V{"load " + zip});
}

}  // namespace
