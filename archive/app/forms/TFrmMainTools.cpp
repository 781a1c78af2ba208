// The main window's Tools and Favorites commands: checkout to a menu group,
// install from an archive, virus scan, and the favourite folders.
#include "TDlgAddFavorite.h"
#include "TDlgCheckout.h"
#include "TDlgInstall.h"
#include "TFrmMain.h"
#include "TFrmView.h"
#include "TdlgWait.h"
#include "Widgets.h"
#include "app/Paths.h"
#include "platform/FileIo.h"
#include "platform/QtUi.h"
#include "platform/UiServices.h"
#include "ui_TFrmMain.h"
#include "ui_TFrmMainToolBar.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace arvok {

namespace {



// Takes an item out of every menu that shows it.
void Detach(QAction* item) {
  // The actions are about to be freed with deleteLater, which is deferred; removing them from
  // every widget that lists them first means no menu or toolbar still shows a dead entry in the
  // meantime.
  for (QObject* o : item->associatedObjects())
    if (auto* w = qobject_cast<QWidget*>(o)) w->removeAction(item);
}


}  // namespace

// ---------------------------------------------------------------- building

void TFrmMain::BuildToolsAndFavorites() {
  QStyle* st = style();
  connect(ui_->mnuCheckout, &QAction::triggered, this, &TFrmMain::mnuCheckoutClick);
  connect(ui_->mnuInstall, &QAction::triggered, this, &TFrmMain::mnuInstallClick);
  connect(ui_->mnuVirusScan, &QAction::triggered, this, &TFrmMain::mnuVirusScanClick);
  connect(ui_->mnuAddFav, &QAction::triggered, this, &TFrmMain::mnuAddToFavClick);
  // The Favorites list is rebuilt from favorites_ each time the menu is about to open, not once at
  // start-up, so it follows changes made since the last opening.
  connect(ui_->mnuFavorites, &QMenu::aboutToShow, this, &TFrmMain::mnuFavoritesClick);

  // The toolbar's Checkout button sits before the separator ahead of Back.
  ui_->BtnCheckout->setIcon(st->standardIcon(QStyle::SP_DirLinkIcon));
  connect(ui_->BtnCheckout, &QAction::triggered, this, &TFrmMain::BtnCheckoutClick);
  // indexOf gives -1 when Back is absent and 0 when it comes first; in both cases the button goes
  // before Back itself. QWidget::insertAction appends when its "before" action is not on the
  // widget.
  const QList<QAction*> bar = toolBarUi_->ToolBar->actions();
  const qsizetype back = bar.indexOf(ui_->BtnBack);
  // Example: actions [Open, Extract, sep, Back] give back = 3, so Checkout goes before bar[2], the
  // separator: [Open, Extract, Checkout, sep, Back].
  toolBarUi_->ToolBar->insertAction(back > 0 ? bar[back - 1] : ui_->BtnBack, ui_->BtnCheckout);

  // Entries 4 and 5 of dirTreeCommands_ call the same handlers as the Tools menu, so both routes
  // share one code path.
  dirTreeCommands_[4] = [this] { mnuCheckoutClick(); };
  dirTreeCommands_[5] = [this] { mnuInstallClick(); };

  popFavDirs = new QMenu(this);
  popFavDirs->setObjectName("popFavDirs");
  // The drop-down's entries are rebuilt each time it opens (popFavDirsPopup).
  connect(popFavDirs, &QMenu::aboutToShow, this, &TFrmMain::popFavDirsPopup);
  btnFavDirs = ui_->ToolBar3->addAction(st->standardIcon(QStyle::SP_DirHomeIcon), "Favorite Folders");
  btnFavDirs->setObjectName("btnFavDirs");
  btnFavDirs->setToolTip("Favorite Folders");
  // With MenuButtonPopup the arrow opens popFavDirs directly, while the main part triggers
  // btnFavDirsClick, which pops up the same menu. If the widget is not a QToolButton, no menu is
  // attached, but a click still shows the drop-down.
  if (auto* b = qobject_cast<QToolButton*>(ui_->ToolBar3->widgetForAction(btnFavDirs))) {
    b->setMenu(popFavDirs);
    b->setPopupMode(QToolButton::MenuButtonPopup);
  }
  connect(btnFavDirs, &QAction::triggered, this, &TFrmMain::btnFavDirsClick);
}

void TFrmMain::UpdateToolCommands() {
  // The enable flags come from commands_, which this method only reads; it must be called again
  // whenever they change.
  ui_->mnuCheckout->setEnabled(commands_.checkoutMenu);
  ui_->mnuInstall->setEnabled(commands_.installMenu);
  ui_->mnuVirusScan->setEnabled(commands_.archiveOpen);
  ui_->BtnCheckout->setEnabled(commands_.checkoutButton);
  // The Checkout button also serves as Install. Its text, tooltip and icon follow
  // checkoutFaceInstall, the same flag BtnCheckoutClick uses to pick the action, so what the
  // button shows and what it does stay in step.
  const bool install = commands_.checkoutFaceInstall;
  ui_->BtnCheckout->setText(install ? "Install" : "Checkout");
  // Copies the text just set, so the tooltip always matches the current face.
  ui_->BtnCheckout->setToolTip(ui_->BtnCheckout->text());
  ui_->BtnCheckout->setIcon(style()->standardIcon(install ? QStyle::SP_DialogApplyButton : QStyle::SP_DirLinkIcon));
}

void TFrmMain::BtnCheckoutClick() {
  // Reads the flag at click time, not the face set by the last UpdateToolCommands.
  if (commands_.checkoutFaceInstall) mnuInstallClick();
  else mnuCheckoutClick();
}

// ---------------------------------------------------------------- checkout, install, virus scan (ToolRules)

void TFrmMain::mnuCheckoutClick() { tools_.Checkout(); }
void TFrmMain::CreateCheckoutIcons(const std::string& folder) { tools_.CreateCheckoutIcons(folder); }
void TFrmMain::mnuInstallClick() { tools_.Install(); }
void TFrmMain::mnuVirusScanClick() { tools_.VirusScan(); }

bool TFrmMain::OperationCancelled() const { return machine_->OperationCancelled(); }

// Returns nullopt when the dialog is cancelled; otherwise returns the folder, group, limit and
// icon choice as the user left them.
std::optional<CheckoutAnswer> TFrmMain::AskCheckout(const CheckoutProposal& proposal, bool proposeFolder) {
  TDlgCheckout dlg(this);
  dlg.Propose(proposal.folder, proposeFolder, proposal.group);
  // The dialog opens on its first page on every call.
  dlg.ShowPage(0);
  if (plat::ShowModal(dlg) != QDialog::Accepted) return std::nullopt;
  return CheckoutAnswer{dlg.Folder(), dlg.Group(), dlg.Limit(), dlg.IconChoice()};
}

// nullopt means cancelled; otherwise the value is the dialog's Minimize choice.
std::optional<bool> TFrmMain::AskInstall(const std::string& setupEntry) {
  TDlgInstall dlg(this);
  dlg.SetInstallFile(plat::Q(setupEntry));
  if (plat::ShowModal(dlg) != QDialog::Accepted) return std::nullopt;
  return dlg.Minimize();
}

void TFrmMain::Minimize() { showMinimized(); }
void TFrmMain::RestoreWindow() { showNormal(); }

// The dialog polls the handle while it runs modally. The handle is copied back afterwards so the
// caller sees the state the dialog left it in.
void TFrmMain::WaitForProgram(plat::ProcessHandle& h) {
  TdlgWait wait(this);
  wait.ProcessHandle = h;
  plat::ShowModal(wait);
  h = wait.ProcessHandle;
}

// The virus scanner's report goes to the viewer.
void TFrmMain::ShowReport(const std::string& caption, const std::string& text) {
  // FrmView is the one viewer window kept for the whole run, so the report is written over a
  // cleared pane.
  FrmView->ClearText();
  FrmView->SetText(text);
  FrmView->setWindowTitle(plat::Q(caption));
  plat::ShowModal(*FrmView);
  // Restores the usual caption and empties the pane, so the next file view does not show the
  // report's title or text.
  FrmView->setWindowTitle(kViewerCaption);
  FrmView->ClearText();
}

// The scanner's "configure now" opens Customize on the Applications page.
void TFrmMain::OpenApplicationsSettings() { mnuCustomizeClick(PageApplications); }



// ---------------------------------------------------------------- install


// ---------------------------------------------------------------- virus scan


// ---------------------------------------------------------------- favourites

void TFrmMain::mnuAddToFavClick() {
  // The dialog is given favorites_.OrganizeFolder() and runs modally; nothing is read back from it
  // here.
  TDlgAddFavorite dlg(favorites_.OrganizeFolder(), this);
  plat::ShowModal(dlg);
}

void TFrmMain::mnuFavoritesClick() {
  ClearFavoritesMenu();
  for (const FavoriteMenuItem& it : favorites_.RootItems()) AddFavoritesMenuItem(it, ui_->mnuFavorites);
}

void TFrmMain::ClearFavoritesMenu() {
  // Does nothing when the menu pointer is null.
  if (!ui_->mnuFavorites) return;
  QList<QAction*> items = ui_->mnuFavorites->actions();
  // The first two actions of the menu stay in place; only the entries from index 2 on, added by
  // earlier rebuilds, are freed.
  for (qsizetype i = 2; i < items.size(); ++i) FreeMenuTree(items[i]);
}

void TFrmMain::FreeMenuTree(QAction* item) {
  // A folder entry frees its children depth first, then detaches the menu's action and deletes the
  // submenu. The QMenu owns its menuAction, so that action goes with it.
  if (QMenu* sub = item->menu()) {
    for (QAction* child : sub->actions()) FreeMenuTree(child);
    Detach(item);
    sub->deleteLater();
    return;
  }
  Detach(item);
  item->deleteLater();
}

void TFrmMain::AddFavoritesMenuItem(const FavoriteMenuItem& it, QMenu* parent) {
  // An empty path marks a plain entry: only caption, name and enabled state are set, with no data
  // and no handler.
  if (it.path.empty()) {  // a folder's placeholder
    QAction* empty = parent->addAction(plat::Q(it.caption));
    empty->setObjectName(plat::Q(it.objectName));
    empty->setEnabled(it.enabled);
    return;
  }
  // An archive entry keeps its path in data(); FavItemClick reads it back on trigger.
  if (!it.folder) {
    auto* a = new QAction(plat::Q(it.caption), parent);
    a->setObjectName(plat::Q(it.objectName));
    a->setData(plat::Q(it.path));
    a->setIcon(QIcon(":/arvok/archive.svg"));
    // Captures the action itself so the handler reads that action's own path.
    connect(a, &QAction::triggered, this, [this, a] { FavItemClick(a); });
    parent->addAction(a);
    return;
  }
  // A folder becomes a submenu filled lazily: its path is kept in menuAction's data, and its
  // children are made only when it opens.
  auto* sub = new QMenu(plat::Q(it.caption), parent);
  QAction* item = sub->menuAction();
  item->setObjectName(plat::Q(it.objectName));
  // For example, an item named "Fav3" gets a submenu named "Fav3Menu".
  sub->setObjectName(item->objectName() + "Menu");
  item->setData(plat::Q(it.path));
  item->setIcon(style()->standardIcon(QStyle::SP_DirIcon));
  // Gives the folder one disabled entry so it can open before anything is loaded; FavFolderClick
  // replaces it on the first opening.
  QAction* empty = sub->addAction("[empty]");
  empty->setObjectName(plat::Q(it.placeholder));
  empty->setEnabled(false);
  connect(sub, &QMenu::aboutToShow, this, [this, sub] { FavFolderClick(sub); });
  parent->addMenu(sub);
}

void TFrmMain::FavFolderClick(QMenu* item) {
  // Every opening frees all current children, placeholder included, and refills from
  // favorites_.FolderItems. The contents therefore reflect the folder as it is at that moment.
  for (QAction* child : item->actions()) FreeMenuTree(child);
  for (const FavoriteMenuItem& it : favorites_.FolderItems(GetFavoriteItemPath(item->menuAction())))
    AddFavoritesMenuItem(it, item);
}

// Round-trips the path stored with setData when the item was built.
std::string TFrmMain::GetFavoriteItemPath(const QAction* item) { return plat::S(item->data().toString()); }

void TFrmMain::FavItemClick(const QAction* item) { favorites_.OpenFavorite(GetFavoriteItemPath(item)); }

void TFrmMain::popFavDirsPopup() {
  // actions() returns a list copied before the loop, so removing from the menu inside it does not
  // disturb the iteration.
  for (QAction* a : popFavDirs->actions()) {
    popFavDirs->removeAction(a);
    a->deleteLater();
  }
  for (const FavoriteMenuItem& it : FavoritesMenuRules::FolderDropDown()) {
    QAction* a = popFavDirs->addAction(plat::Q(it.caption));
    a->setObjectName(plat::Q(it.objectName));
    a->setEnabled(it.enabled);
    // Entries with no path stay as plain captions, with no data and no handler.
    if (it.path.empty()) continue;
    a->setData(plat::Q(it.path));
    connect(a, &QAction::triggered, this, [this, a] { FavDirClick(a); });
  }
}

void TFrmMain::FavDirClick(const QAction* item) { NavigateBrowser(plat::S(item->data().toString())); }

void TFrmMain::btnFavDirsClick() {
  QWidget* b = ui_->ToolBar3->widgetForAction(btnFavDirs);
  // Opens under the button's bottom-left corner, or at the cursor when the action has no toolbar
  // widget.
  popFavDirs->popup(b ? b->mapToGlobal(b->rect().bottomLeft()) : QCursor::pos());
}

}  // namespace arvok
