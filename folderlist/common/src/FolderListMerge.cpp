#include "folderlist/FolderListMerge.h"

#include "platform/Registry.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace folderlist {

namespace {

// A group's identity across the three lists: "b:" and its folded base name
// for a group that was in base, "n:" and its folded name for a new one;
// the root is "r".
using Id = std::string;
const Id kRoot = "r";
using Names = std::vector<std::string>;

struct View {
  std::vector<Id> order;           // groups in list order
  std::map<Id, std::string> name;  // the groups there are
  std::map<Id, Names> seq;         // each group's folders, once each; the root too
  bool Holds(const Id& id, const std::string& p) const {
    auto it = seq.find(id);
    return it != seq.end() && std::find(it->second.begin(), it->second.end(), p) != it->second.end();
  }
  const Names& Seq(const Id& id) const {
    static const Names none;
    auto it = seq.find(id);
    return it == seq.end() ? none : it->second;
  }
  std::optional<std::string> Name(const Id& id) const {
    if (id == kRoot) return std::string();
    auto it = name.find(id);
    return it == name.end() ? std::nullopt : std::optional(it->second);
  }
};

std::string Fold(const std::string& s) { return plat::reg::FoldKeyName(s); }

void AddGroup(View& v, const Id& id, const FolderGroup& g) {
  if (!v.name.count(id)) {
    v.order.push_back(id);
    v.name[id] = g.name;
  }
  Names& s = v.seq[id];
  for (const auto& f : g.folders)
    if (std::find(s.begin(), s.end(), f) == s.end()) s.push_back(f);
}

void AddRoot(View& v, const Names& folders) {
  Names& s = v.seq[kRoot];
  for (const auto& f : folders)
    if (std::find(s.begin(), s.end(), f) == s.end()) s.push_back(f);
}

View BaseView(const FolderList& list) {
  View v;
  for (const auto& g : list.groups) AddGroup(v, "b:" + Fold(g.name), g);
  AddRoot(v, list.rootFolders);
  return v;
}

// One side's list, its groups named by base identity where its renames or
// an unchanged name say so.
View SideView(const FolderList& list, const View& base, const GroupRenames& renames) {
  std::map<std::string, Id> renamedTo;  // folded new name -> base identity
  std::set<Id> renamedAway;
  for (const auto& [from, to] : renames) {
    const Id id = "b:" + Fold(from);
    if (from == to || !base.name.count(id)) continue;
    renamedTo[Fold(to)] = id;
    renamedAway.insert(id);
  }
  View v;
  for (const auto& g : list.groups) {
    const std::string f = Fold(g.name);
    Id id = "n:" + f;
    if (auto it = renamedTo.find(f); it != renamedTo.end()) id = it->second;
    else if (base.name.count("b:" + f) && !renamedAway.count("b:" + f)) id = "b:" + f;
    AddGroup(v, id, g);
  }
  AddRoot(v, list.rootFolders);
  return v;
}

struct Merger {
  const View& base;
  const View& ours;
  const View& theirs;
  MergeResult out;
  std::vector<Id> ids;  // every identity, ours' order first
  std::map<Id, std::optional<std::string>> name;
  std::map<Id, Names> seq;
  std::set<std::string> decidedByOurs;  // paths whose base entry both sides removed

  void CollectIds() {
    for (const View* v : {&ours, &theirs, &base})
      for (const Id& id : v->order)
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    ids.push_back(kRoot);
  }

  void MergeName(const Id& id) {
    const auto b = base.Name(id), o = ours.Name(id), t = theirs.Name(id);
    name[id] = o != b ? o : t;
    if (o != b && t != b && o != t) out.conflicts.push_back(o ? *o : *b);
  }

  void FindPathsDecidedByOurs() {
    for (const auto& [id, folders] : base.seq)
      for (const auto& p : folders)
        if (!ours.Holds(id, p) && !theirs.Holds(id, p)) decidedByOurs.insert(p);
  }

  // Present when the side that changed its presence has it; a path whose
  // base entry both sides removed goes only where ours put it.
  bool Present(const Id& id, const std::string& p) {
    const bool b = base.Holds(id, p), o = ours.Holds(id, p), t = theirs.Holds(id, p);
    if (o != b) return o;
    if (t && !b && decidedByOurs.count(p)) {
      out.conflicts.push_back(p);
      return false;
    }
    return t;
  }

  // Whether a side changed the order of the base folders it kept.
  bool Reordered(const View& side, const Id& id) const {
    Names kept, was;
    for (const auto& p : side.Seq(id))
      if (base.Holds(id, p)) kept.push_back(p);
    for (const auto& p : base.Seq(id))
      if (side.Holds(id, p)) was.push_back(p);
    return kept != was;
  }

  void MergeFolders(const Id& id) {
    const bool ourOrder = Reordered(ours, id) || !Reordered(theirs, id);
    if (Reordered(ours, id) && Reordered(theirs, id) && ours.Seq(id) != theirs.Seq(id))
      out.conflicts.push_back(id == kRoot ? kUngrouped : name[id].value_or(base.Name(id).value_or("")));
    Names& s = seq[id];
    std::set<std::string> decided;
    auto take = [&](const Names& from) {
      for (const auto& p : from)
        if (!decided.count(p) && std::find(s.begin(), s.end(), p) == s.end()) {
          decided.insert(p);
          if (Present(id, p)) s.push_back(p);
        }
    };
    take(ourOrder ? ours.Seq(id) : theirs.Seq(id));
    take(ours.Seq(id));
    take(theirs.Seq(id));
  }

  // A group with folders but no name was deleted by one side while the
  // other added to it: it comes back under the adding side's name.
  void Revive(const Id& id) {
    if (name[id] || seq[id].empty()) return;
    name[id] = theirs.Name(id) ? theirs.Name(id) : ours.Name(id);
    out.conflicts.push_back(*name[id]);
  }

  void Emit() {
    std::map<std::string, size_t> byKey;
    for (const Id& id : ids) {
      if (id == kRoot) {
        out.list.rootFolders = seq[id];
        continue;
      }
      if (!name[id]) continue;
      auto [it, fresh] = byKey.emplace(Fold(*name[id]), out.list.groups.size());
      if (fresh) {
        out.list.groups.push_back({*name[id], seq[id]});
      } else {
        Names& into = out.list.groups[it->second].folders;
        for (const auto& p : seq[id])
          if (std::find(into.begin(), into.end(), p) == into.end()) into.push_back(p);
        out.conflicts.push_back(*name[id]);
      }
      if (auto t = theirs.Name(id); t && *t != out.list.groups[it->second].name)
        out.renamedFromTheirs.emplace_back(*t, out.list.groups[it->second].name);
    }
  }
};

}  // namespace

MergeResult MergeFolderLists(const FolderList& base, const FolderList& ours, const GroupRenames& ourRenames,
                             const FolderList& theirs, const GroupRenames& theirRenames) {
  const View b = BaseView(base);
  const View o = SideView(ours, b, ourRenames);
  const View t = SideView(theirs, b, theirRenames);
  Merger m{b, o, t, {}, {}, {}, {}, {}};
  m.CollectIds();
  m.FindPathsDecidedByOurs();
  for (const Id& id : m.ids) m.MergeName(id);
  for (const Id& id : m.ids) m.MergeFolders(id);
  for (const Id& id : m.ids) m.Revive(id);
  m.Emit();
  return std::move(m.out);
}

}  // namespace folderlist
