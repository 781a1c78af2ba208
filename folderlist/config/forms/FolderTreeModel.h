#pragma once
// The folder tree as an item model: one column, the node's text, its
// drawing, and the node kind and missing mark as item data. Only groups
// are editable; a confirmed edit goes to onEdited.
#include "vantroc/FolderTree.h"
#include "qScrollTreeView.h"

#include <QIcon>
#include <functional>

class FolderTreeModel : public MovableTreeModel, public vantroc::TreeObserver {
  Q_OBJECT
public:
  enum Roles { KindRole = Qt::UserRole + 1, MissingRole, ImageRole };
  explicit FolderTreeModel(vantroc::FolderTree& tree, QObject* parent = nullptr);
  ~FolderTreeModel() override;

  std::function<void(vantroc::TreeNode*, const std::string&)> onEdited;

  vantroc::TreeNode* NodeOf(const QModelIndex& index) const;
  QModelIndex IndexOf(const vantroc::TreeNode* node) const;
  // The four drawings: 0 folder, 1 open group, 2 closed group, 3 missing.
  static QIcon Image(int index);

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool MoveNode(const QModelIndex& node, const QModelIndex& target, vantroc::TNodeAttachMode mode) override;

  void BeginReset() override { beginResetModel(); }
  void EndReset() override { endResetModel(); }
  void BeginInsert(vantroc::TreeNode* parent, int row) override;
  void EndInsert() override { endInsertRows(); }
  void BeginRemove(vantroc::TreeNode* parent, int row) override;
  void EndRemove() override { endRemoveRows(); }
  void BeginMove(vantroc::TreeNode* from, int row, vantroc::TreeNode* to, int pos) override;
  void EndMove() override { endMoveRows(); }
  void Changed(vantroc::TreeNode* node) override;

private:
  vantroc::FolderTree& tree_;
  bool inEdit_ = false;
};
