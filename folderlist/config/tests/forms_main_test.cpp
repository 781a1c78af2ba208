// The configuration program's windows, headless: the main window over a
// scratch store with the scripted UI, its tree model, drag, popup, sizes,
// the options dialog, the About box, and two programs started together.
#include "FormAbout.h"
#include "FormMain.h"
#include "FormOptions.h"
#include "platform/QtUi.h"
#include "qFileVersionList.h"
#include "qScrollTreeView.h"
#include "qUrlLabel.h"
#include "rules_fixture.h"
#include "testsupport/QtUi.h"
#include "vantroc/ControlRules.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QFileInfo>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusTipEvent>
#include <QTest>

#include <chrono>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

using namespace vantroc;
using plat::MsgResult;

namespace {

// A form's control, found by its object name.
template <class W>
W* Control(QObject& form, const char* name) {
  W* w = form.findChild<W*>(name);
  if (!w) ADD_FAILURE() << "no control " << name;
  return w;
}
QPushButton* Button(QObject& form, const char* name) { return Control<QPushButton>(form, name); }
QAction* Action(QObject& form, const char* name) { return Control<QAction>(form, name); }
TqScrollTreeView* TreeOf(QObject& form) { return Control<TqScrollTreeView>(form, "Tree"); }

class Forms : public VantrocWorld {
protected:
  void SetUp() override {
    VantrocWorld::SetUp();
    testsupport::App();
    plat::ScriptDialogs(true);
    work = Folder("Work1");
    folderlist::FolderList list{{{"A", {work}}, {"B", {}}, {"C", {dir + "/gone"}}}, {Folder("r1"), Folder("r2")}};
    folderlist::FolderListTree t;
    t.LoadSettings();
    ASSERT_EQ(t.SaveSettings({}, list), folderlist::FolderListTree::SaveResult::Saved);
  }
  void TearDown() override {
    plat::ScriptDialogs(false);
    plat::ClearDialogHandlers();
    VantrocWorld::TearDown();
  }
  QModelIndex Top(TfrmMain& f, int row) { return f.TreeModel()->index(row, 0); }
  QString Text(const QModelIndex& i) { return i.data().toString(); }
  std::string work;
};

TEST_F(Forms, TheMainWindowShowsTheStoredTree) {
  TfrmMain f;
  QAbstractItemModelTester tester(f.TreeModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  EXPECT_EQ(f.windowTitle(), "Configure Vantro");
  EXPECT_FALSE(Button(f, "butApply")->isEnabled());
  EXPECT_TRUE(Control<QLabel>(f, "lblHelp")->text().isEmpty());
  auto* m = f.TreeModel();
  ASSERT_EQ(m->rowCount(), 5);
  EXPECT_EQ(Text(Top(f, 0)), "A");
  EXPECT_EQ(Top(f, 0).data(FolderTreeModel::ImageRole).toInt(), 2);
  EXPECT_EQ(Text(Top(f, 3)), QString::fromStdString(dir + "/r1"));
  EXPECT_EQ(m->index(0, 0, Top(f, 2)).data(FolderTreeModel::MissingRole).toBool(), true);
  EXPECT_EQ(m->index(0, 0, Top(f, 2)).data(FolderTreeModel::ImageRole).toInt(), 3);
  EXPECT_EQ(m->index(0, 0, Top(f, 0)).data(FolderTreeModel::ImageRole).toInt(), 0);
  EXPECT_TRUE(m->flags(Top(f, 0)) & Qt::ItemIsEditable);
  EXPECT_FALSE(m->flags(Top(f, 3)) & Qt::ItemIsEditable);
  // The popup: ten commands in its order, separators between.
  QStringList items;
  for (QAction* a : Control<QMenu>(f, "mnuTreePopup")->actions()) items << (a->isSeparator() ? "-" : a->text());
  EXPECT_EQ(items.join("|"),
            "Add &Directory...|Add &Group|&Delete|&Rename|&Move to Root|-|E&xpand Groups|C&ollapse Groups|-|"
            "&Help Contents...|&Save Settings to File...|-|Go to H&omepage|A&bout...");
  EXPECT_EQ(Action(f, "pmnuTreeDelete")->shortcut(), QKeySequence(Qt::Key_Delete));
  EXPECT_EQ(Action(f, "pmnuTreeExpandGroups")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Right));
  // Status tips go to lblHelp.
  QStatusTipEvent tip(Action(f, "pmnuTreeSave")->statusTip());
  QApplication::sendEvent(&f, &tip);
  EXPECT_EQ(Control<QLabel>(f, "lblHelp")->text(),
            "Save configuration and target folders to file that can be merged to the registry later");
  EXPECT_EQ(TreeOf(f)->statusTip(), "Right-click for popup-menu, drag to reorder...");
}

TEST_F(Forms, PopupStatesAndF2EditsOnlyGroups) {
  TfrmMain f;
  f.show();
  f.mnuTreePopupPopup();
  EXPECT_FALSE(Action(f, "pmnuTreeDelete")->isEnabled());
  TreeOf(f)->setCurrentIndex(Top(f, 3));  // a root folder
  EXPECT_TRUE(Action(f, "pmnuTreeDelete")->isEnabled());
  EXPECT_TRUE(Action(f, "pmnuTreeMoveToRoot")->isEnabled());
  EXPECT_FALSE(Action(f, "pmnuTreeRename")->isEnabled());
  f.pmnuTreeRenameClick();  // refused with a beep
  EXPECT_FALSE(TreeOf(f)->IsEditing());
  EXPECT_EQ(ui.BeepCount(), 1);
  TreeOf(f)->setCurrentIndex(Top(f, 1));
  EXPECT_TRUE(Action(f, "pmnuTreeRename")->isEnabled());
  EXPECT_FALSE(Action(f, "pmnuTreeMoveToRoot")->isEnabled());
  f.pmnuTreeRenameClick();
  EXPECT_TRUE(TreeOf(f)->IsEditing());
  // Del while editing deletes nothing.
  f.mnuPTreeDeleteClick();
  EXPECT_EQ(f.TreeModel()->rowCount(), 5);
  auto* editor = TreeOf(f)->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->setText("  Renamed ");
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();  // the commit is queued
  EXPECT_EQ(Text(Top(f, 1)), "Renamed");
  EXPECT_TRUE(Button(f, "butApply")->isEnabled());
}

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
  plat::reg::Key::Open(plat::reg::Hive::CurrentUser, folderlist::kSettingsKey, true).WriteBool("ValidateFolders", false);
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

TEST_F(Forms, LayoutAndSizeLimits) {
  TfrmMain f;
  f.show();
  f.resize(420, 460);
  const int w = Button(f, "butOptions")->width(), h = Button(f, "butOptions")->height();
  EXPECT_GE(w, 75);
  EXPECT_EQ(TreeOf(f)->geometry(), QRect(8, 8, 420 - 16, 460 - h - Control<QLabel>(f, "lblHelp")->height() - 24));
  EXPECT_EQ(Button(f, "butApply")->geometry(), QRect(420 - w - 8, 460 - h - 8, w, h));
  EXPECT_EQ(Button(f, "butOK")->x(), Button(f, "butCancel")->x() - w - 5);
  EXPECT_EQ(f.minimumWidth(), 4 * w + 48);
  EXPECT_EQ(f.minimumHeight(), 300);
  const QRect avail = f.screen()->availableGeometry();
  EXPECT_EQ(f.maximumSize(), QSize(MainSizeLimits(w, avail.width(), avail.height()).maxWidth, avail.height() - 8));
}

TEST_F(Forms, APlaceOnNoScreenOpensOnTheScreen) {
  plat::reg::Key k = plat::reg::Key::Open(plat::reg::Hive::CurrentUser, folderlist::kSettingsKey, true);
  for (auto [name, value] : {std::pair{"FormLeft", -5000}, std::pair{"FormTop", 40}, std::pair{"FormWidth", 400},
                             std::pair{"FormHeight", 420}})
    k.WriteInt(name, value);
  TfrmMain f;
  f.show();
  EXPECT_EQ(f.size(), QSize(400, 420));
  EXPECT_TRUE(f.screen()->availableGeometry().contains(f.geometry().center())) << f.geometry().x();
}

TEST_F(Forms, CancelStoresOnlyThePlaceOKSavesChanges) {
  {
    TfrmMain f;
    f.show();
    f.move(30, 40);
    f.resize(400, 420);
    f.mnuPTreeNewGroupClick();
    EXPECT_TRUE(Button(f, "butApply")->isEnabled());
    f.butCancelClick();
  }
  EXPECT_EQ(folderlist::ReadFolderList().groups.size(), 3u);
  folderlist::FolderListTree t;
  auto loaded = t.LoadSettings();
  ASSERT_TRUE(loaded.bounds);
  EXPECT_EQ(loaded.bounds->width, 400);
  EXPECT_EQ(loaded.bounds->height, 420);
  {
    TfrmMain f;
    EXPECT_EQ(f.size(), QSize(400, 420));
    f.mnuPTreeNewGroupClick();
    f.butOKClick();
    EXPECT_FALSE(f.isVisible());
  }
  EXPECT_EQ(folderlist::ReadFolderList().groups.size(), 4u);
}

TEST_F(Forms, OptionsDialog) {
  TfrmMain f;
  f.Rules().options.menuCaption = "&Vantro";
  // OK without a change leaves Apply as it was.
  plat::RegisterDialogHandler("TfrmOptions", [](QDialog& d) {
    auto& o = static_cast<TfrmOptions&>(d);
    EXPECT_EQ(o.windowTitle(), "Options");
    EXPECT_EQ(Control<QLineEdit>(o, "txtMenuCaption")->text(), "&Vantro");
    Button(o, "butOK")->click();
    return o.result();
  });
  f.butOptionsClick();
  EXPECT_FALSE(Button(f, "butApply")->isEnabled());
  // A caption changed only in case is a change.
  plat::RegisterDialogHandler("TfrmOptions", [](QDialog& d) {
    auto& o = static_cast<TfrmOptions&>(d);
    Control<QLineEdit>(o, "txtMenuCaption")->setText("&VANTRO ");
    Button(o, "butOK")->click();
    return o.result();
  });
  f.butOptionsClick();
  EXPECT_TRUE(Button(f, "butApply")->isEnabled());
  EXPECT_EQ(f.Rules().options.menuCaption, "&VANTRO");
  // Defaults then Cancel changes nothing.
  f.Rules().options.confirmDelete = false;
  plat::RegisterDialogHandler("TfrmOptions", [](QDialog& d) {
    auto& o = static_cast<TfrmOptions&>(d);
    EXPECT_FALSE(Control<QCheckBox>(o, "chkConfirmDelete")->isChecked());
    Button(o, "butDefault")->click();
    EXPECT_TRUE(Control<QCheckBox>(o, "chkConfirmDelete")->isChecked());
    EXPECT_EQ(Control<QLineEdit>(o, "txtMenuCaption")->text(), "&Vantro");
    Button(o, "butCancel")->click();
    return o.result();
  });
  f.butOptionsClick();
  EXPECT_FALSE(f.Rules().options.confirmDelete);
  EXPECT_EQ(f.Rules().options.menuCaption, "&VANTRO");
}

TEST_F(Forms, AboutBox) {
  TfrmMain f;
  plat::RegisterDialogHandler("TfrmAbout", [&](QDialog& d) {
    auto& a = static_cast<TfrmAbout&>(d);
    EXPECT_EQ(Control<QLabel>(a, "lblVersion")->text(), "Vantro 1.2.0 ");
    EXPECT_EQ(Control<QLabel>(a, "lblFreeMenuStat")->text(), "Menu items used: 0, remains free: 0");
    EXPECT_FALSE(Control<TqUrlLabel>(a, "lblURL")->Target().isEmpty());
    Control<TqFileVersionList>(a, "lvVersion")->CreateWnd();
    QAbstractItemModelTester tester(Control<TqFileVersionList>(a, "lvVersion")->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    auto* rows = Control<TqFileVersionList>(a, "lvVersion")->Rows();
    EXPECT_EQ(rows->rowCount(), 3);
    EXPECT_EQ(rows->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "Date");
    // The extension library: its date when the build put it beside the
    // test program, else the name alone.
    EXPECT_EQ(rows->index(0, 0).data().toString(), "libvantro.so");
    if (QFileInfo::exists(QCoreApplication::applicationDirPath() + "/libvantro.so")) {
      EXPECT_FALSE(rows->index(0, 1).data().toString().isEmpty());  // the build stamps its version
      EXPECT_FALSE(rows->index(0, 2).data().toString().isEmpty());
    } else {
      EXPECT_TRUE(rows->index(0, 1).data().toString().isEmpty());
      EXPECT_TRUE(rows->index(0, 2).data().toString().isEmpty());
    }
    EXPECT_FALSE(rows->index(1, 2).data().toString().isEmpty());  // the program itself
    EXPECT_TRUE(rows->index(2, 0).data().toString().startsWith("libQt6Widgets.so"));
    EXPECT_FALSE(rows->index(2, 1).data().toString().isEmpty());
    // Every text fits its column: nothing is cut to "libQt6Widge...".
    a.show();
    for (int c = 0; c < rows->columnCount(); ++c)
      for (int r = 0; r < rows->rowCount(); ++r) {
        const QModelIndex i = rows->index(r, c);
        EXPECT_LE(Control<TqFileVersionList>(a, "lvVersion")->sizeHintForIndex(i).width(),
                  Control<TqFileVersionList>(a, "lvVersion")->header()->sectionSize(c))
            << i.data().toString().toStdString();
      }
    Button(a, "butOK")->click();
    return a.result();
  });
  f.mnuPTreeAboutClick();
}

TEST_F(Forms, UrlLabelOpensItsAddressOrCaption) {
  TqUrlLabel label;
  label.setObjectName("lblURL");
  label.setText("lblURL");
  label.setURL("https://one.example/");
  EXPECT_EQ(label.text(), "https://one.example/");  // the caption was the name
  label.setURL("  ");
  label.setText(" https://two.example/ ");
  label.Click();
  ASSERT_EQ(ui.Transcript().size(), 1u);
  EXPECT_EQ(ui.Transcript()[0].kind, "open");
  EXPECT_EQ(ui.Transcript()[0].text, "https://two.example/");
  ui.openResult = false;  // failures stay silent
  label.Click();
  EXPECT_EQ(ui.Transcript().size(), 2u);
}

TEST_F(Forms, ExportAndHelpFromTheMenu) {
  TfrmMain f;
  ui.PushFiles({dir + "/settings.reg"});
  ui.PushAnswer(MsgResult::OK);
  Action(f, "pmnuTreeSave")->trigger();
  EXPECT_TRUE(std::filesystem::exists(dir + "/settings.reg"));
  Action(f, "pmnuTreeHelpContents")->trigger();
  EXPECT_EQ(ui.Transcript().back().kind, "open");
  EXPECT_TRUE(QString::fromStdString(ui.Transcript().back().text).endsWith("/vantro.html"));
}

// Two programs started: the second ends at once with 0, the first runs on.
TEST_F(Forms, ASecondProgramEndsAtOnce) {
  const std::string runtime = Folder("run");
  std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + runtime, "HOME=" + dir,
                                  "SUITE_REGISTRY=" + store.File(), "XDG_CONFIG_HOME=" + dir + "/config"};
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  char exe[] = VANTROC_EXE;
  char* argv[] = {exe, nullptr};
  auto start = [&] {
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, exe, nullptr, nullptr, argv, envp.data()), 0);
    return pid;
  };
  const pid_t first = start();
  // The first copy listens once its socket is there.
  bool listening = false;
  for (int i = 0; i < 200 && !listening; ++i) {
    for (auto& e : std::filesystem::directory_iterator(runtime))
      if (e.path().extension() == ".sock") listening = true;
    if (!listening) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(listening);
  const pid_t second = start();
  int status = -1;
  const auto t0 = std::chrono::steady_clock::now();
  pid_t done = 0;
  while ((done = waitpid(second, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() - t0 < std::chrono::seconds(20))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(done, second);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(waitpid(first, &status, WNOHANG), 0);  // still running
  kill(first, SIGTERM);
  waitpid(first, &status, 0);
}

}  // namespace
