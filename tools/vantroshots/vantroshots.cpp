// Developer tool: screenshots of the folder list's context menu, its
// browse dialog and the file operation's replace question and progress, for
// docs/screens. Runs under a virtual X server on the
// demo store (scripts/screenshots.sh).
//
//   vantroshots OUTDIR FILES...
#include "folderlist/FolderListTree.h"
#include "platform/FileOperation.h"
#include "platform/KeyState.h"
#include "platform/QtFileOperationUi.h"
#include "platform/QtUi.h"
#include "platform/QtUiTesting.h"
#include "shellhost/MenuView.h"
#include "shellhost/Session.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <filesystem>

namespace {

void Settle(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(10);
  }
}

void Key(QWidget* w, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(w, &release);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: vantroshots OUTDIR FILES...\n");
    return 2;
  }
  QApplication app(argc, argv);
  plat::QtUiServices ui;
  plat::SetUi(&ui);
  const QString out = QString::fromLocal8Bit(argv[1]);
  std::vector<std::string> names(argv + 2, argv + argc), paths;
  if (!shellhost::ResolveNames(names, paths, nullptr)) return 1;

  shellhost::Session session;
  if (session.Open(paths) == 0) {
    std::fprintf(stderr, "vantroshots: no handler adds items\n");
    return 1;
  }

  // The popup with the submenu and one group open.
  auto view = shellhost::BuildMenuView(session, session.Menu());
  view->popup(QPoint(30, 30));
  Settle(300);
  QMenu* sub = nullptr;
  QMenu* group = nullptr;
  for (QAction* a : view->actions())
    if (a->menu()) view->setActiveAction(a), sub = a->menu();
  Key(view.get(), Qt::Key_Right);
  Settle(300);
  if (sub) {
    for (QAction* a : sub->actions())
      if (a->menu() && a->text() == "Projects") sub->setActiveAction(a), group = a->menu();
    Key(sub, Qt::Key_Right);
    Settle(300);
  }
  QRect shown = view->geometry();
  for (QMenu* m : {sub, group})
    if (m && m->isVisible()) shown |= m->geometry();
  QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
  screen.copy(shown.adjusted(-20, -20, 20, 20)).save(out + "/vantro-shellhost-menu.png");
  std::printf("screenshots: %s/vantro-shellhost-menu.png\n", qPrintable(out));
  view->hide();
  view.reset();
  Settle(100);

  // The browse dialog over the demo folders, Ctrl held: the last browsed
  // folder is preselected.
  const auto list = folderlist::ReadFolderList();
  folderlist::WriteLastBrowsedFolder(list.groups.empty() || list.groups.back().folders.empty()
                                         ? paths.front().substr(0, paths.front().rfind('/'))
                                         : list.groups.back().folders.front());
  plat::SetKeyStateSource([](int vk) { return vk == plat::VK_CONTROL; });
  plat::RegisterDialogHandler("FolderDialog", [&](QDialog& d) {
    d.resize(520, 420);
    d.show();
    Settle(500);
    d.grab().save(out + "/vantro-shellhost-browse.png");
    std::printf("screenshots: %s/vantro-shellhost-browse.png\n", qPrintable(out));
    return int(QDialog::Rejected);
  });
  session.Invoke(shellhost::kFirstId + 3);  // the submenu's own browse item
  session.Close();
  plat::SetKeyStateSource({});

  // The file operation's replace question: a move into a folder of the
  // list that already holds the file (answered with Cancel).
  plat::QtFileOperationUi fileUi;
  plat::SetFileOperationUi(&fileUi);
  if (!list.rootFolders.empty()) {
    namespace fs = std::filesystem;
    const fs::path there = fs::path(list.rootFolders.front()) / fs::path(paths.front()).filename();
    std::error_code ec;
    fs::copy_file(paths.front(), there, fs::copy_options::overwrite_existing, ec);
    plat::RegisterDialogHandler("FileReplaceQuestion", [&](QDialog& d) {
      d.show();
      Settle(300);
      d.grab().save(out + "/vantro-shellhost-replace.png");
      std::printf("screenshots: %s/vantro-shellhost-replace.png\n", qPrintable(out));
      return int(QMessageBox::Cancel);
    });
    plat::RunFileOperation(plat::FO_MOVE, {paths.front()}, list.rootFolders.front());
    fs::remove(there, ec);
  }

  // Its progress dialog, part way through a move.
  fileUi.BeginProgress("Moving...", 12);
  fileUi.Step(paths.front(), 5);
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() != "FileOperationProgress") continue;
    w->show();
    Settle(300);
    w->grab().save(out + "/vantro-shellhost-progress.png");
    std::printf("screenshots: %s/vantro-shellhost-progress.png\n", qPrintable(out));
  }
  fileUi.EndProgress();
  plat::SetFileOperationUi(nullptr);
  plat::SetUi(nullptr);
  return 0;
}
