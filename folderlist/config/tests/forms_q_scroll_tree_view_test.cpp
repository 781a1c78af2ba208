// The folder tree view in the main window as a user drags in it: the mouse
// drag, the drop proposal and a veto, the scrolling near the edges.
#include "VantrocFormsTestSupport.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

using namespace vantroc;
using namespace vantrocforms;
using plat::MsgResult;

TEST_F(Forms, DraggingWithTheMouse) {
  TfrmMain f;
  f.resize(400, 400);
  f.show();
  QAbstractItemModelTester tester(f.TreeModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  TreeOf(f)->expandAll();
  QWidget* vp = TreeOf(f)->viewport();
  auto center = [&](int row) { return TreeOf(f)->visualRect(Top(f, row)).center(); };
  // A right-button press selects the node, so the popup acts on it.
  QTest::mousePress(vp, Qt::RightButton, {}, center(3));
  QTest::mouseRelease(vp, Qt::RightButton, {}, center(3));
  EXPECT_EQ(TreeOf(f)->currentIndex(), Top(f, 3));
  EXPECT_EQ(f.Rules().selected, f.TreeModel()->NodeOf(Top(f, 3)));
  Control<QMenu>(f, "mnuTreePopup")->hide();
  // Group A dragged onto root folder r1 lands before the last group, C.
  const QPoint from = center(0), to = center(3);
  QTest::mousePress(vp, Qt::LeftButton, {}, from);
  QTest::mouseMove(vp, from + QPoint(0, 10));
  ASSERT_TRUE(TreeOf(f)->IsDragging());
  EXPECT_TRUE(TreeOf(f)->ScrollTimerActive());
  QTest::mouseMove(vp, to);
  EXPECT_EQ(TreeOf(f)->LastDragOverNode(), Top(f, 3));
  QTest::mouseRelease(vp, Qt::LeftButton, {}, to);
  EXPECT_FALSE(TreeOf(f)->IsDragging());
  EXPECT_FALSE(TreeOf(f)->ScrollTimerActive());
  EXPECT_EQ(Text(Top(f, 0)), "B");
  EXPECT_EQ(Text(Top(f, 1)), "A");
  EXPECT_EQ(Text(Top(f, 2)), "C");
  EXPECT_EQ(TreeOf(f)->currentIndex(), Top(f, 1));
  EXPECT_TRUE(Button(f, "butApply")->isEnabled());

  // A drop on the empty space below the last node does nothing.
  const QString before = Text(Top(f, 4));
  QTest::mousePress(vp, Qt::LeftButton, {}, center(4));
  QTest::mouseMove(vp, center(4) + QPoint(0, -10));
  QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(20, vp->height() - 3));
  EXPECT_EQ(Text(Top(f, 4)), before);
  EXPECT_EQ(f.TreeModel()->rowCount(), 5);

  // The right button's release ends a drag without a drop; its press, which
  // the window system follows with a context-menu request, opens no menu.
  QTest::mousePress(vp, Qt::LeftButton, {}, center(3));
  QTest::mouseMove(vp, center(3) + QPoint(0, 10));
  QTest::mouseMove(vp, center(0));
  ASSERT_TRUE(TreeOf(f)->IsDragging());
  QTest::mousePress(vp, Qt::RightButton, {}, center(0));
  QContextMenuEvent menuRequest(QContextMenuEvent::Mouse, center(0), vp->mapToGlobal(center(0)));
  QApplication::sendEvent(vp, &menuRequest);
  EXPECT_FALSE(Control<QMenu>(f, "mnuTreePopup")->isVisible());
  QTest::mouseRelease(vp, Qt::RightButton, {}, center(0));
  EXPECT_FALSE(TreeOf(f)->IsDragging());
  QTest::mouseRelease(vp, Qt::LeftButton, {}, center(0));
  EXPECT_EQ(Text(Top(f, 3)), QString::fromStdString(dir + "/r1"));
}

TEST_F(Forms, TheDropProposalAndAVeto) {
  FolderTree tree;
  tree.FromFolderList({{{"G", {"/g1"}}, {"H", {}}}, {"/r"}});
  FolderTreeModel model(tree);
  TqScrollTreeView view;
  view.setModel(&model);
  view.resize(300, 200);
  view.show();
  view.expandAll();
  std::vector<std::pair<QString, TNodeAttachMode>> asked;
  bool veto = true;
  view.OnDragDropQuery = [&](TqScrollTreeView*, QModelIndex&, QModelIndex& dest, TNodeAttachMode& mode, bool& allow) {
    asked.emplace_back(dest.data().toString(), mode);
    allow = !veto;
  };
  auto dropOn = [&](const QModelIndex& source, const QModelIndex& target) {
    view.setCurrentIndex(source);
    view.DoStartDrag();
    view.DragDrop(view.visualRect(target).center());
    view.DoEndDrag();
  };
  const QModelIndex g = model.index(0, 0), h = model.index(1, 0), r = model.index(2, 0);
  dropOn(r, g);  // a target with children: first child
  dropOn(r, h);  // without: just before it
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], std::make_pair(QString("G"), TNodeAttachMode::naAddChildFirst));
  EXPECT_EQ(asked[1], std::make_pair(QString("H"), TNodeAttachMode::naInsert));
  EXPECT_EQ(tree.ToFolderList(), (folderlist::FolderList{{{"G", {"/g1"}}, {"H", {}}}, {"/r"}}));  // vetoed
  veto = false;
  dropOn(model.index(2, 0), model.index(0, 0));
  EXPECT_EQ(tree.ToFolderList(), (folderlist::FolderList{{{"G", {"/r", "/g1"}}, {"H", {}}}, {}}));
  EXPECT_EQ(view.currentIndex().data().toString(), "/r");
}

TEST_F(Forms, AutoScrollNearTheEdges) {
  {
    plat::reg::Key k = plat::reg::Key::Open(plat::reg::Hive::CurrentUser, folderlist::kFoldersKey, true);
    for (int i = 0; i < 60; ++i) k.WriteString("/f" + std::to_string(100 + i), "");
  }
  plat::reg::Key::Open(plat::reg::Hive::CurrentUser, folderlist::kSettingsKey, true)
      .WriteBool("ValidateFolders", false);
  TfrmMain f;
  f.resize(400, 320);
  f.show();
  QScrollBar* bar = TreeOf(f)->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 5);
  bar->setValue(5);
  TreeOf(f)->setCurrentIndex(TreeOf(f)->indexAt(QPoint(10, 40)));
  TreeOf(f)->DoStartDrag();
  TreeOf(f)->DragOver(QPoint(10, 10));  // 10 pixels below the top
  TreeOf(f)->ScrollTimerTick();
  EXPECT_EQ(bar->value(), 4);
  TreeOf(f)->ScrollTimerTick();
  EXPECT_EQ(bar->value(), 3);
  TreeOf(f)->DragOver(QPoint(10, TreeOf(f)->viewport()->height() / 2));
  TreeOf(f)->ScrollTimerTick();
  EXPECT_EQ(bar->value(), 3);
  TreeOf(f)->DragOver(QPoint(10, TreeOf(f)->viewport()->height() - 5));
  TreeOf(f)->ScrollTimerTick();
  EXPECT_EQ(bar->value(), 4);
  TreeOf(f)->DoEndDrag();
  EXPECT_FALSE(TreeOf(f)->ScrollTimerActive());
}
