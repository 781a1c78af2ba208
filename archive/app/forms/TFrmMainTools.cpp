// The main window's Tools and Favorites commands: checkout to a menu group,
// install from an archive, virus scan, and the favourite folders.
#include "TDlgAddFavorite.h"
#include "TDlgCheckout.h"
#include "TDlgInstall.h"
#include "TFrmMain.h"
#include "TdlgWait.h"
#include "Widgets.h"
#include "app/Paths.h"
#include "platform/FileIo.h"
#include "platform/QtUi.h"
#include "platform/UiServices.h"
#include "ui_TDlgCheckout.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace arvok {

namespace {


// The plain text window that shows a report until the viewer is joined in.
void ShowPlainReport(QWidget* owner, const std::string& caption, const std::string& text) {
  QDialog d(owner);
  d.setObjectName("ReportView");
  d.setWindowTitle(plat::Q(caption));
  auto* v = new QVBoxLayout(&d);
  auto* t = new QPlainTextEdit(&d);
  t->setObjectName("TextViewer");
  t->setReadOnly(true);
  t->setPlainText(plat::Q(text));
  t->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  v->addWidget(t);
  auto* b = new QDialogButtonBox(QDialogButtonBox::Close, &d);
  QObject::connect(b, &QDialogButtonBox::rejected, &d, &QDialog::reject);
  v->addWidget(b);
  d.resize(640, 420);
  plat::ShowModal(d);
}

// Takes an item out of every menu that shows it.
void Detach(QAction* item) {
  for (QObject* o : item->associatedObjects())
    if (auto* w = qobject_cast<QWidget*>(o)) w->removeAction(item);
}


}  // namespace

// ---------------------------------------------------------------- building

void TFrmMain::BuildToolsAndFavorites() {
  QStyle* st = style();
  auto act = [this](const char* name, const char* text, const QKeySequence& key) {
    auto* a = new QAction(text, this);
    a->setObjectName(name);
    a->setShortcut(key);
    return a;
  };
  mnuCheckout = act("mnuCheckout", "&Checkout ...", QKeySequence(Qt::SHIFT | Qt::Key_C));
  mnuInstall = act("mnuInstall", "&Install ...", QKeySequence(Qt::SHIFT | Qt::Key_I));
  mnuVirusScan = act("mnuVirusScan", "Virus &Scan", QKeySequence(Qt::SHIFT | Qt::Key_S));
  connect(mnuCheckout, &QAction::triggered, this, &TFrmMain::mnuCheckoutClick);
  connect(mnuInstall, &QAction::triggered, this, &TFrmMain::mnuInstallClick);
  connect(mnuVirusScan, &QAction::triggered, this, &TFrmMain::mnuVirusScanClick);
  mnuTools->addAction(mnuCheckout);
  mnuTools->addAction(mnuInstall);
  mnuTools->addSeparator();
  mnuTools->addAction(mnuVirusScan);
  mnuTools->menuAction()->setVisible(true);

  mnuAddFav = new QAction("&Organize Favorites ...", this);
  mnuAddFav->setObjectName("mnuAddFav");
  connect(mnuAddFav, &QAction::triggered, this, &TFrmMain::mnuAddToFavClick);
  mnuFavorites->addAction(mnuAddFav);
  mnuFavorites->addSeparator();
  mnuFavorites->menuAction()->setVisible(true);
  connect(mnuFavorites, &QMenu::aboutToShow, this, &TFrmMain::mnuFavoritesClick);

  // The toolbar's Checkout button sits before the separator ahead of Back.
  BtnCheckout = new QAction(st->standardIcon(QStyle::SP_DirLinkIcon), "Checkout", this);
  BtnCheckout->setObjectName("BtnCheckout");
  BtnCheckout->setToolTip("Checkout");
  connect(BtnCheckout, &QAction::triggered, this, &TFrmMain::BtnCheckoutClick);
  const QList<QAction*> bar = ToolBar->actions();
  const qsizetype back = bar.indexOf(BtnBack);
  ToolBar->insertAction(back > 0 ? bar[back - 1] : BtnBack, BtnCheckout);

  dirTreeCommands_[4] = [this] { mnuCheckoutClick(); };
  dirTreeCommands_[5] = [this] { mnuInstallClick(); };

  popFavDirs = new QMenu(this);
  popFavDirs->setObjectName("popFavDirs");
  connect(popFavDirs, &QMenu::aboutToShow, this, &TFrmMain::popFavDirsPopup);
  btnFavDirs = ToolBar3->addAction(st->standardIcon(QStyle::SP_DirHomeIcon), "Favorite Folders");
  btnFavDirs->setObjectName("btnFavDirs");
  btnFavDirs->setToolTip("Favorite Folders");
  if (auto* b = qobject_cast<QToolButton*>(ToolBar3->widgetForAction(btnFavDirs))) {
    b->setMenu(popFavDirs);
    b->setPopupMode(QToolButton::MenuButtonPopup);
  }
  connect(btnFavDirs, &QAction::triggered, this, &TFrmMain::btnFavDirsClick);
}

void TFrmMain::UpdateToolCommands() {
  if (!mnuCheckout) return;
  mnuCheckout->setEnabled(commands_.checkoutMenu);
  mnuInstall->setEnabled(commands_.installMenu);
  mnuVirusScan->setEnabled(commands_.archiveOpen);
  BtnCheckout->setEnabled(commands_.checkoutButton);
  const bool install = commands_.checkoutFaceInstall;
  BtnCheckout->setText(install ? "Install" : "Checkout");
  BtnCheckout->setToolTip(BtnCheckout->text());
  BtnCheckout->setIcon(style()->standardIcon(install ? QStyle::SP_DialogApplyButton : QStyle::SP_DirLinkIcon));
}

void TFrmMain::BtnCheckoutClick() {
  if (commands_.checkoutFaceInstall) mnuInstallClick();
  else mnuCheckoutClick();
}

// ---------------------------------------------------------------- checkout, install, virus scan (ToolRules)

void TFrmMain::mnuCheckoutClick() { tools_.Checkout(); }
void TFrmMain::CreateCheckoutIcons(const std::string& folder) { tools_.CreateCheckoutIcons(folder); }
void TFrmMain::mnuInstallClick() { tools_.Install(); }
void TFrmMain::mnuVirusScanClick() { tools_.VirusScan(); }

bool TFrmMain::OperationCancelled() const { return machine_->OperationCancelled(); }

std::optional<CheckoutAnswer> TFrmMain::AskCheckout(const CheckoutProposal& proposal, bool proposeFolder) {
  TDlgCheckout dlg(this);
  if (proposeFolder) dlg.ui->ExtractDir->setEditText(plat::Q(proposal.folder));
  dlg.ui->GroupName->setText(plat::Q(proposal.group));
  dlg.ShowPage(0);
  if (plat::ShowModal(dlg) != QDialog::Accepted) return std::nullopt;
  return CheckoutAnswer{dlg.Folder(), dlg.Group(), dlg.Limit(), dlg.IconChoice()};
}

std::optional<bool> TFrmMain::AskInstall(const std::string& setupEntry) {
  TDlgInstall dlg(this);
  dlg.lblInstallFile->SetFullText(plat::Q(setupEntry));
  if (plat::ShowModal(dlg) != QDialog::Accepted) return std::nullopt;
  return dlg.cbMinimize->isChecked();
}

void TFrmMain::Minimize() { showMinimized(); }
void TFrmMain::RestoreWindow() { showNormal(); }

void TFrmMain::WaitForProgram(plat::ProcessHandle& h) {
  TdlgWait wait(this);
  wait.ProcessHandle = h;
  plat::ShowModal(wait);
  h = wait.ProcessHandle;
}

void TFrmMain::ShowReport(const std::string& caption, const std::string& text) {
  if (ShowTextReport) ShowTextReport(caption, text);
  else ShowPlainReport(this, caption, text);
}

void TFrmMain::OpenApplicationsSettings() {
  if (CustomizeApplications) CustomizeApplications();
}



// ---------------------------------------------------------------- install


// ---------------------------------------------------------------- virus scan


// ---------------------------------------------------------------- favourites

void TFrmMain::mnuAddToFavClick() {
  const std::string zip = ZipArchiver.ZipFilename();
  TDlgAddFavorite dlg(zip.empty() ? std::string() : FolderPart(zip), this);
  plat::ShowModal(dlg);
}

void TFrmMain::mnuFavoritesClick() {
  ClearFavoritesMenu();
  BuildFavoritesMenu(true, mnuFavorites, {});
}

void TFrmMain::ClearFavoritesMenu() {
  if (!mnuFavorites) return;
  QList<QAction*> items = mnuFavorites->actions();
  for (qsizetype i = 2; i < items.size(); ++i) FreeMenuTree(items[i]);
}

void TFrmMain::FreeMenuTree(QAction* item) {
  if (QMenu* sub = item->menu()) {
    for (QAction* child : sub->actions()) FreeMenuTree(child);
    Detach(item);
    sub->deleteLater();
    return;
  }
  Detach(item);
  item->deleteLater();
}

void TFrmMain::BuildFavoritesMenu(bool root, QMenu* parent, const std::string& path) {
  if (root) {
    FavCounter = 0;
    LoadFavoritesMenu();
  } else {
    ScanFavoriteFolder(path, parent);
  }
}

void TFrmMain::LoadFavoritesMenu() {
  for (const auto& f : LoadFavorites()) AddFavoritesMenuItem(FavoriteCaption(f), true, mnuFavorites, f);
}

void TFrmMain::AddFavoritesMenuItem(const std::string& name, bool isFolder, QMenu* parent, const std::string& path) {
  ++FavCounter;
  if (!isFolder) {
    auto* a = new QAction(plat::Q(EscapeMenuText(FavoriteArchiveCaption(name))), parent);
    a->setObjectName(QString("Fav%1").arg(FavCounter));
    a->setData(plat::Q(path));
    a->setIcon(QIcon(":/arvok/archive.svg"));
    connect(a, &QAction::triggered, this, [this, a] { FavItemClick(a); });
    parent->addAction(a);
    return;
  }
  auto* sub = new QMenu(plat::Q(EscapeMenuText(name)), parent);
  QAction* item = sub->menuAction();
  item->setObjectName(QString("Fav%1").arg(FavCounter));
  sub->setObjectName(item->objectName() + "Menu");
  item->setData(plat::Q(path));
  item->setIcon(style()->standardIcon(QStyle::SP_DirIcon));
  ++FavCounter;
  QAction* empty = sub->addAction("[empty]");
  empty->setObjectName(QString("Fav%1").arg(FavCounter));
  empty->setEnabled(false);
  connect(sub, &QMenu::aboutToShow, this, [this, sub] { FavFolderClick(sub); });
  parent->addMenu(sub);
}

void TFrmMain::FavFolderClick(QMenu* item) {
  // Rebuilt from the disk at every opening; a folder with nothing to show
  // keeps its placeholder.
  for (QAction* child : item->actions()) FreeMenuTree(child);
  ScanFavoriteFolder(GetFavoriteItemPath(item->menuAction()), item);
  if (item->actions().isEmpty()) {
    ++FavCounter;
    QAction* empty = item->addAction("[empty]");
    empty->setObjectName(QString("Fav%1").arg(FavCounter));
    empty->setEnabled(false);
  }
}

void TFrmMain::ScanFavoriteFolder(const std::string& path, QMenu* parent) {
  for (const auto& e : arvok::ScanFavoriteFolder(path))
    AddFavoritesMenuItem(e.name, e.folder, parent, JoinPath(path, e.name));
}

std::string TFrmMain::GetFavoriteItemPath(const QAction* item) { return plat::S(item->data().toString()); }

void TFrmMain::FavItemClick(const QAction* item) { LoadArchive(GetFavoriteItemPath(item)); }

void TFrmMain::popFavDirsPopup() {
  for (QAction* a : popFavDirs->actions()) {
    popFavDirs->removeAction(a);
    a->deleteLater();
  }
  const std::vector<std::string> favs = LoadFavorites();
  for (size_t i = 0; i < favs.size(); ++i) {
    QAction* a = popFavDirs->addAction(plat::Q(EscapeMenuText(favs[i])));
    a->setObjectName(QString("FavDir%1").arg(i));
    a->setData(plat::Q(favs[i]));
    connect(a, &QAction::triggered, this, [this, a] { FavDirClick(a); });
  }
  if (favs.empty()) {
    QAction* a = popFavDirs->addAction("(Empty)");
    a->setObjectName("NoFavDirs");
    a->setEnabled(false);
  }
}

void TFrmMain::FavDirClick(const QAction* item) { NavigateBrowser(plat::S(item->data().toString())); }

void TFrmMain::btnFavDirsClick() {
  QWidget* b = ToolBar3->widgetForAction(btnFavDirs);
  popFavDirs->popup(b ? b->mapToGlobal(b->rect().bottomLeft()) : QCursor::pos());
}

}  // namespace arvok
