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
    : QDialog(parent ? parent : favorites), ui(std::make_unique<Ui::TdlgFavSearch>()), favorites_(favorites) {
  ui->setupUi(this);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  Results = new SearchResultsModel(this);
  ui->lvResults->setModel(Results);
  ui->lvResults->setColumnWidth(0, 240);
  ui->lvResults->setColumnWidth(1, 60);
  ui->lvResults->header()->setSortIndicatorShown(true);
  ui->lvResults->sortByColumn(-1, Qt::AscendingOrder);  // in the order found until a column is clicked
  popResults = new QMenu(this);
  popResults->setObjectName("popResults");
  popOpen = popResults->addAction("&Open in Explorer");
  popOpen->setObjectName("popOpen");
  connect(ui->cbAllDrives, &QRadioButton::clicked, this, &TdlgFavSearch::cbAllDrivesClick);
  connect(ui->cbSpecDrive, &QRadioButton::clicked, this, &TdlgFavSearch::cbSpecDriveClick);
  connect(ui->btnFind, &QPushButton::clicked, this, &TdlgFavSearch::btnFindClick);
  connect(ui->btnStop, &QPushButton::clicked, this, &TdlgFavSearch::btnStopClick);
  connect(ui->OKBtn, &QPushButton::clicked, this, &TdlgFavSearch::OKBtnClick);
  connect(ui->CancelBtn, &QPushButton::clicked, this, &TdlgFavSearch::reject);
  connect(popOpen, &QAction::triggered, this, &TdlgFavSearch::popOpenClick);
  connect(ui->lvResults, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    popResultsPopup();
    popResults->popup(ui->lvResults->viewport()->mapToGlobal(p));
  });
  FormCreate();
}

TdlgFavSearch::~TdlgFavSearch() = default;

void TdlgFavSearch::FormCreate() {
  const std::vector<std::string> roots = DriveRoots ? DriveRoots() : plat::ListDriveRoots();
  for (const auto& r : roots) ui->cbDrives->addItem(plat::Q(r));
  std::string here = plat::Volumes().DriveRootOf(plat::S(QDir::currentPath()));
  if (here.size() > 1 && here.back() == '/') here.pop_back();
  // An extraction may have left the process in a folder that is gone.
  if (here.empty() && !roots.empty()) here = roots.front();
  ui->cbDrives->setEditText(plat::Q(here));
  ui->StatusBar->showMessage(" Folders Found: 0");
}

void TdlgFavSearch::cbAllDrivesClick() {
  ui->cbSpecDrive->setChecked(false);
  ui->cbAllDrives->setChecked(true);
  ui->cbDrives->setEnabled(false);
}

void TdlgFavSearch::cbSpecDriveClick() {
  ui->cbAllDrives->setChecked(false);
  ui->cbSpecDrive->setChecked(true);
  ui->cbDrives->setEnabled(true);
}

void TdlgFavSearch::btnFindClick() {
  StopRequested = false;
  searching_ = true;
  ui->OKBtn->setEnabled(false);
  ui->CancelBtn->setEnabled(false);
  ui->btnFind->setEnabled(false);
  ui->btnStop->setEnabled(true);
  Results->Clear();
  if (ui->cbSpecDrive->isChecked()) {
    SearchFolder(plat::S(ui->cbDrives->currentText()));
  } else {
    std::vector<std::string> roots;
    for (int i = 0; i < ui->cbDrives->count(); ++i) roots.push_back(plat::S(ui->cbDrives->itemText(i)));
    for (const auto& r : FixedDrives(plat::Volumes(), roots)) {
      if (StopRequested) break;
      SearchFolder(r);
    }
  }
  ui->btnStop->setEnabled(false);
  ui->btnFind->setEnabled(true);
  ui->StatusBar->showMessage(plat::Q(FoldersFoundText(Results->rowCount())));
  ui->OKBtn->setEnabled(true);
  ui->CancelBtn->setEnabled(true);
  searching_ = false;
  if (closeAfterWalk_) {
    closeAfterWalk_ = false;
    QDialog::reject();
  }
}

void TdlgFavSearch::SearchFolder(const std::string& path) {
  FavoriteSearch walk;
  walk.stopRequested = [this] { return StopRequested; };
  walk.status = [this](const std::string& text) { ui->StatusBar->showMessage(plat::Q(text)); };
  walk.result = [this](const std::string& folder, int count) { AddSearchResult(folder, count); };
  walk.pump = [] { plat::Ui().PumpEvents(); };
  if (ConfigureWalk) ConfigureWalk(walk);
  walk.SearchFolder(path);
}

void TdlgFavSearch::AddSearchResult(const std::string& folder, int count) {
  Results->Append({folder, count, favorites_ && favorites_->HasFavorite(folder)});
}

void TdlgFavSearch::btnStopClick() { StopRequested = true; }

void TdlgFavSearch::OKBtnClick() {
  if (favorites_)
    for (const auto& r : Results->Rows())
      if (r.checked) favorites_->AddFavoriteFolder(r.folder);
  accept();
}

void TdlgFavSearch::popResultsPopup() { popOpen->setEnabled(ui->lvResults->selectionModel()->hasSelection()); }

void TdlgFavSearch::popOpenClick() {
  const QModelIndexList rows = ui->lvResults->selectionModel()->selectedRows();
  if (!rows.isEmpty()) plat::Ui().OpenWithDesktop(Results->Rows()[size_t(rows.first().row())].folder);
}

std::string TdlgFavSearch::StatusText() const { return plat::S(ui->StatusBar->currentMessage()); }

void TdlgFavSearch::reject() {
  if (searching_) {
    StopRequested = true;
    closeAfterWalk_ = true;
    return;
  }
  QDialog::reject();
}

void TdlgFavSearch::closeEvent(QCloseEvent* e) {
  if (searching_) {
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
