/*
 * Builds the items of the favourites menus from the stored favourite folders and, on each opening
 * of a submenu, from the folder's contents on disk. Every built item gets an object name from
 * counter_. RootItems restarts the counter, and the items built for submenus keep counting from
 * there. FolderDropDown names its items by position instead.
 */
#include "app/FavoritesMenuRules.h"

#include "app/Paths.h"
#include "app/ToolsRules.h"

namespace arvok {

FavoriteMenuItem FavoritesMenuRules::Item(const std::string& name, bool isFolder, const std::string& path) {
  FavoriteMenuItem it;
  // Names are numbered in creation order. A folder uses two numbers, one for itself and one for
  // its placeholder: the first root folder is Fav1 with placeholder Fav2.
  it.objectName = "Fav" + std::to_string(++counter_);
  it.path = path;
  it.folder = isFolder;
  if (!isFolder) {
    it.caption = EscapeMenuText(FavoriteArchiveCaption(name));
    return it;
  }
  it.caption = EscapeMenuText(name);
  it.placeholder = "Fav" + std::to_string(++counter_);
  return it;
}

FavoriteMenuItem FavoritesMenuRules::Empty() {
  FavoriteMenuItem it;
  it.caption = "[empty]";
  it.objectName = "Fav" + std::to_string(++counter_);
  it.enabled = false;
  return it;
}

std::vector<FavoriteMenuItem> FavoritesMenuRules::RootItems() {
  // The numbering restarts for each rebuild of the root, so names repeat across rebuilds but not
  // within one.
  counter_ = 0;
  std::vector<FavoriteMenuItem> items;
  for (const auto& f : LoadFavorites()) items.push_back(Item(FavoriteCaption(f), true, f));
  return items;
}

std::vector<FavoriteMenuItem> FavoritesMenuRules::FolderItems(const std::string& path) {
  // Read from the disk at every opening.
  std::vector<FavoriteMenuItem> items;
  for (const auto& e : ScanFavoriteFolder(path)) items.push_back(Item(e.name, e.folder, JoinPath(path, e.name)));
  // An empty folder still gets one disabled item, so its submenu is never blank.
  if (items.empty()) items.push_back(Empty());
  return items;
}

std::vector<FavoriteMenuItem> FavoritesMenuRules::FolderDropDown() {
  std::vector<FavoriteMenuItem> items;
  const std::vector<std::string> favs = LoadFavorites();
  for (size_t i = 0; i < favs.size(); ++i) {
    FavoriteMenuItem it;
    it.caption = EscapeMenuText(favs[i]);
    it.path = favs[i];
    it.objectName = "FavDir" + std::to_string(i);
    it.folder = true;
    items.push_back(it);
  }
  if (items.empty()) {
    FavoriteMenuItem it;
    it.caption = "(Empty)";
    it.objectName = "NoFavDirs";
    it.enabled = false;
    items.push_back(it);
  }
  return items;
}

std::string FavoritesMenuRules::OrganizeFolder() const {
  const std::string& zip = s_.Zip().ZipFilename();
  // With no archive open there is no folder to organize, and the result is empty.
  return zip.empty() ? std::string() : FolderPart(zip);
}

}  // namespace arvok
