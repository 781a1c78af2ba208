/*
 * Runs the folder search on the UI thread. btnFindClick clears Results and walks one typed root or
 * each fixed drive with FavoriteSearch, whose callbacks report status, add rows and pump events so
 * Stop and closing still respond. Stop only sets StopRequested, which the walk polls; rejecting or
 * closing mid-walk sets it too and defers the close until btnFindClick has returned. On OK the
 * ticked rows go to the owning TDlgAddFavorite.
 */
#include "TdlgFavSearch.h"

#include "FavoritesModels.h"
#include "TDlgAddFavorite.h"
#include "platform/QtFormPlacement.h"
#include "platform/QtUi.h"
#include "platform/UiServices.h"
#include "platform/Volumes.h"
#include "ui_TdlgFavSearch.h"

#include <QCloseEvent>
#include <QShowEvent>
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QStatusBar>

namespace arvok {

TdlgFavSearch::TdlgFavSearch(TDlgAddFavorite* favorites, QWidget* parent)
    : QDialog(parent ? parent : favorites), ui_(std::make_unique<Ui::TdlgFavSearch>()), favorites_(favorites) {
  ui_->setupUi(this);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  Results = new SearchResultsModel(this);
  ui_->lvResults->setModel(Results);
  ui_->lvResults->setColumnWidth(0, 240);
  ui_->lvResults->setColumnWidth(1, 60);
  ui_->lvResults->header()->setSortIndicatorShown(true);
  // Column -1 means no sort column, so rows stay in the order they were found.
  ui_->lvResults->sortByColumn(-1, Qt::AscendingOrder);  // in the order found until a column is clicked
  popResults = new QMenu(this);
  popResults->setObjectName("popResults");
  popOpen = popResults->addAction("&Open in Explorer");
  popOpen->setObjectName("popOpen");
  connect(ui_->cbAllDrives, &QRadioButton::clicked, this, &TdlgFavSearch::cbAllDrivesClick);
  connect(ui_->cbSpecDrive, &QRadioButton::clicked, this, &TdlgFavSearch::cbSpecDriveClick);
  connect(ui_->btnFind, &QPushButton::clicked, this, &TdlgFavSearch::btnFindClick);
  connect(ui_->btnStop, &QPushButton::clicked, this, &TdlgFavSearch::btnStopClick);
  connect(ui_->OKBtn, &QPushButton::clicked, this, &TdlgFavSearch::OKBtnClick);
  connect(ui_->CancelBtn, &QPushButton::clicked, this, &TdlgFavSearch::reject);
  connect(popOpen, &QAction::triggered, this, &TdlgFavSearch::popOpenClick);
  connect(ui_->lvResults, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    popResultsPopup();
    popResults->popup(ui_->lvResults->viewport()->mapToGlobal(p));
  });
  FormCreate();
}

TdlgFavSearch::~TdlgFavSearch() = default;

void TdlgFavSearch::FormCreate() {
  // The DriveRoots hook, when set, replaces the platform list of drive roots.
  const std::vector<std::string> roots = DriveRoots ? DriveRoots() : plat::ListDriveRoots();
  for (const auto& r : roots) ui_->cbDrives->addItem(plat::Q(r));
  std::string here = plat::Volumes().DriveRootOf(plat::S(QDir::currentPath()));
  // Drops a trailing '/' unless the root is just "/": "C:/" becomes "C:", while "/" stays as it
  // is.
  if (here.size() > 1 && here.back() == '/') here.pop_back();
  // An extraction may have left the process in a folder that is gone.
  if (here.empty() && !roots.empty()) here = roots.front();
  ui_->cbDrives->setEditText(plat::Q(here));
  ui_->StatusBar->showMessage(" Folders Found: 0");
}

void TdlgFavSearch::cbAllDrivesClick() {
  ui_->cbSpecDrive->setChecked(false);
  ui_->cbAllDrives->setChecked(true);
  ui_->cbDrives->setEnabled(false);
}

void TdlgFavSearch::cbSpecDriveClick() {
  ui_->cbAllDrives->setChecked(false);
  ui_->cbSpecDrive->setChecked(true);
  ui_->cbDrives->setEnabled(true);
}

void TdlgFavSearch::btnFindClick() {
  // Reset, so a Stop from an earlier walk does not end this one at once.
  StopRequested = false;
  searching_ = true;
  // Pumped events let clicks through during the walk, so OK, Cancel and Find are disabled and only
  // Stop is live.
  ui_->OKBtn->setEnabled(false);
  ui_->CancelBtn->setEnabled(false);
  ui_->btnFind->setEnabled(false);
  ui_->btnStop->setEnabled(true);
  Results->Clear();
  if (ui_->cbSpecDrive->isChecked()) {
    SearchFolder(plat::S(ui_->cbDrives->currentText()));
  } else {
    std::vector<std::string> roots;
    for (int i = 0; i < ui_->cbDrives->count(); ++i) roots.push_back(plat::S(ui_->cbDrives->itemText(i)));
    // Only the roots FixedDrives keeps are walked, and Stop is also checked between drives.
    for (const auto& r : FixedDrives(plat::Volumes(), roots)) {
      if (StopRequested) break;
      SearchFolder(r);
    }
  }
  ui_->btnStop->setEnabled(false);
  ui_->btnFind->setEnabled(true);
  ui_->StatusBar->showMessage(plat::Q(FoldersFoundText(Results->rowCount())));
  ui_->OKBtn->setEnabled(true);
  ui_->CancelBtn->setEnabled(true);
  searching_ = false;
  // A close asked for during the walk happens here. It calls QDialog::reject directly; searching_
  // is already false by this point.
  if (closeAfterWalk_) {
    closeAfterWalk_ = false;
    QDialog::reject();
  }
}

void TdlgFavSearch::SearchFolder(const std::string& path) {
  FavoriteSearch walk;
  walk.stopRequested = [this] { return StopRequested; };
  walk.status = [this](const std::string& text) { ui_->StatusBar->showMessage(plat::Q(text)); };
  walk.result = [this](const std::string& folder, int count) { AddSearchResult(folder, count); };
  walk.pump = [] { plat::Ui().PumpEvents(); };
  // The hook runs after the default callbacks are set, so it can replace any of them.
  if (ConfigureWalk) ConfigureWalk(walk);
  walk.SearchFolder(path);
}

void TdlgFavSearch::AddSearchResult(const std::string& folder, int count) {
  // A row starts ticked when the folder is already a favourite.
  Results->Append({folder, count, favorites_ && favorites_->HasFavorite(folder)});
}

void TdlgFavSearch::btnStopClick() { StopRequested = true; }

void TdlgFavSearch::OKBtnClick() {
  // With no favourites dialog, OK still accepts but adds nothing.
  if (favorites_)
    for (const auto& r : Results->Rows())
      if (r.checked) favorites_->AddFavoriteFolder(r.folder);
  accept();
}

void TdlgFavSearch::popResultsPopup() { popOpen->setEnabled(ui_->lvResults->selectionModel()->hasSelection()); }

void TdlgFavSearch::popOpenClick() {
  const QModelIndexList rows = ui_->lvResults->selectionModel()->selectedRows();
  // Opens only the first selected row.
  if (!rows.isEmpty()) plat::Ui().OpenWithDesktop(Results->Rows()[size_t(rows.first().row())].folder);
}

std::string TdlgFavSearch::StatusText() const { return plat::S(ui_->StatusBar->currentMessage()); }

void TdlgFavSearch::reject() {
  // Stop is requested and the close waits for btnFindClick to see closeAfterWalk_.
  if (searching_) {
    StopRequested = true;
    closeAfterWalk_ = true;
    return;
  }
  QDialog::reject();
}

void TdlgFavSearch::closeEvent(QCloseEvent* e) {
  if (searching_) {
    // The close is refused while walking and goes through reject, which defers it.
    e->ignore();
    reject();
    return;
  }
  QDialog::closeEvent(e);
}

void TdlgFavSearch::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  plat::CenterOnScreen(*this);
}

}  // namespace arvok
