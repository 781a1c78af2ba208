/*
 * A tree view that moves its own nodes by mouse in place of Qt's drag. A left press records the
 * node and point; moving past the start-drag distance starts the drag; each move marks the node
 * under the pointer. A left release drops, and a right release or Esc cancels. A timer ticking
 * every kScrollIntervalMs scrolls a line while the pointer is near an edge. The drop asks
 * OnDragDropQuery, then moves the node through a MovableTreeModel; any other model leaves the tree
 * unchanged. dragging_, dragNode_, lastOver_ and lastPos_ carry the drag between these handlers.
 */
#include "qScrollTreeView.h"

#include "vantroc/ControlRules.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

using vantroc::TNodeAttachMode;

TqScrollTreeView::TqScrollTreeView(QWidget* parent) : QTreeView(parent) {
  setDragEnabled(false);  // the drag below is the tree's own
  // Per-item scrolling makes each single step from the timer move one whole row.
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  scrollTimer_ = new QTimer(this);
  scrollTimer_->setInterval(vantroc::kScrollIntervalMs);
  connect(scrollTimer_, &QTimer::timeout, this, &TqScrollTreeView::ScrollTimerTick);
}

bool TqScrollTreeView::ScrollTimerActive() const { return scrollTimer_->isActive(); }

void TqScrollTreeView::DoStartDrag() {
  // The dragged node is the current one, which the preceding press made current through
  // QTreeView::mousePressEvent.
  dragNode_ = currentIndex();
  if (!dragNode_.isValid()) return;
  dragging_ = true;
  // Cleared so the first DragOver always marks a target and repaints.
  lastOver_ = QModelIndex();
  viewport()->setCursor(Qt::DragMoveCursor);
  // Stopping before starting makes the first tick come a full interval after the drag starts.
  scrollTimer_->stop();
  scrollTimer_->start();
}

void TqScrollTreeView::DragOver(const QPoint& pos) {
  lastPos_ = pos;
  const QModelIndex over = indexAt(pos);
  // Repaints only when the node under the pointer changes; over empty space the last target stays
  // marked.
  if (over.isValid() && over != lastOver_) {
    lastOver_ = over;
    viewport()->update();
  }
}

void TqScrollTreeView::ScrollTimerTick() {
  // Nothing scrolls until the pointer has been over a node.
  if (!dragging_ || !lastOver_.isValid()) return;
  // Example: height 300; y 10 gives -1, y 290 gives +1, y 150 gives 0 and no scroll.
  const int step = vantroc::AutoScrollStep(lastPos_.y(), viewport()->height());
  if (step < 0) verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
  else if (step > 0) verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  if (step) DragOver(lastPos_);  // the node under the pointer moved with the tree
}

void TqScrollTreeView::DragDrop(const QPoint& pos) {
  QModelIndex target = indexAt(pos);
  QModelIndex source = dragNode_;
  if (!target.isValid() || !source.isValid()) return;
  // Column 0 so that hasChildren and the move see the row whichever column was hit.
  target = target.siblingAtColumn(0);
  // A target with children gets the node as its first child; a target without children gets it
  // just before itself.
  TNodeAttachMode mode = model()->hasChildren(target) ? TNodeAttachMode::naAddChildFirst : TNodeAttachMode::naInsert;
  bool allow = true;
  // The handler may change source, target or mode, or refuse; that is why both indexes are checked
  // again next.
  if (OnDragDropQuery) OnDragDropQuery(this, source, target, mode, allow);
  if (!allow || !source.isValid() || !target.isValid()) return;
  if (auto* m = qobject_cast<MovableTreeModel*>(model())) {
    // A persistent index follows the node to its new row, so it can be selected and scrolled to
    // after the move.
    const QPersistentModelIndex moved = source;
    if (m->MoveNode(source, target, mode) && moved.isValid()) {
      setCurrentIndex(moved);
      scrollTo(moved);
    }
  }
}

void TqScrollTreeView::DoEndDrag() {
  scrollTimer_->stop();
  dragging_ = false;
  dragNode_ = QModelIndex();
  lastOver_ = QModelIndex();
  // Cleared so a later move without a new press cannot start another drag.
  pressed_ = QModelIndex();
  viewport()->unsetCursor();
  viewport()->update();
}

void TqScrollTreeView::mousePressEvent(QMouseEvent* e) {
  if (dragging_) {  // another button during a drag; the right one's release ends it
    e->accept();
    return;
  }
  QTreeView::mousePressEvent(e);
  // Only a left press arms a drag.
  if (e->button() == Qt::LeftButton) {
    pressed_ = indexAt(e->position().toPoint());
    pressPos_ = e->position().toPoint();
  }
}

void TqScrollTreeView::mouseMoveEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  if (dragging_) {
    DragOver(pos);
    e->accept();
    return;
  }
  // No drag while an editor is open, so pressing and moving inside the editor does not drag the
  // node.
  if ((e->buttons() & Qt::LeftButton) && pressed_.isValid() && state() != EditingState &&
      (pos - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
    DoStartDrag();
    DragOver(pos);
    e->accept();
    return;
  }
  QTreeView::mouseMoveEvent(e);
}

void TqScrollTreeView::mouseReleaseEvent(QMouseEvent* e) {
  if (dragging_) {
    if (e->button() == Qt::LeftButton) {
      const QPoint pos = e->position().toPoint();
      // The drop comes before DoEndDrag, which clears dragNode_ that DragDrop reads.
      DragDrop(pos);
      DoEndDrag();
    } else if (e->button() == Qt::RightButton) {
      DoEndDrag();
    }
    // The release of any other button during a drag is swallowed and never reaches QTreeView.
    e->accept();
    return;
  }
  // A release without a drag disarms the press, so moving afterwards with no button held cannot
  // drag.
  pressed_ = QModelIndex();
  QTreeView::mouseReleaseEvent(e);
}

void TqScrollTreeView::keyPressEvent(QKeyEvent* e) {
  if (dragging_ && e->key() == Qt::Key_Escape) {
    DoEndDrag();
    e->accept();
    return;
  }
  QTreeView::keyPressEvent(e);
}

void TqScrollTreeView::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // The marked target row is drawn as if selected.
  if (dragging_ && index == lastOver_) {
    QStyleOptionViewItem o = option;
    o.state |= QStyle::State_Selected;  // the drop target's mark
    QTreeView::drawRow(painter, o, index);
    return;
  }
  QTreeView::drawRow(painter, option, index);
}

bool TqScrollTreeView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  // Only triggers that open an editor ask OnEditing: NoEditTriggers and CurrentChanged are passed
  // straight on, and the trigger must be enabled in editTriggers(). AllEditTriggers, which the
  // one-argument edit(index) passes, is asked too.
  if (trigger != NoEditTriggers && trigger != CurrentChanged && index.isValid() && state() != EditingState &&
      (trigger == AllEditTriggers || (editTriggers() & trigger))) {
    if (OnEditing && !OnEditing(index)) return false;
  }
  return QTreeView::edit(index, trigger, event);
}
