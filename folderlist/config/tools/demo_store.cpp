// vantroc-demo-store FOLDER: writes a demo folder list into the registry
// store that SUITE_REGISTRY names: groups with real folders made below
// FOLDER, root folders, and one folder that does not exist.
#include "folderlist/FolderListTree.h"

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] != '/') {
    std::fprintf(stderr, "usage: vantroc-demo-store /absolute/folder\n");
    return 2;
  }
  const std::string base = argv[1];
  auto make = [&](const std::string& rel) {
    std::filesystem::create_directories(base + "/" + rel);
    return base + "/" + rel;
  };
  folderlist::FolderList list;
  list.groups.push_back({"Work", {make("Projects/Reports"), make("Projects/Invoices"), make("Shared/Scans")}});
  list.groups.push_back({"Photos", {make("Pictures/2025 Holiday"), make("Pictures/Family")}});
  list.groups.push_back({"Music", {make("Music/Albums")}});
  list.rootFolders = {make("Downloads"), make("Desktop"), base + "/Old Backups (removed)"};
  folderlist::FolderListTree tree;
  const folderlist::Options options = tree.LoadSettings().options;
  if (tree.SaveSettings(options, list) != folderlist::FolderListTree::SaveResult::Saved) {
    std::fprintf(stderr, "vantroc-demo-store: the store could not be written\n");
    return 1;
  }
  folderlist::WriteMenuStatistics({12, 4});
  return 0;
}
