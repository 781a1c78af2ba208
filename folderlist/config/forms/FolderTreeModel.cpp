/*
 * Shows the FolderTree as a Qt item model. Each index carries its TreeNode as the internal
 * pointer, the tree's root stands for the invalid index, and a row is the node's place among its
 * parent's children. The model is the tree's observer for as long as it lives, so the tree's begin
 * and end calls for reset, insert, remove and move become Qt's row notifications. Group renames go
 * to onEdited when it is set, and straight to the tree otherwise.
 */
#include "FolderTreeModel.h"

#include "platform/QtUi.h"

#include <QPixmap>

using vantroc::TreeNode;

FolderTreeModel::FolderTreeModel(vantroc::FolderTree& tree, QObject* parent) : MovableTreeModel(parent), tree_(tree) {
  tree_.SetObserver(this);
}

// The observer is cleared here so that the tree never calls back into a destroyed model.
FolderTreeModel::~FolderTreeModel() { tree_.SetObserver(nullptr); }

// The drawings are resources of this static library: registered by hand,
// since nothing refers to their initialiser.
static void InitImages() {
  // The lambda runs on the first call only, so the resources are registered once however many
  // icons are made.
  static const bool done = [] {
    Q_INIT_RESOURCE(vantroc);
    return true;
  }();
  (void)done;
}

QIcon FolderTreeModel::Image(int index) {
  InitImages();
  static const char* const files[] = {":/vantroc/folder.xpm", ":/vantroc/group-open.xpm", ":/vantroc/group-closed.xpm",
                                      ":/vantroc/folder-missing.xpm"};
  // Any index outside 0 to 3 gets the folder drawing: Image(7) and Image(-1) both give folder.xpm.
  return QIcon(QPixmap(files[index < 0 || index > 3 ? 0 : index]));
}

TreeNode* FolderTreeModel::NodeOf(const QModelIndex& index) const {
  return index.isValid() ? static_cast<TreeNode*>(index.internalPointer()) : nullptr;
}

QModelIndex FolderTreeModel::IndexOf(const TreeNode* node) const {
  // Both null and the root map to the invalid index, which is Qt's top level, to match index() and
  // rowCount(), where an invalid parent means the root.
  if (!node || node == tree_.Root()) return {};
  return createIndex(node->Row(), 0, const_cast<TreeNode*>(node));
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0) return {};
  const TreeNode* p = parent.isValid() ? NodeOf(parent) : tree_.Root();
  // A row past the end gives an invalid index rather than reading past the children.
  if (row >= int(p->children.size())) return {};
  return createIndex(row, 0, p->children[size_t(row)].get());
}

QModelIndex FolderTreeModel::parent(const QModelIndex& child) const {
  const TreeNode* n = NodeOf(child);
  return n ? IndexOf(n->parent) : QModelIndex();
}

int FolderTreeModel::rowCount(const QModelIndex& parent) const {
  // Only column 0 has children, since the model has one column.
  if (parent.isValid() && parent.column() != 0) return 0;
  const TreeNode* p = parent.isValid() ? NodeOf(parent) : tree_.Root();
  return int(p->children.size());
}

int FolderTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant FolderTreeModel::data(const QModelIndex& index, int role) const {
  const TreeNode* n = NodeOf(index);
  if (!n) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return plat::Q(n->text);
    case Qt::ToolTipRole: return n->IsGroup() ? QVariant() : plat::Q(n->text);
    case Qt::DecorationRole: {
      QIcon icon = Image(n->ImageIndex());
      // Only where the selected drawing differs (an open group next to a closed one) is it added
      // for the Selected and Active modes, at the view's 18 by 16 icon size.
      if (n->SelectedIndex() != n->ImageIndex()) {
        const QPixmap open = Image(n->SelectedIndex()).pixmap(18, 16);
        icon.addPixmap(open, QIcon::Selected);
        icon.addPixmap(open, QIcon::Active);
      }
      return icon;
    }
    case KindRole: return int(n->kind);
    case MissingRole: return n->missing;
    case ImageRole: return n->ImageIndex();
  }
  return {};
}

bool FolderTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  TreeNode* n = NodeOf(index);
  // Only a group's name can be edited, which matches flags().
  if (!n || role != Qt::EditRole || !n->IsGroup()) return false;
  // The warning box of a refused name takes the focus from the editor,
  // which commits again: that second commit is the same edit.
  if (inEdit_) return false;
  // The flag is raised before the call, so the repeated commit made while onEdited's warning box
  // is open returns false at the check above.
  inEdit_ = true;
  if (onEdited) onEdited(n, plat::S(value.toString()));
  else tree_.SetText(n, plat::S(value.toString()));
  inEdit_ = false;
  return true;
}

Qt::ItemFlags FolderTreeModel::flags(const QModelIndex& index) const {
  const TreeNode* n = NodeOf(index);
  if (!n) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (n->IsGroup()) f |= Qt::ItemIsEditable;
  else f |= Qt::ItemNeverHasChildren;
  return f;
}

bool FolderTreeModel::MoveNode(const QModelIndex& node, const QModelIndex& target, vantroc::TNodeAttachMode mode) {
  // The tree does the move and reports it through BeginMove and EndMove, so nothing is signalled
  // here.
  return tree_.Move(NodeOf(node), NodeOf(target), mode);
}

void FolderTreeModel::BeginInsert(TreeNode* parent, int row) { beginInsertRows(IndexOf(parent), row, row); }
void FolderTreeModel::BeginRemove(TreeNode* parent, int row) { beginRemoveRows(IndexOf(parent), row, row); }

void FolderTreeModel::BeginMove(TreeNode* from, int row, TreeNode* to, int pos) {
  beginMoveRows(IndexOf(from), row, row, IndexOf(to), pos);
}

void FolderTreeModel::Changed(TreeNode* node) {
  const QModelIndex i = IndexOf(node);
  // Only the node's one cell changed, so the range is that single index.
  emit dataChanged(i, i);
}
