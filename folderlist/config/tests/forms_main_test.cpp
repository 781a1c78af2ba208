// The configuration program's main window, headless: the stored tree, the
// popup, sizes and places, Cancel and OK, export and help from the menu, and
// two programs started together.
#include "VantrocFormsTestSupport.h"
#include "vantroc/ControlRules.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStatusTipEvent>
#include <QTest>

extern char** environ;

using namespace vantroc;
using namespace vantrocforms;
using plat::MsgResult;

TEST_F(Forms, TheMainWindowShowsTheStoredTree) {
  TfrmMain f;
  // The tester watches the tree model for as long as f lives and aborts the test at the first
  // inconsistency the model reports, including during the later popup and status-tip steps.
  QAbstractItemModelTester tester(f.TreeModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  EXPECT_EQ(f.windowTitle(), "Configure Vantro");
  EXPECT_FALSE(Button(f, "butApply")->isEnabled());
  EXPECT_TRUE(Control<QLabel>(f, "lblHelp")->text().isEmpty());
  auto* m = f.TreeModel();
  // Five top-level rows come from the stored settings: groups first, then root folders such as the
  // path checked at index 3.
  ASSERT_EQ(m->rowCount(), 5);
  EXPECT_EQ(Text(Top(f, 0)), "A");
  EXPECT_EQ(Top(f, 0).data(FolderTreeModel::ImageRole).toInt(), 2);
  EXPECT_EQ(Text(Top(f, 3)), QString::fromStdString(dir + "/r1"));
  // The first child of the third top row is a folder that does not exist on disk, so it carries
  // the missing flag and image 3 instead of the 0 that the first group's existing child shows.
  EXPECT_EQ(m->index(0, 0, Top(f, 2)).data(FolderTreeModel::MissingRole).toBool(), true);
  EXPECT_EQ(m->index(0, 0, Top(f, 2)).data(FolderTreeModel::ImageRole).toInt(), 3);
  EXPECT_EQ(m->index(0, 0, Top(f, 0)).data(FolderTreeModel::ImageRole).toInt(), 0);
  // Only groups may be renamed in place; a root folder row like Top(f, 3) lacks the editable flag.
  EXPECT_TRUE(m->flags(Top(f, 0)) & Qt::ItemIsEditable);
  EXPECT_FALSE(m->flags(Top(f, 3)) & Qt::ItemIsEditable);
  // The popup: ten commands in its order, separators between.
  QStringList items;
  // Separators are written as "-" so the joined string shows the menu's layout as well as its
  // captions.
  for (QAction* a : Control<QMenu>(f, "mnuTreePopup")->actions()) items << (a->isSeparator() ? "-" : a->text());
  EXPECT_EQ(items.join("|"),
            "Add &Directory...|Add &Group|&Delete|&Rename|&Move to Root|-|E&xpand Groups|C&ollapse Groups|-|"
            "&Help Contents...|&Save Settings to File...|-|Go to H&omepage|A&bout...");
  EXPECT_EQ(Action(f, "pmnuTreeDelete")->shortcut(), QKeySequence(Qt::Key_Delete));
  EXPECT_EQ(Action(f, "pmnuTreeExpandGroups")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Right));
  // Status tips go to lblHelp.
  QStatusTipEvent tip(Action(f, "pmnuTreeSave")->statusTip());
  // Sending the tip event straight to the window stands in for hovering the menu item; the window
  // puts the tip text into lblHelp.
  QApplication::sendEvent(&f, &tip);
  EXPECT_EQ(Control<QLabel>(f, "lblHelp")->text(),
            "Save configuration and target folders to file that can be merged to the registry later");
  // Only what is kept: the order of groups is not.
  EXPECT_EQ(TreeOf(f)->statusTip(), "Right-click for popup-menu, drag folders to move or reorder them...");
  // The captions given with their keys share D (Add Directory, Delete) and
  // O (Collapse Groups, Go to Homepage); nothing else does.
  EXPECT_EQ(SharedKeys(items), "DO");
}

TEST_F(Forms, PopupStatesAndF2EditsOnlyGroups) {
  TfrmMain f;
  f.show();
  // With no current item the popup's update leaves Delete disabled.
  f.mnuTreePopupPopup();
  EXPECT_FALSE(Action(f, "pmnuTreeDelete")->isEnabled());
  // The actions' enabled states follow the current index without reopening the popup.
  TreeOf(f)->setCurrentIndex(Top(f, 3));  // a root folder
  EXPECT_TRUE(Action(f, "pmnuTreeDelete")->isEnabled());
  EXPECT_TRUE(Action(f, "pmnuTreeMoveToRoot")->isEnabled());
  EXPECT_FALSE(Action(f, "pmnuTreeRename")->isEnabled());
  // Rename on a root folder opens no editor and beeps once.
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
  // Surrounding spaces are trimmed on commit, giving "Renamed".
  editor->setText("  Renamed ");
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();  // the commit is queued
  EXPECT_EQ(Text(Top(f, 1)), "Renamed");
  EXPECT_TRUE(Button(f, "butApply")->isEnabled());
  // A name another group has is refused, and the group keeps its name.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the last editor goes
  TreeOf(f)->setCurrentIndex(Top(f, 1));
  f.pmnuTreeRenameClick();
  ASSERT_TRUE(TreeOf(f)->IsEditing());
  editor = TreeOf(f)->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  // Group "A" already exists, so "a" is refused even though the case differs.
  editor->setText("a");
  // The queued OK answers the refusal message box.
  ui.PushAnswer(MsgResult::OK);
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(ui.Messages().back(), "The group named \"a\" already exists or has invalid name.");
  EXPECT_EQ(Text(Top(f, 1)), "Renamed");
}

TEST_F(Forms, LayoutAndSizeLimits) {
  TfrmMain f;
  f.show();
  f.resize(420, 460);
  const int w = Button(f, "butOptions")->width(), h = Button(f, "butOptions")->height();
  EXPECT_GE(w, 75);
  // The tree keeps an 8-pixel margin and leaves room below for the buttons and lblHelp: with h =
  // 25 and a 15-pixel label, 460 - 25 - 15 - 24 = 396.
  EXPECT_EQ(TreeOf(f)->geometry(), QRect(8, 8, 420 - 16, 460 - h - Control<QLabel>(f, "lblHelp")->height() - 24));
  EXPECT_EQ(Button(f, "butApply")->geometry(), QRect(420 - w - 8, 460 - h - 8, w, h));
  EXPECT_EQ(Button(f, "butOK")->x(), Button(f, "butCancel")->x() - w - 5);
  // With w = 75 the minimum width is 4 * 75 + 48 = 348.
  EXPECT_EQ(f.minimumWidth(), 4 * w + 48);
  EXPECT_EQ(f.minimumHeight(), 300);
  const QRect avail = f.screen()->availableGeometry();
  EXPECT_EQ(f.maximumSize(), QSize(MainSizeLimits(w, avail.width(), avail.height()).maxWidth, avail.height() - 8));
}

TEST_F(Forms, APlaceOnNoScreenOpensOnTheScreen) {
  plat::reg::Key k = plat::reg::Key::Open(plat::reg::Hive::CurrentUser, folderlist::kSettingsKey, true);
  // A left edge of -5000 puts the stored place off every screen.
  for (auto [name, value] : {std::pair{"FormLeft", -5000}, std::pair{"FormTop", 40}, std::pair{"FormWidth", 400},
                             std::pair{"FormHeight", 420}})
    k.WriteInt(name, value);
  TfrmMain f;
  f.show();
  EXPECT_EQ(f.size(), QSize(400, 420));
  // The stored size is kept, but the window is moved so that its centre lies on the available
  // screen area.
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
  // Cancel dropped the new group, leaving three, yet the window's bounds were still written.
  EXPECT_EQ(folderlist::ReadFolderList().groups.size(), 3u);
  folderlist::FolderListTree t;
  auto loaded = t.LoadSettings();
  ASSERT_TRUE(loaded.bounds);
  EXPECT_EQ(loaded.bounds->width, 400);
  EXPECT_EQ(loaded.bounds->height, 420);
  {
    TfrmMain f;
    // The second window restores the 400 x 420 size stored by the first one's Cancel.
    EXPECT_EQ(f.size(), QSize(400, 420));
    f.mnuPTreeNewGroupClick();
    f.butOKClick();
    EXPECT_FALSE(f.isVisible());
  }
  EXPECT_EQ(folderlist::ReadFolderList().groups.size(), 4u);
}

TEST_F(Forms, ExportAndHelpFromTheMenu) {
  TfrmMain f;
  // The queued file answers the save dialog, and the queued OK dismisses the message shown
  // afterwards.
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
  // A private runtime folder means the socket search below can only find this program's socket.
  const std::string runtime = Folder("run");
  // The child runs headless, with its home, config and settings store all inside the test folder.
  std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + runtime, "HOME=" + dir,
                                  "SUITE_REGISTRY=" + store.File(), "XDG_CONFIG_HOME=" + dir + "/config"};
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  // posix_spawn needs a null entry to end the environment list.
  envp.push_back(nullptr);
  // argv needs non-const char*, so the path is copied into a writable array.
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
  // The loop waits for the socket for at most 200 * 50 ms = 10 seconds.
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
  // With WNOHANG, waitpid returns 0 while the child runs; the loop gives up after 20 seconds and
  // leaves done at 0.
  while ((done = waitpid(second, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() - t0 < std::chrono::seconds(20))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(done, second);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // A result of 0 shows the first program has not exited.
  EXPECT_EQ(waitpid(first, &status, WNOHANG), 0);  // still running
  kill(first, SIGTERM);
  // The blocking wait reaps the terminated first program so it leaves no zombie.
  waitpid(first, &status, 0);
}
