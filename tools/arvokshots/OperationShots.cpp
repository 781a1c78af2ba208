// The windows of the entry and archive file commands, on the demo archive.
#include "FormsTesting.h"
#include "Shots.h"
#include "TDlgDelete.h"
#include "TDlgEntryPassword.h"
#include "TDlgExtract.h"
#include "TDlgInformation.h"
#include "TDlgProperties.h"
#include "TDlgRename.h"
#include "TFrmMainTesting.h"
#include "TFrmView.h"
#include "app/OperationsRules.h"
#include "app/Paths.h"
#include "platform/QtUi.h"
#include "platform/QtUiTesting.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QStandardItemModel>
#include <QTableView>
#include <QThread>
#include <cstdio>

using namespace arvok;

namespace {
// Walks the main window's listing from the top and returns the first row whose name matches
// exactly, or -1 when no entry has that name.
int RowOf(TFrmMain& w, const std::string& name) {
  for (int r = 0; r < TFrmMainTesting::Listing(w).Count(); ++r)
    if (TFrmMainTesting::Listing(w)[r]->Name == name) return r;
  return -1;
}
// Selects the row, then moves the view's current index onto it with NoUpdate, so the current row
// follows without the selection SelectRows made being changed again.
void Focus(TFrmMain& w, int row) {
  w.SelectRows({row});
  TFrmMainTesting::FileDisplay(w)->selectionModel()->setCurrentIndex(TFrmMainTesting::Model(w)->index(row, 0),
                                                                     QItemSelectionModel::NoUpdate);
}
}  // namespace

// ok starts true and is and-ed with every shot, so one failed save makes the result false while
// every later window is still shot.
bool ShotOperations(TFrmMain& w, const QString& dir) {
  bool ok = true;
  // The tree's first item is chosen so the listing shows the archive's top level, where README.TXT
  // is looked up; with no item the tree is left as it is.
  if (QStandardItem* root = TFrmMainTesting::DirTreeModel(w)->item(0)) w.SelectTreeNode(root);
  const int readme = RowOf(w, "README.TXT");
  Focus(w, readme);

  {
    TDlgExtract d(&w);
    // The extract dialog proposes the archive's name without its extension, e.g. ".../Demo.zip"
    // becomes ".../Demo".
    d.Fill(RemoveExtension(TFrmMainTesting::ZipArchiver(w).ZipFilename()), true);
    ok &= Save(d, dir, "arvok-TDlgExtract");
  }
  {
    TDlgDelete d(true, &w);
    ok &= Save(d, dir, "arvok-TDlgDelete");
  }
  {
    // The rename dialog gets only the file-name part of the archive path; the new-name field is
    // then filled so the shot shows an edited name.
    TDlgRename d(FileNamePart(TFrmMainTesting::ZipArchiver(w).ZipFilename()), &w);
    Widget<QLineEdit>(d, "edtNewName")->setText("Demo-2026");
    ok &= Save(d, dir, "arvok-TDlgRename");
  }
  // The modal windows are caught as they open.
  plat::RegisterDialogHandler("TFrmView", [&](QDialog& d) {
    // The viewer and the test results open the same window class, so the title decides which file
    // name the shot gets.
    const bool test = d.windowTitle() == "Test Results";
    d.resize(640, 400);
    ok &= Save(d, dir, test ? "arvok-TFrmView-test" : "arvok-TFrmView");
    d.hide();
    return 0;
  });
  plat::RegisterDialogHandler("TDlgInformation", [&](QDialog& d) {
    ok &= Save(d, dir, "arvok-TDlgInformation");
    d.hide();
    return 0;
  });
  plat::RegisterDialogHandler("TDlgProperties", [&](QDialog& d) {
    ok &= Save(d, dir, "arvok-TDlgProperties");
    d.hide();
    return 0;
  });
  // The test meets the demo's encrypted entry and asks for its password:
  // the prompt is shot, and the entry skipped, as a user without the
  // password would.
  plat::RegisterDialogHandler("TDlgEntryPassword", [&](QDialog& d) {
    ok &= Save(d, dir, "arvok-TDlgEntryPassword");
    d.hide();
    return int(TDlgEntryPassword::Skip);
  });
  // Each command below opens its modal window, which the handler registered for that class shoots
  // and hides.
  w.ViewEntry(readme, 0);
  w.mnuTestClick();
  w.mnuArchiveInfoClick();
  // The row is focused again so Properties acts on README.TXT whatever the commands before left
  // selected.
  Focus(w, readme);
  w.popPropertiesClick();
  // Clearing the handlers here keeps them from catching any window opened later.
  plat::ClearDialogHandlers();

  // The list's pop-up over the window, as the screen shows it.
  Focus(w, readme);
  // The window's own pop-up handler prepares the menu's items before the menu is shown at 60,40
  // inside the list's viewport.
  w.FileListMenuPopup();
  const QPoint at = TFrmMainTesting::FileDisplay(w)->viewport()->mapToGlobal(QPoint(60, 40));
  TFrmMainTesting::FileListMenu(w)->popup(at);
  // Five rounds of event processing with 20 ms pauses, about 100 ms, let the menu paint before the
  // screen is read.
  for (int i = 0; i < 5; ++i) {
    QApplication::processEvents();
    QThread::msleep(20);
  }
  // The screen is grabbed rather than the widget, since the menu is its own top-level window; the
  // frame's rectangle keeps only the part of the menu over the window.
  const QRect r = w.frameGeometry();
  const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height());
  const QString path = dir + "/arvok-FileListMenu.png";
  const bool saved = shot.save(path);
  std::printf("%s %s\n", saved ? "wrote" : "FAILED", path.toUtf8().constData());
  ok &= saved;
  TFrmMainTesting::FileListMenu(w)->hide();
  return ok;
}
