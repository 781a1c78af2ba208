#pragma once
// The configuration program's folder tree without any toolkit: groups and
// root folders on the top level (all groups first), folders as the groups'
// children. A view follows the changes through TreeObserver.
#include "folderlist/FolderListTree.h"

#include <memory>
#include <string>
#include <vector>

namespace vantroc {

enum class NodeKind { Group, Folder };

// Where a moved node goes, relative to a target node.
enum class TNodeAttachMode {
  naAdd,            // last sibling of the target
  naAddFirst,       // first sibling of the target
  naAddChild,       // last child of the target
  naAddChildFirst,  // first child of the target
  naInsert,         // just before the target
};

class TreeNode {
public:
  TreeNode(NodeKind kind, std::string text, TreeNode* parent) : kind(kind), text(std::move(text)), parent(parent) {}
  NodeKind kind;
  std::string text;      // a group's name or a folder's full path
  bool missing = false;  // a folder marked as not found at start
  std::string origin;    // a group's name as last loaded or saved; empty for a new one
  TreeNode* parent;      // the invisible root for top-level nodes
  std::vector<std::unique_ptr<TreeNode>> children;

  bool IsGroup() const { return kind == NodeKind::Group; }
  int Row() const;  // place among its parent's children
  // The drawings of the tree: 0 folder, 1 open group, 2 closed group,
  // 3 folder with a question mark.
  int ImageIndex() const { return IsGroup() ? 2 : (missing ? 3 : 0); }
  int SelectedIndex() const { return IsGroup() ? 1 : (missing ? 3 : 0); }
};

// A view of the tree; parents are given as nodes (the root for the top
// level).
class TreeObserver {
public:
  virtual ~TreeObserver() = default;
  virtual void BeginReset() {}
  virtual void EndReset() {}
  virtual void BeginInsert(TreeNode* /*parent*/, int /*row*/) {}
  virtual void EndInsert() {}
  virtual void BeginRemove(TreeNode* /*parent*/, int /*row*/) {}
  virtual void EndRemove() {}
  // pos is the insertion place among the destination's children before the
  // node leaves its old place.
  virtual void BeginMove(TreeNode* /*from*/, int /*row*/, TreeNode* /*to*/, int /*pos*/) {}
  virtual void EndMove() {}
  virtual void Changed(TreeNode* /*node*/) {}
};

class FolderTree {
public:
  FolderTree();
  void SetObserver(TreeObserver* o) { observer_ = o; }

  TreeNode* Root() { return &root_; }
  const TreeNode* Root() const { return &root_; }
  int TopCount() const { return int(root_.children.size()); }
  TreeNode* Top(int i) const { return root_.children[size_t(i)].get(); }

  void Clear();
  // Adds a node as the given parent's last child (nullptr: top level).
  TreeNode* Append(TreeNode* parent, NodeKind kind, const std::string& text);
  // Inserts a node among the parent's children at row.
  TreeNode* Insert(TreeNode* parent, int row, NodeKind kind, const std::string& text);
  void Delete(TreeNode* node);
  // Moves node relative to target; false when that would put a node into
  // itself or leaves everything where it was.
  bool Move(TreeNode* node, TreeNode* target, TNodeAttachMode mode);
  void SetText(TreeNode* node, const std::string& text);
  void SetMissing(TreeNode* node, bool missing);

  // The last group of the top level, or none.
  TreeNode* LastGroupNode() const;
  // A group is itself; a folder's group is its parent, none at the root.
  TreeNode* GroupOf(TreeNode* node) const;
  // Another group (other than skip) has this name, ignoring case.
  bool GroupNameExists(const std::string& name, const TreeNode* skip) const;
  // "New Group", else "New Group (2)", "New Group (3)", ... the first that
  // no other group (other than skip) has.
  std::string UniqueGroupName(const TreeNode* skip) const;

  // The tree as stored and back. Marks nothing.
  folderlist::FolderList ToFolderList() const;
  void FromFolderList(const folderlist::FolderList& list);
  // After a save: every group's name is its origin.
  void MarkSaved();
  // Each group renamed since the last load or save: its name then and now.
  std::vector<std::pair<std::string, std::string>> Renames() const;

private:
  TreeNode* Parent(TreeNode* p) { return p ? p : &root_; }
  TreeNode root_;
  TreeObserver* observer_ = nullptr;
  TreeObserver nobody_;
  TreeObserver& Obs() { return observer_ ? *observer_ : nobody_; }
};

// Whether each folder exists now. A check that does not answer within the
// timeout (a mount that hangs) counts as present, so the window never waits
// longer than that; so does a path that cannot be looked at (too long for
// the system to look at in one call, no right to look).
std::vector<bool> FoldersPresent(const std::vector<std::string>& paths, int timeoutMs = 1000);

}  // namespace vantroc
