#pragma once
// The F&avorites menu and the file browser's Favorite Folders drop-down:
// which items they show, named and captioned, and what a click does, over
// the main window's seam. The window makes the menu items and forwards.
#include "app/MainView.h"

#include <string>
#include <vector>

namespace arvok {

// One item of the menu. A folder is a submenu holding only its
// placeholder until it opens.
struct FavoriteMenuItem {
  std::string caption;     // as shown ("&" doubled)
  std::string path;        // the folder or archive; "" for a placeholder
  std::string objectName;  // "Fav<n>", numbered in the order items are made
  bool folder = false;
  bool enabled = true;
  std::string placeholder;  // a folder's placeholder's object name
};

class FavoritesMenuRules {
public:
  FavoritesMenuRules(MainSession& session, MainView& view) : s_(session), view_(view) {}

  // The favourite folders, after the menu's two fixed items; the numbering
  // starts again.
  std::vector<FavoriteMenuItem> RootItems();
  // What a favourite folder's submenu shows as it opens: its subfolders and
  // archives as they are now, else a disabled "[empty]".
  std::vector<FavoriteMenuItem> FolderItems(const std::string& path);
  // The Favorite Folders drop-down: one item per favourite ("FavDir<i>"),
  // else a disabled "(Empty)" named "NoFavDirs".
  static std::vector<FavoriteMenuItem> FolderDropDown();
  // An archive item clicked: it opens.
  void OpenFavorite(const std::string& path) { view_.LoadArchive(path); }
  // The folder Organize Favorites proposes: the open archive's ("" without one).
  std::string OrganizeFolder() const;

private:
  FavoriteMenuItem Item(const std::string& name, bool isFolder, const std::string& path);
  FavoriteMenuItem Empty();
  MainSession& s_;
  MainView& view_;
  int counter_ = 0;
};

}  // namespace arvok
