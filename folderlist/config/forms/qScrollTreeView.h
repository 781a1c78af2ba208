#pragma once
// TqScrollTreeView: a tree view that reorders its own nodes by dragging.
// Before each drop it proposes where the node goes and asks its owner
// (OnDragDropQuery); while a node is dragged near the top or bottom edge
// it scrolls a line every 100 ms. A drop on empty space does nothing; Esc
// or the right mouse button's release cancels the drag.
#include "vantroc/FolderTree.h"

#include <QModelIndex>
#include <QPoint>
#include <QTreeView>
#include <functional>

class QTimer;

// A model whose nodes the tree view can move.
class MovableTreeModel : public QAbstractItemModel {
  Q_OBJECT
public:
  using QAbstractItemModel::QAbstractItemModel;
  virtual bool MoveNode(const QModelIndex& node, const QModelIndex& target, vantroc::TNodeAttachMode mode) = 0;
};

class TqScrollTreeView : public QTreeView {
  Q_OBJECT
public:
  using TDragDropQueryEvent =
      std::function<void(TqScrollTreeView* sender, QModelIndex& sourceNode, QModelIndex& destNode,
                         vantroc::TNodeAttachMode& insertMode, bool& allowMove)>;
  explicit TqScrollTreeView(QWidget* parent = nullptr);

  TDragDropQueryEvent OnDragDropQuery;
  // Asked before a node's text is edited in place; false refuses.
  std::function<bool(const QModelIndex&)> OnEditing;

  // The drag's steps (the mouse drives them; tests may call them).
  void DoStartDrag();
  void DragOver(const QPoint& viewportPos);
  void DragDrop(const QPoint& viewportPos);
  void DoEndDrag();
  void ScrollTimerTick();
  bool IsDragging() const { return dragging_; }
  QModelIndex LastDragOverNode() const { return lastOver_; }
  bool ScrollTimerActive() const;
  bool IsEditing() const { return state() == EditingState; }
  // The view's state (NoState at rest; dragging, editing, animating...),
  // for the log of what a click or an expand met.
  State ViewState() const { return state(); }
  using QTreeView::edit;

protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

private:
  QPersistentModelIndex dragNode_;
  QPersistentModelIndex lastOver_;
  QPersistentModelIndex pressed_;
  QPoint pressPos_;
  QPoint lastPos_;
  bool dragging_ = false;
  QTimer* scrollTimer_ = nullptr;
};
