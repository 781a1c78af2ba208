// Developer tool: makes a demo folder list. Creates the folders below ROOT
// and writes them into the folder-list tree of the registry store
// ($SUITE_REGISTRY when set).
//
//   vantrodemo ROOT                   a small list with names
//   vantrodemo ROOT GROUPS FOLDERS    GROUPS groups of FOLDERS folders each
#include "folderlist/FolderListTree.h"
#include "platform/Registry.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: vantrodemo ROOT [GROUPS FOLDERS]\n");
    return 2;
  }
  const fs::path root = fs::absolute(argv[1]);
  folderlist::FolderList list;
  if (argc == 2) {
    list.groups = {{"Projects", {"Reports", "Invoices", "Drafts & notes"}},
                   {"Photos", {"2025", "2026"}},
                   {"Archive", {}}};
    list.rootFolders = {"Inbox", "Backup"};
  } else {
    const int groups = std::atoi(argv[2]), folders = std::atoi(argv[3]);
    for (int g = 0; g < groups; ++g) {
      folderlist::FolderGroup group{"Group " + std::to_string(g + 1), {}};
      for (int f = 0; f < folders; ++f) group.folders.push_back("folder " + std::to_string(f + 1));
      list.groups.push_back(group);
    }
  }
  plat::reg::Transaction tx;
  auto add = [&](const std::string& group, const std::string& name) {
    const fs::path dir = root / (group == folderlist::kUngrouped ? "" : group) / name;
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !folderlist::AddFolderToGroup(group, dir.lexically_normal().string())) {
      std::fprintf(stderr, "vantrodemo: cannot add %s\n", dir.c_str());
      std::exit(1);
    }
  };
  for (const auto& g : list.groups) {
    plat::reg::Key::Open(plat::reg::Hive::CurrentUser, std::string(folderlist::kFoldersKey) + "\\" + g.name, true);
    for (const auto& f : g.folders) add(g.name, f);
  }
  for (const auto& f : list.rootFolders) add(folderlist::kUngrouped, f);
  if (!tx.Commit()) {
    std::fprintf(stderr, "vantrodemo: the registry store refused the list\n");
    return 1;
  }
  return 0;
}
