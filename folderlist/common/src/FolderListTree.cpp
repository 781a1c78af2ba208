#include "folderlist/FolderListTree.h"

#include "platform/Registry.h"

#include <algorithm>
#include <set>
#include <utility>

namespace folderlist {

using plat::reg::Hive;
using plat::reg::Key;
using plat::reg::Transaction;

namespace {

Key OpenTreeKey(const char* path, bool create) { return Key::Open(Hive::CurrentUser, path, create); }

// Groups are matched as key names are: ignoring ASCII case.
std::string GroupId(std::string_view name) { return plat::reg::FoldKeyName(name); }

// (group id, folder path) pairs; the root is the group id "\" which no
// real group can have.
using FolderSet = std::set<std::pair<std::string, std::string>>;
const std::string kRootId = "\\";

FolderSet Pairs(const FolderList& list) {
  FolderSet s;
  for (const auto& g : list.groups)
    for (const auto& f : g.folders) s.emplace(GroupId(g.name), f);
  for (const auto& f : list.rootFolders) s.emplace(kRootId, f);
  return s;
}

// tree plus every folder of now that was not in base and is not in tree.
FolderList Merge(const FolderList& tree, const FolderList& base, const FolderList& now) {
  FolderList merged = tree;
  FolderSet inBase = Pairs(base), inTree = Pairs(tree);
  auto isNew = [&](const std::string& gid, const std::string& f) {
    return !inBase.count({gid, f}) && !inTree.count({gid, f});
  };
  for (const auto& g : now.groups) {
    if (!IsValidGroupName(g.name)) continue;  // only a damaged store holds one
    std::string gid = GroupId(g.name);
    for (const auto& f : g.folders) {
      if (!isNew(gid, f)) continue;
      auto it = std::find_if(merged.groups.begin(), merged.groups.end(),
                             [&](const FolderGroup& m) { return GroupId(m.name) == gid; });
      if (it == merged.groups.end()) {
        merged.groups.push_back({g.name, {}});
        it = merged.groups.end() - 1;
      }
      it->folders.push_back(f);
    }
  }
  for (const auto& f : now.rootFolders)
    if (isNew(kRootId, f)) merged.rootFolders.push_back(f);
  return merged;
}

bool WriteFolders(const FolderList& list) {
  Key folders = OpenTreeKey(kFoldersKey, true);
  if (!folders) return false;
  for (const auto& g : list.groups) {
    Key group = folders.OpenSubKey(g.name, true);
    if (!group) return false;
    for (const auto& f : g.folders)
      if (!group.WriteString(f, "")) return false;
  }
  for (const auto& f : list.rootFolders)
    if (!folders.WriteString(f, "")) return false;
  return true;
}

}  // namespace

bool IsValidGroupName(std::string_view name) { return plat::reg::IsValidKeyName(name); }

FolderList ReadFolderList() {
  FolderList list;
  Transaction tx(Transaction::Read);  // the list as one save left it, never half
  Key folders = OpenTreeKey(kFoldersKey, false);
  if (!folders) return list;
  for (const auto& name : folders.SubKeyNames()) {
    if (!IsValidGroupName(name)) continue;  // damage: it could never be saved again
    FolderGroup g{name, folders.OpenSubKey(name).ValueNames()};
    list.groups.push_back(std::move(g));
  }
  list.rootFolders = folders.ValueNames();
  return list;
}

FolderListTree::Loaded FolderListTree::LoadSettings(const Options& start) {
  Loaded out;
  out.options = start;
  Options& o = out.options;
  Transaction tx(Transaction::Read);  // one consistent picture of the tree
  if (Key settings = OpenTreeKey(kSettingsKey, false)) {
    o.menuCaption = settings.ReadString("MenuCaption").value_or("");
    if (o.menuCaption.empty()) o.menuCaption = kDefaultMenuCaption;
    for (auto [name, var] :
         {std::pair{"MoveByDefault", &o.moveByDefault}, std::pair{"ConfirmDelete", &o.confirmDelete},
          std::pair{"ConfirmGroupDelete", &o.confirmGroupDelete}, std::pair{"ValidateFolders", &o.validateFolders}}) {
      if (auto v = settings.ReadBool(name)) *var = *v;
    }
    auto w = settings.ReadInt("FormWidth");
    auto h = settings.ReadInt("FormHeight");
    auto t = settings.ReadInt("FormTop");
    auto l = settings.ReadInt("FormLeft");
    if (w && h && t && l) out.bounds = WindowBounds{*l, *t, *w, *h};
  } else {
    o.menuCaption = kDefaultMenuCaption;
  }
  out.folders = ReadFolderList();
  baseline_ = out.folders;
  return out;
}

FolderListTree::SaveResult FolderListTree::SaveSettings(const Options& options, const FolderList& tree) {
  for (const auto& g : tree.groups)
    if (!IsValidGroupName(g.name)) return SaveResult::InvalidGroupName;

  Transaction tx;
  if (!tx.ok()) return SaveResult::StoreFailed;
  if (Key settings = OpenTreeKey(kSettingsKey, true)) {
    settings.WriteBool("MoveByDefault", options.moveByDefault);
    settings.WriteBool("ConfirmDelete", options.confirmDelete);
    settings.WriteBool("ConfirmGroupDelete", options.confirmGroupDelete);
    settings.WriteBool("ValidateFolders", options.validateFolders);
    settings.WriteString("MenuCaption", options.menuCaption);
  }
  // Read again under the write lock: nobody can add a folder between this
  // read and the rewrite.
  FolderList merged = Merge(tree, baseline_, ReadFolderList());
  if (!plat::reg::DeleteKeyTree(Hive::CurrentUser, kFoldersKey) || !WriteFolders(merged))
    return SaveResult::StoreFailed;  // rolled back: the old list stays whole
  if (!tx.Commit()) return SaveResult::StoreFailed;
  // The window's tree is the new baseline: folders kept for the extension
  // are still not in it, so the next save keeps them again.
  baseline_ = tree;
  return SaveResult::Saved;
}

bool FolderListTree::StoreWindowPosition(const WindowBounds& b) {
  Transaction tx;
  Key settings = OpenTreeKey(kSettingsKey, true);
  bool ok = settings && settings.WriteInt("FormLeft", b.left) && settings.WriteInt("FormTop", b.top) &&
            settings.WriteInt("FormWidth", b.width) && settings.WriteInt("FormHeight", b.height);
  return ok && tx.Commit();
}

MenuOptions ReadMenuOptions() {
  MenuOptions o;
  if (Key settings = OpenTreeKey(kSettingsKey, false)) {
    if (auto c = settings.ReadString("MenuCaption"); c && !c->empty()) o.caption = *c;
    if (auto m = settings.ReadBool("MoveByDefault")) o.moveByDefault = *m;
  }
  return o;
}

bool AddFolderToGroup(std::string_view group, std::string_view path) {
  if (group != kUngrouped && !IsValidGroupName(group)) return false;
  Key folders = OpenTreeKey(kFoldersKey, true);
  if (!folders) return false;
  Key target = group == kUngrouped ? folders : folders.OpenSubKey(group, true);
  return target && target.WriteString(path, "");
}

std::string ReadLastBrowsedFolder() {
  return OpenTreeKey(kSettingsKey, false).ReadString("LastBrowsedFolder").value_or("");
}

bool WriteLastBrowsedFolder(std::string_view path) {
  return OpenTreeKey(kSettingsKey, true).WriteString("LastBrowsedFolder", path);
}

MenuStatistics ReadMenuStatistics() {
  MenuStatistics s;
  Key settings = OpenTreeKey(kSettingsKey, false);
  s.ourCount = settings.ReadDword("MenuOurCount").value_or(0);
  s.remainsFree = settings.ReadInt("MenuRemainsFree").value_or(0);
  return s;
}

bool WriteMenuStatistics(const MenuStatistics& s) {
  Transaction tx;
  Key settings = OpenTreeKey(kSettingsKey, true);
  return settings.WriteInt("MenuRemainsFree", s.remainsFree) && settings.WriteDword("MenuOurCount", s.ourCount) &&
         tx.Commit();
}

bool WriteVersionValues(std::string_view location) {
  Transaction tx;
  Key k = OpenTreeKey(kTreeKey, true);
  return k.WriteDword("VersionMajor", 1) && k.WriteDword("VersionMinor", 2) && k.WriteDword("VersionBuild", 0) &&
         k.WriteBool("VersionBeta", false) && k.WriteString("Location", location) && tx.Commit();
}

}  // namespace folderlist
