/*
 * Implements the Organize Favorites dialog: a read-only folder tree from a QFileSystemModel rooted
 * at "/" and a FavoritesModel list filled from LoadFavorites. Add puts the tree's current folder
 * into the list and Remove takes the selected favourite out. The two context menus mirror those
 * buttons and copy their enabled state just before they pop up. While start_ holds a path, every
 * folder load points the tree at it again; the first mouse press or key press in the tree clears
 * it. Only OK writes the list back with SaveFavorites; Cancel drops the changes.
 */
#include "TDlgAddFavorite.h"

#include "FavoritesModels.h"
#include "TdlgFavSearch.h"
#include "app/ToolsRules.h"
#include "platform/QtFormPlacement.h"
#include "platform/QtUi.h"
#include "platform/UiServices.h"
#include "ui_TDlgAddFavorite.h"

#include <QFileSystemModel>
#include <QMenu>
#include <QShowEvent>

namespace arvok {

TDlgAddFavorite::TDlgAddFavorite(const std::string& startFolder, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TDlgAddFavorite>()), start_(startFolder) {
  ui_->setupUi(this);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  FolderModel = new QFileSystemModel(this);
  FolderModel->setObjectName("FolderModel");
  // Folders only, without "." and "..", plus drive roots where the system has them.
  FolderModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  FolderModel->setReadOnly(true);
  // Setting the root path starts the loading that directoryLoaded reports.
  FolderModel->setRootPath("/");
  ui_->trvFavFolders->setModel(FolderModel);
  // Only the name column stays; the model's other columns are hidden.
  for (int c = 1; c < FolderModel->columnCount(); ++c) ui_->trvFavFolders->hideColumn(c);
  Favorites = new FavoritesModel(this);
  ui_->lvFavorites->setModel(Favorites);

  popAvailableFolders = new QMenu(this);
  popAvailableFolders->setObjectName("popAvailableFolders");
  popAdd = popAvailableFolders->addAction("&Add");
  popAdd->setObjectName("popAdd");
  popAvailableFolders->addSeparator();
  popOpen1 = popAvailableFolders->addAction("&Open in Explorer");
  popOpen1->setObjectName("popOpen1");
  popFavFolders = new QMenu(this);
  popFavFolders->setObjectName("popFavFolders");
  popRemove = popFavFolders->addAction("&Remove");
  popRemove->setObjectName("popRemove");
  popFavFolders->addSeparator();
  popOpen2 = popFavFolders->addAction("&Open in Explorer");
  popOpen2->setObjectName("popOpen2");

  connect(ui_->btnAdd, &QPushButton::clicked, this, &TDlgAddFavorite::btnAddClick);
  connect(popAdd, &QAction::triggered, this, &TDlgAddFavorite::btnAddClick);
  connect(ui_->BtnRemove, &QPushButton::clicked, this, &TDlgAddFavorite::BtnRemoveClick);
  connect(popRemove, &QAction::triggered, this, &TDlgAddFavorite::BtnRemoveClick);
  connect(popOpen1, &QAction::triggered, this, &TDlgAddFavorite::popOpen1Click);
  connect(popOpen2, &QAction::triggered, this, &TDlgAddFavorite::popOpen2Click);
  connect(ui_->Button2, &QPushButton::clicked, this, &TDlgAddFavorite::Button2Click);
  connect(ui_->OKBtn, &QPushButton::clicked, this, &TDlgAddFavorite::OKBtnClick);
  connect(ui_->Button1, &QPushButton::clicked, this, &QDialog::reject);
  // Enables Remove as the list's selection changes.
  connect(ui_->lvFavorites->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &TDlgAddFavorite::lvFavoritesChange);
  // Follows the tree's current folder rather than its selection to enable Add.
  connect(ui_->trvFavFolders->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &TDlgAddFavorite::trvFavFoldersChange);
  // The items are enabled from the buttons first; the click point is mapped from the viewport to
  // the screen.
  connect(ui_->trvFavFolders, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    popAvailableFoldersPopup();
    popAvailableFolders->popup(ui_->trvFavFolders->viewport()->mapToGlobal(p));
  });
  connect(ui_->lvFavorites, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    popFavFoldersPopup();
    popFavFolders->popup(ui_->lvFavorites->viewport()->mapToGlobal(p));
  });
  ui_->lvFavorites->setTextElideMode(Qt::ElideMiddle);
  // The tree's folders load in the background: it opens down to the start
  // folder as they come, until the user picks another.
  connect(FolderModel, &QFileSystemModel::directoryLoaded, this, [this](const QString&) {
    // The start folder may not be loaded on the first try, so it is tried again after each folder
    // load.
    if (!start_.empty()) PointTreeAt(start_);
  });
  ui_->trvFavFolders->installEventFilter(this);
  // The viewport gets the filter too: mouse presses arrive there, key presses at the tree.
  ui_->trvFavFolders->viewport()->installEventFilter(this);
  Loaded();
  if (!start_.empty()) PointTreeAt(start_);
  // Both are run once by hand so that Add and Remove start in the right state.
  trvFavFoldersChange();
  lvFavoritesChange();
}

bool TDlgAddFavorite::eventFilter(QObject* o, QEvent* e) {
  // Once the user works in the tree it no longer follows the start folder.
  if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::KeyPress) start_.clear();
  // The event is passed on; the filter only watches.
  return QDialog::eventFilter(o, e);
}

TDlgAddFavorite::~TDlgAddFavorite() = default;

void TDlgAddFavorite::Loaded() {
  // Empty paths are skipped by AddFavoriteFolder.
  for (const auto& f : LoadFavorites()) AddFavoriteFolder(f);
}

void TDlgAddFavorite::FormShow() {}

void TDlgAddFavorite::AddFavoriteFolder(const std::string& path) {
  if (path.empty()) return;
  Favorites->Add(path);
}

bool TDlgAddFavorite::HasFavorite(const std::string& path) const { return Favorites->Find(path) >= 0; }

void TDlgAddFavorite::PointTreeAt(const std::string& path) {
  // Trailing slashes are dropped but a lone "/" is kept: "/home/" becomes "/home".
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const QModelIndex i = FolderModel->index(plat::Q(p));
  // A path the model does not know leaves the tree as it is.
  if (!i.isValid()) return;
  // Every ancestor is expanded so that the folder can be seen.
  for (QModelIndex up = i.parent(); up.isValid(); up = up.parent()) ui_->trvFavFolders->expand(up);
  ui_->trvFavFolders->setCurrentIndex(i);
  ui_->trvFavFolders->scrollTo(i);
}

std::string TDlgAddFavorite::SelectedTreeFolder() const {
  const QModelIndex i = ui_->trvFavFolders->currentIndex();
  if (!i.isValid()) return {};
  return plat::S(FolderModel->filePath(i));
}

int TDlgAddFavorite::SelectedFavorite() const {
  const QModelIndexList rows = ui_->lvFavorites->selectionModel()->selectedRows();
  // Only the first selected row counts; -1 means none.
  return rows.isEmpty() ? -1 : rows.first().row();
}

void TDlgAddFavorite::btnAddClick() {
  AddFavoriteFolder(SelectedTreeFolder());
  // Focus goes back to the tree so that more folders can be added from it.
  ui_->trvFavFolders->setFocus();
}

void TDlgAddFavorite::BtnRemoveClick() {
  const int row = SelectedFavorite();
  if (row >= 0) Favorites->Remove(row);
  // The row that has the focus now becomes the selected one.
  const QModelIndex cur = ui_->lvFavorites->currentIndex();
  if (cur.isValid()) ui_->lvFavorites->selectionModel()->select(cur, QItemSelectionModel::ClearAndSelect);
  ui_->lvFavorites->setFocus();
  // Remove's state is set again from the new selection.
  lvFavoritesChange();
}

void TDlgAddFavorite::lvFavoritesChange() { ui_->BtnRemove->setEnabled(SelectedFavorite() >= 0); }

void TDlgAddFavorite::trvFavFoldersChange() { ui_->btnAdd->setEnabled(!SelectedTreeFolder().empty()); }

void TDlgAddFavorite::popFavFoldersPopup() {
  popRemove->setEnabled(ui_->BtnRemove->isEnabled());
  // Open follows Remove: both need a selected favourite.
  popOpen2->setEnabled(popRemove->isEnabled());
}

void TDlgAddFavorite::popAvailableFoldersPopup() {
  popAdd->setEnabled(ui_->btnAdd->isEnabled());
  // Open follows Add: both need a current tree folder.
  popOpen1->setEnabled(popAdd->isEnabled());
}

void TDlgAddFavorite::popOpen1Click() {
  const std::string p = SelectedTreeFolder();
  if (!p.empty()) plat::Ui().OpenWithDesktop(p);
}

void TDlgAddFavorite::popOpen2Click() {
  const int row = SelectedFavorite();
  // The row of the list view indexes the model's list directly.
  if (row >= 0) plat::Ui().OpenWithDesktop(Favorites->List()[size_t(row)]);
}

void TDlgAddFavorite::Button2Click() {
  TdlgFavSearch search(this);
  plat::ShowModal(search);
}

void TDlgAddFavorite::OKBtnClick() {
  // The only place the list is stored.
  SaveFavorites(Favorites->List());
  accept();
}

void TDlgAddFavorite::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  FormShow();
  // Centred after the base show, once the window has its size.
  plat::CenterOnScreen(*this);
}

}  // namespace arvok
