#include "folderlist/FolderListTree.h"

#include "folderlist/FolderListMerge.h"
#include "platform/Registry.h"

#include <algorithm>
#include <map>
#include <utility>

namespace folderlist {

using plat::reg::Hive;
using plat::reg::Key;
using plat::reg::Transaction;

namespace {

Key OpenTreeKey(const char* path, bool create) { return Key::Open(Hive::CurrentUser, path, create); }

std::string Fold(std::string_view name) { return plat::reg::FoldKeyName(name); }

// Renames recorded by saves older than this many generations are dropped: a
// window open across more saves than that sees an older rename as a group
// deleted and another made.
constexpr uint32_t kRenameGenerations = 64;

uint32_t ReadGeneration() { return OpenTreeKey(kRenamesKey, false).ReadDword("Generation").value_or(0); }

// "<generation>.<n>" -> generation; 0 for anything else.
uint32_t GenerationOf(const std::string& valueName) {
  uint32_t gen = 0;
  size_t i = 0;
  for (; i < valueName.size() && i < 10 && valueName[i] >= '0' && valueName[i] <= '9'; ++i)
    gen = gen * 10 + uint32_t(valueName[i] - '0');
  return i > 0 && i < valueName.size() && valueName[i] == '.' ? gen : 0;
}

// Each base group's name now, through the renames saved after generation
// since (the renames of one save all at once, saves in order).
GroupRenames RenamesSince(const FolderList& base, uint32_t since) {
  Key journal = OpenTreeKey(kRenamesKey, false);
  std::map<uint32_t, GroupRenames> bySave;
  for (const auto& v : journal.ValueNames()) {
    const uint32_t gen = GenerationOf(v);
    const std::string entry = gen > since ? journal.ReadString(v).value_or("") : std::string();
    const size_t cut = entry.find('\\');
    if (cut != std::string::npos) bySave[gen].emplace_back(entry.substr(0, cut), entry.substr(cut + 1));
  }
  GroupRenames out;
  for (const auto& g : base.groups) {
    std::string now = g.name;
    for (const auto& [gen, renames] : bySave) {
      auto it = std::find_if(renames.begin(), renames.end(), [&](const auto& r) { return Fold(r.first) == Fold(now); });
      if (it != renames.end()) now = it->second;
    }
    if (now != g.name) out.emplace_back(g.name, now);
  }
  return out;
}

bool RecordRenames(const GroupRenames& renames, uint32_t gen) {
  Key journal = OpenTreeKey(kRenamesKey, true);
  if (!journal) return false;
  for (const auto& v : journal.ValueNames()) {
    const uint32_t old = GenerationOf(v);
    if (old != 0 && old + kRenameGenerations <= gen && !journal.DeleteValue(v)) return false;
  }
  for (size_t i = 0; i < renames.size(); ++i)
    if (!journal.WriteString(std::to_string(gen) + "." + std::to_string(i),
                             renames[i].first + "\\" + renames[i].second))
      return false;
  return journal.WriteDword("Generation", gen);
}

bool SameOption(const StoredOption& f, const Options& a, const Options& b) {
  return f.flag ? a.*f.flag == b.*f.flag : a.*f.text == b.*f.text;
}

// The options as stored: a value that is missing or of the wrong type keeps
// its value from start; the caption (the one text) is "&Vantro" when it is
// missing or empty.
Options ReadOptions(Options o) {
  const Key settings = OpenTreeKey(kSettingsKey, false);
  for (const auto& f : kStoredOptions) {
    if (!f.flag) o.*f.text = settings.ReadString(f.valueName).value_or("");
    else if (auto v = settings.ReadBool(f.valueName)) o.*f.flag = *v;
  }
  if (o.menuCaption.empty()) o.menuCaption = kDefaultMenuCaption;
  return o;
}

// Writes the options ours changed from base (every one without a base), so
// that what this window left alone keeps what another saved meanwhile; the
// ones another writer changed too are added to conflicts.
bool WriteChangedOptions(const std::optional<Options>& base, const Options& ours, std::vector<std::string>& conflicts) {
  const Options theirs = ReadOptions(base.value_or(ours));
  Key settings = OpenTreeKey(kSettingsKey, true);
  if (!settings) return false;
  for (const auto& f : kStoredOptions) {
    if (base && SameOption(f, ours, *base)) continue;
    if (base && !SameOption(f, theirs, *base) && !SameOption(f, theirs, ours)) conflicts.push_back(f.label);
    const bool written =
        f.flag ? settings.WriteBool(f.valueName, ours.*f.flag) : settings.WriteString(f.valueName, ours.*f.text);
    if (!written) return false;
  }
  return true;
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
  Transaction tx(Transaction::Read);  // one consistent picture of the tree
  out.options = ReadOptions(start);
  const Key settings = OpenTreeKey(kSettingsKey, false);
  auto w = settings.ReadInt("FormWidth");
  auto h = settings.ReadInt("FormHeight");
  auto t = settings.ReadInt("FormTop");
  auto l = settings.ReadInt("FormLeft");
  if (w && h && t && l) out.bounds = WindowBounds{*l, *t, *w, *h};
  out.folders = ReadFolderList();
  baseline_ = out.folders;
  baselineOptions_ = out.options;
  generation_ = ReadGeneration();
  return out;
}

FolderListTree::SaveResult FolderListTree::SaveSettings(const Options& options, const FolderList& tree,
                                                        const GroupRenames& renames) {
  for (const auto& g : tree.groups)
    if (!IsValidGroupName(g.name)) return SaveResult::InvalidGroupName;

  Transaction tx;
  if (!tx.ok()) return SaveResult::StoreFailed;
  // Read again under the write lock: nobody can change the options or the
  // list between this read and the rewrite.
  std::vector<std::string> optionConflicts;
  if (!WriteChangedOptions(baselineOptions_, options, optionConflicts)) return SaveResult::StoreFailed;
  const uint32_t gen = ReadGeneration() + 1;
  MergeResult merged =
      MergeFolderLists(baseline_, tree, renames, ReadFolderList(), RenamesSince(baseline_, generation_));
  if (!plat::reg::DeleteKeyTree(Hive::CurrentUser, kFoldersKey) || !WriteFolders(merged.list) ||
      !RecordRenames(merged.renamedFromTheirs, gen))
    return SaveResult::StoreFailed;  // rolled back: the old list stays whole
  FolderList stored = ReadFolderList();
  Options storedOptions = ReadOptions(baselineOptions_.value_or(options));
  if (!tx.Commit()) return SaveResult::StoreFailed;
  baseline_ = std::move(stored);
  baselineOptions_ = std::move(storedOptions);
  generation_ = gen;
  conflicts_ = std::move(merged.conflicts);
  conflicts_.insert(conflicts_.end(), optionConflicts.begin(), optionConflicts.end());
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
  const Options o = ReadOptions({});
  return MenuOptions{.caption = o.menuCaption, .moveByDefault = o.moveByDefault};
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
