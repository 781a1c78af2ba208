#include "TDlgAddFavorite.h"

#include "FavoritesModels.h"
#include "TdlgFavSearch.h"
#include "app/Tools.h"
#include "platform/QtFormPlacement.h"
#include "platform/QtUi.h"
#include "platform/UiServices.h"
#include "ui_TDlgAddFavorite.h"

#include <QFileSystemModel>
#include <QMenu>
#include <QShowEvent>

namespace arvok {

TDlgAddFavorite::TDlgAddFavorite(const std::string& startFolder, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TDlgAddFavorite>()), start_(startFolder) {
  ui->setupUi(this);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  FolderModel = new QFileSystemModel(this);
  FolderModel->setObjectName("FolderModel");
  FolderModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  FolderModel->setReadOnly(true);
  FolderModel->setRootPath("/");
  ui->trvFavFolders->setModel(FolderModel);
  for (int c = 1; c < FolderModel->columnCount(); ++c) ui->trvFavFolders->hideColumn(c);
  Favorites = new FavoritesModel(this);
  ui->lvFavorites->setModel(Favorites);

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

  connect(ui->btnAdd, &QPushButton::clicked, this, &TDlgAddFavorite::btnAddClick);
  connect(popAdd, &QAction::triggered, this, &TDlgAddFavorite::btnAddClick);
  connect(ui->BtnRemove, &QPushButton::clicked, this, &TDlgAddFavorite::BtnRemoveClick);
  connect(popRemove, &QAction::triggered, this, &TDlgAddFavorite::BtnRemoveClick);
  connect(popOpen1, &QAction::triggered, this, &TDlgAddFavorite::popOpen1Click);
  connect(popOpen2, &QAction::triggered, this, &TDlgAddFavorite::popOpen2Click);
  connect(ui->Button2, &QPushButton::clicked, this, &TDlgAddFavorite::Button2Click);
  connect(ui->OKBtn, &QPushButton::clicked, this, &TDlgAddFavorite::OKBtnClick);
  connect(ui->Button1, &QPushButton::clicked, this, &QDialog::reject);
  connect(ui->lvFavorites->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &TDlgAddFavorite::lvFavoritesChange);
  connect(ui->trvFavFolders->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &TDlgAddFavorite::trvFavFoldersChange);
  connect(ui->trvFavFolders, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    popAvailableFoldersPopup();
    popAvailableFolders->popup(ui->trvFavFolders->viewport()->mapToGlobal(p));
  });
  connect(ui->lvFavorites, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    popFavFoldersPopup();
    popFavFolders->popup(ui->lvFavorites->viewport()->mapToGlobal(p));
  });
  ui->lvFavorites->setTextElideMode(Qt::ElideMiddle);
  // The tree's folders load in the background: it opens down to the start
  // folder as they come, until the user picks another.
  connect(FolderModel, &QFileSystemModel::directoryLoaded, this, [this](const QString&) {
    if (!start_.empty()) PointTreeAt(start_);
  });
  ui->trvFavFolders->installEventFilter(this);
  ui->trvFavFolders->viewport()->installEventFilter(this);
  Loaded();
  if (!start_.empty()) PointTreeAt(start_);
  trvFavFoldersChange();
  lvFavoritesChange();
}

bool TDlgAddFavorite::eventFilter(QObject* o, QEvent* e) {
  // Once the user works in the tree it no longer follows the start folder.
  if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::KeyPress) start_.clear();
  return QDialog::eventFilter(o, e);
}

TDlgAddFavorite::~TDlgAddFavorite() = default;

void TDlgAddFavorite::Loaded() {
  for (const auto& f : LoadFavorites()) AddFavoriteFolder(f);
}

void TDlgAddFavorite::FormShow() {}

void TDlgAddFavorite::AddFavoriteFolder(const std::string& path) {
  if (path.empty()) return;
  Favorites->Add(path);
}

bool TDlgAddFavorite::HasFavorite(const std::string& path) const { return Favorites->Find(path) >= 0; }

void TDlgAddFavorite::PointTreeAt(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const QModelIndex i = FolderModel->index(plat::Q(p));
  if (!i.isValid()) return;
  for (QModelIndex up = i.parent(); up.isValid(); up = up.parent()) ui->trvFavFolders->expand(up);
  ui->trvFavFolders->setCurrentIndex(i);
  ui->trvFavFolders->scrollTo(i);
}

std::string TDlgAddFavorite::SelectedTreeFolder() const {
  const QModelIndex i = ui->trvFavFolders->currentIndex();
  if (!i.isValid()) return {};
  return plat::S(FolderModel->filePath(i));
}

int TDlgAddFavorite::SelectedFavorite() const {
  const QModelIndexList rows = ui->lvFavorites->selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.first().row();
}

void TDlgAddFavorite::btnAddClick() {
  AddFavoriteFolder(SelectedTreeFolder());
  ui->trvFavFolders->setFocus();
}

void TDlgAddFavorite::BtnRemoveClick() {
  const int row = SelectedFavorite();
  if (row >= 0) Favorites->Remove(row);
  // The row that has the focus now becomes the selected one.
  const QModelIndex cur = ui->lvFavorites->currentIndex();
  if (cur.isValid()) ui->lvFavorites->selectionModel()->select(cur, QItemSelectionModel::ClearAndSelect);
  ui->lvFavorites->setFocus();
  lvFavoritesChange();
}

void TDlgAddFavorite::lvFavoritesChange() { ui->BtnRemove->setEnabled(SelectedFavorite() >= 0); }

void TDlgAddFavorite::trvFavFoldersChange() {
  ui->btnAdd->setEnabled(!SelectedTreeFolder().empty());
}

void TDlgAddFavorite::popFavFoldersPopup() {
  popRemove->setEnabled(ui->BtnRemove->isEnabled());
  popOpen2->setEnabled(popRemove->isEnabled());
}

void TDlgAddFavorite::popAvailableFoldersPopup() {
  popAdd->setEnabled(ui->btnAdd->isEnabled());
  popOpen1->setEnabled(popAdd->isEnabled());
}

void TDlgAddFavorite::popOpen1Click() {
  const std::string p = SelectedTreeFolder();
  if (!p.empty()) plat::Ui().OpenWithDesktop(p);
}

void TDlgAddFavorite::popOpen2Click() {
  const int row = SelectedFavorite();
  if (row >= 0) plat::Ui().OpenWithDesktop(Favorites->List()[size_t(row)]);
}

void TDlgAddFavorite::Button2Click() {
  TdlgFavSearch search(this);
  plat::ShowModal(search);
}

void TDlgAddFavorite::OKBtnClick() {
  SaveFavorites(Favorites->List());
  accept();
}

void TDlgAddFavorite::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  FormShow();
  plat::CenterOnScreen(*this);
}

}  // namespace arvok
