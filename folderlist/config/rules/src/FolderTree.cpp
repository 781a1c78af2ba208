/*
 * Keeps the folder list as a tree of owned nodes under an invisible root: groups and ungrouped
 * folders at the top, folders beneath groups. Each change is bracketed by Begin and End calls on
 * the observer so a view can follow the rows. FromFolderList and ToFolderList convert to and from
 * the stored list, and each group's origin holds its name as last loaded or saved so Renames can
 * report renamed groups. FoldersPresent checks folders on detached threads within a time limit.
 */
#include "vantroc/FolderTree.h"

#include "platform/FileIo.h"
#include "platform/Registry.h"
#include "vantroc/Strings.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace vantroc {

// Linear search among the parent's children; the root answers 0, and a node not found there
// answers -1.
int TreeNode::Row() const {
  if (!parent) return 0;
  const auto& c = parent->children;
  for (size_t i = 0; i < c.size(); ++i)
    if (c[i].get() == this) return int(i);
  return -1;
}

FolderTree::FolderTree() : root_(NodeKind::Group, "", nullptr) {}

void FolderTree::Clear() {
  Obs().BeginReset();
  root_.children.clear();
  Obs().EndReset();
}

TreeNode* FolderTree::Append(TreeNode* parent, NodeKind kind, const std::string& text) {
  parent = Parent(parent);
  return Insert(parent, int(parent->children.size()), kind, text);
}

TreeNode* FolderTree::Insert(TreeNode* parent, int row, NodeKind kind, const std::string& text) {
  parent = Parent(parent);
  // An out-of-range row is clamped: -3 becomes 0, and 99 with four children becomes 4, an append.
  row = std::clamp(row, 0, int(parent->children.size()));
  Obs().BeginInsert(parent, row);
  auto node = std::make_unique<TreeNode>(kind, text, parent);
  TreeNode* raw = node.get();
  parent->children.insert(parent->children.begin() + row, std::move(node));
  Obs().EndInsert();
  return raw;
}

void FolderTree::Delete(TreeNode* node) {
  if (!node || node == &root_) return;
  TreeNode* parent = node->parent;
  const int row = node->Row();
  Obs().BeginRemove(parent, row);
  parent->children.erase(parent->children.begin() + row);
  Obs().EndRemove();
}

// Returns false for null nodes, the root, the target itself, a parentless target in a sibling
// mode, a move into the node's own subtree, and a move that leaves it in place.
bool FolderTree::Move(TreeNode* node, TreeNode* target, TNodeAttachMode mode) {
  if (!node || !target || node == &root_ || node == target) return false;
  TreeNode* to = nullptr;
  int pos = 0;
  switch (mode) {
    case TNodeAttachMode::naAdd:
      to = target->parent;
      pos = int(to->children.size());
      break;
    case TNodeAttachMode::naAddFirst:
      to = target->parent;
      pos = 0;
      break;
    case TNodeAttachMode::naAddChild:
      to = target;
      pos = int(target->children.size());
      break;
    case TNodeAttachMode::naAddChildFirst:
      to = target;
      pos = 0;
      break;
    case TNodeAttachMode::naInsert:
      to = target->parent;
      pos = target->Row();
      break;
  }
  if (!to) return false;
  for (TreeNode* p = to; p; p = p->parent)
    if (p == node) return false;  // into itself or its own children
  TreeNode* from = node->parent;
  const int row = node->Row();
  // A node at row 2 placed at 2 or 3 of its own parent lands where it already is.
  if (from == to && (pos == row || pos == row + 1)) return false;  // stays where it is
  Obs().BeginMove(from, row, to, pos);
  std::unique_ptr<TreeNode> owned = std::move(from->children[size_t(row)]);
  from->children.erase(from->children.begin() + row);
  // Removing the node shifts later rows down: with A B C D E, moving B before E gives pos 4, then
  // 3, so the result is A C D B E.
  if (from == to && pos > row) --pos;
  owned->parent = to;
  to->children.insert(to->children.begin() + pos, std::move(owned));
  Obs().EndMove();
  return true;
}

void FolderTree::SetText(TreeNode* node, const std::string& text) {
  node->text = text;
  Obs().Changed(node);
}

void FolderTree::SetMissing(TreeNode* node, bool missing) {
  node->missing = missing;
  Obs().Changed(node);
}

// The last group among the top-level nodes, ignoring folders after it; nullptr when there is no
// group.
TreeNode* FolderTree::LastGroupNode() const {
  TreeNode* last = nullptr;
  for (const auto& n : root_.children)
    if (n->IsGroup()) last = n.get();
  return last;
}

TreeNode* FolderTree::GroupOf(TreeNode* node) const {
  if (!node) return nullptr;
  if (node->IsGroup()) return node;
  // A top-level folder belongs to no group.
  return node->parent != &root_ ? node->parent : nullptr;
}

bool FolderTree::GroupNameExists(const std::string& name, const TreeNode* skip) const {
  // Names are compared after FoldKeyName, so names the registry would treat as one clash; skip
  // lets a group keep its own name on rename.
  const std::string folded = plat::reg::FoldKeyName(name);
  for (const auto& n : root_.children)
    if (n->IsGroup() && n.get() != skip && plat::reg::FoldKeyName(n->text) == folded) return true;
  return false;
}

std::string FolderTree::UniqueGroupName(const TreeNode* skip) const {
  std::string name = Strings::NewGroup;
  // If "New Group" is taken the next try is "New Group (2)", then "New Group (3)".
  for (int i = 2; GroupNameExists(name, skip); ++i)
    name = std::string(Strings::NewGroup) + " (" + std::to_string(i) + ")";
  return name;
}

folderlist::FolderList FolderTree::ToFolderList() const {
  folderlist::FolderList list;
  for (const auto& n : root_.children) {
    if (n->IsGroup()) {
      folderlist::FolderGroup g{n->text, {}};
      // Only two levels are read: a group's folders, not their children.
      for (const auto& c : n->children) g.folders.push_back(c->text);
      list.groups.push_back(std::move(g));
    } else {
      list.rootFolders.push_back(n->text);
    }
  }
  return list;
}

void FolderTree::MarkSaved() {
  // Current names become origins, so Renames is empty until a group is renamed again.
  for (auto& n : root_.children)
    if (n->IsGroup()) n->origin = n->text;
}

std::vector<std::pair<std::string, std::string>> FolderTree::Renames() const {
  std::vector<std::pair<std::string, std::string>> renames;
  for (const auto& n : root_.children)
    if (n->IsGroup() && !n->origin.empty() && n->origin != n->text) renames.emplace_back(n->origin, n->text);
  return renames;
}

void FolderTree::FromFolderList(const folderlist::FolderList& list) {
  Obs().BeginReset();
  root_.children.clear();
  for (const auto& g : list.groups) {
    auto group = std::make_unique<TreeNode>(NodeKind::Group, g.name, &root_);
    group->origin = g.name;
    for (const auto& f : g.folders)
      group->children.push_back(std::make_unique<TreeNode>(NodeKind::Folder, f, group.get()));
    root_.children.push_back(std::move(group));
  }
  // Top-level folders are added after all groups.
  for (const auto& f : list.rootFolders)
    root_.children.push_back(std::make_unique<TreeNode>(NodeKind::Folder, f, &root_));
  Obs().EndReset();
}

namespace {
// A folder, or a path that could not be looked at (too long for one call,
// no right to look): only what is known to be gone is missing.
bool FolderMayBeThere(const std::string& path) {
  const plat::io::PathKind kind = plat::io::KindOf(path);
  return kind == plat::io::PathKind::Folder || kind == plat::io::PathKind::Unreachable;
}
}  // namespace

// Returns one answer per path, in order; timeoutMs bounds the whole wait, not each check.
std::vector<bool> FoldersPresent(const std::vector<std::string>& paths, int timeoutMs) {
  // Each check runs on a thread of its own; one that hangs on a dead mount
  // is left behind (it owns its share of the state) and its folder counts
  // as present.
  struct State {
    std::mutex m;
    std::condition_variable cv;
    std::vector<int> answer;  // -1 none yet, 0 missing, 1 present
    size_t pending = 0;
  };
  // Shared ownership keeps the state alive for threads that outlast this call.
  auto st = std::make_shared<State>();
  st->answer.assign(paths.size(), -1);
  st->pending = paths.size();
  for (size_t i = 0; i < paths.size(); ++i) {
    try {
      // The path is copied into the thread so it never refers to the caller's vector.
      std::thread([st, i, path = paths[i]] {
        const bool present = FolderMayBeThere(path);
        std::lock_guard lock(st->m);
        st->answer[i] = present ? 1 : 0;
        if (--st->pending == 0) st->cv.notify_all();
      }).detach();
    } catch (const std::system_error&) {
      // When no thread can be started, the check runs here under the lock.
      std::lock_guard lock(st->m);  // no thread to spare: ask here
      st->answer[i] = FolderMayBeThere(paths[i]) ? 1 : 0;
      --st->pending;
    }
  }
  std::unique_lock lock(st->m);
  // Returns when every check answered or the time ran out; the predicate also covers spurious
  // wakeups.
  st->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return st->pending == 0; });
  std::vector<bool> out(paths.size());
  // An unanswered path (-1) counts as present, like 1.
  for (size_t i = 0; i < paths.size(); ++i) out[i] = st->answer[i] != 0;
  return out;
}

}  // namespace vantroc
