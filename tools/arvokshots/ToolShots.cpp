// The Tools and Favorites windows of the archive manager for arvokshots:
// the checkout wizard's two pages, the install confirmation, the wait
// dialog, Organize Favorites, the favourite search with its results and
// the open Favorites menu.
#include "FavoritesModels.h"
#include "TDlgAddFavorite.h"
#include "TDlgCheckout.h"
#include "TDlgInstall.h"
#include "TFrmMainTesting.h"
#include "TdlgFavSearch.h"
#include "TdlgWait.h"
#include "Widgets.h"
#include "app/Paths.h"
#include "app/ToolsRules.h"
#include "platform/QtUi.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QThread>
#include <QTreeView>
#include <cstdio>

using namespace arvok;

namespace {

// Eight rounds of event processing with 25 ms pauses, about 200 ms, so layout and painting finish
// before a grab.
void Settle() {
  for (int i = 0; i < 8; ++i) {
    QApplication::processEvents();
    QThread::msleep(25);
  }
}

bool Write(const QPixmap& p, const QString& dir, const QString& name) {
  const QString path = dir + "/" + name + ".png";
  // A null pixmap counts as a failure without a save being tried; each result is printed as "wrote
  // PATH" or "FAILED PATH".
  const bool ok = !p.isNull() && p.save(path);
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.toUtf8().constData());
  return ok;
}

bool Shot(QWidget& w, const QString& dir, const QString& name) {
  w.show();
  Settle();
  return Write(w.grab(), dir, name);
}

}  // namespace

// Every shot is attempted; ok turns false if any of them failed.
bool ToolShots(TFrmMain& w, const QString& dir, const std::string& archive) {
  bool ok = true;
  const std::string folder = FolderPart(archive);
  {
    TDlgCheckout c(&w);
    const CheckoutProposal p = ProposeCheckout(archive);
    c.Propose(p.folder, true, p.group);
    ok &= Shot(c, dir, "arvok-TDlgCheckout");
    // The same wizard is shot twice: on its first page with the proposal, then after Next on its
    // options page.
    c.btnNextClick();
    ok &= Shot(c, dir, "arvok-TDlgCheckout-Options");
  }
  {
    TDlgInstall i(&w);
    i.SetInstallFile("Install/setup.exe");
    ok &= Shot(i, dir, "arvok-TDlgInstall");
  }
  {
    TdlgWait wait(&w);
    ok &= Shot(wait, dir, "arvok-TdlgWait");
  }
  // Trailing slashes are stripped, but never the last character, so "/tmp/demo/" gives "/tmp/demo"
  // and "/" stays "/".
  std::string base = folder;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  // The favourites are set to the archive's folder and the home folder, so the dialogs and the
  // menu have entries to show.
  SaveFavorites({base, plat::S(QDir::homePath())});
  {
    TDlgAddFavorite fav(base, &w);
    fav.show();
    // The tree's folders load in the background, one level at a time.
    for (int i = 0; i < 6; ++i) Settle();
    ok &= Shot(fav, dir, "arvok-TDlgAddFavorite");
    TdlgFavSearch s(&fav);
    s.cbSpecDriveClick();
    // The search is pointed at the folder that holds base, so base turns up among its results.
    s.findChild<QComboBox*>("cbDrives")->setEditText(plat::Q(FolderPart(base)));
    s.show();
    s.btnFindClick();
    ok &= Shot(s, dir, "arvok-TdlgFavSearch");
  }
  // The Favorites menu, open over the window, with a favourite's submenu.
  w.raise();
  w.activateWindow();
  Settle();
  QMenu* m = TFrmMainTesting::mnuFavorites(w);
  const QRect bar = w.menuBar()->actionGeometry(m->menuAction());
  // The menu drops from the bottom-left corner of its title in the menu bar.
  m->popup(w.menuBar()->mapToGlobal(bar.bottomLeft()));
  Settle();
  // The third action is the one tried for a submenu; with two actions or fewer no submenu is
  // opened.
  QAction* first = m->actions().size() > 2 ? m->actions()[2] : nullptr;
  if (first && first->menu()) {
    m->setActiveAction(first);
    Settle();
    first->menu()->popup(m->mapToGlobal(m->actionGeometry(first).topRight()));
    Settle();
  }
  // The grabbed area grows to take in the menu and any open submenu beyond the window's frame.
  QRect area = w.frameGeometry();
  area = area.united(m->geometry());
  if (first && first->menu() && first->menu()->isVisible()) area = area.united(first->menu()->geometry());
  QScreen* screen = QGuiApplication::primaryScreen();
  QPixmap shot = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
  if (shot.isNull() || QGuiApplication::platformName() == "offscreen") {
    // No real screen: compose the window and the menus by hand.
    shot = QPixmap(area.size());
    shot.fill(Qt::white);
    QPainter p(&shot);
    // Each part is drawn at its offset from the area's top left, so the layout matches what a
    // screen grab would show.
    p.drawPixmap(w.geometry().topLeft() - area.topLeft(), w.grab());
    p.drawPixmap(m->geometry().topLeft() - area.topLeft(), m->grab());
    if (first && first->menu() && first->menu()->isVisible())
      p.drawPixmap(first->menu()->geometry().topLeft() - area.topLeft(), first->menu()->grab());
  }
  ok &= Write(shot, dir, "arvok-favorites-menu");
  if (first && first->menu()) first->menu()->hide();
  m->hide();
  return ok;
}
