/*
 * Hosts Catalog Maintenance over CatMaintRules. The rules hold the shown folder, the highlighted
 * catalog and which commands are enabled, and this window mirrors them. The folder lists report a
 * new folder to the rules, and a list click highlights a row. Each command button runs its rule
 * inside Run, which locks the controls and then calls Refresh. Refresh redraws the list, the
 * current catalog, the folder's .DAT files and the buttons.
 */
#include "frmCatMaint.h"

#include "FolderLists.h"
#include "FormUtils.h"
#include "TableModel.h"
#include "setup/CatalogOps.h"
#include "ui_frmCatMaint.h"

#include "platform/QtUi.h"

#include <QListView>
#include <QStringListModel>

namespace qiv {

frmCatMaint::frmCatMaint(CatalogState& st, MaintHost& host, int tabStop, QWidget* parent)
    : QDialog(parent), st_(st), ui_(new Ui::frmCatMaint), rules_(st, host) {
  ui_->setupUi(this);
  model_ = new TableModel(rules_, this);
  ui_->lstDB->setModel(model_);
  ui_->lstDB->setEditTriggers(QAbstractItemView::NoEditTriggers);
  SetTabStops(*ui_->lstDB, {tabStop});
  files_ = new QStringListModel(this);
  ui_->filDB->setModel(files_);
  folders_ = new FolderLists(*ui_->drvList, *ui_->dirList, this);
  // A folder picked in either list goes to the rules first, then the window is redrawn.
  folders_->onFolderChange = [this](const std::string& folder) {
    rules_.FolderChanged(folder);
    Refresh();
  };
  connect(ui_->lstDB->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& i) { lstDB_Click(i.row()); });
  connect(ui_->lstDB, &QListView::doubleClicked, this, [this](const QModelIndex& i) { lstDB_DblClick(i.row()); });
  const std::pair<QPushButton*, void (frmCatMaint::*)()> buttons[] = {
      {ui_->cmdNew, &frmCatMaint::cmdNew_Click},
      {ui_->cmdChangeFormat, &frmCatMaint::cmdChangeFormat_Click},
      {ui_->cmdRename, &frmCatMaint::cmdRename_Click},
      {ui_->cmdDelete, &frmCatMaint::cmdDelete_Click},
      {ui_->cmdBackup, &frmCatMaint::cmdBackup_Click},
      {ui_->cmdReserveSpace, &frmCatMaint::cmdReserveSpace_Click},
      {ui_->cmdImportDBase, &frmCatMaint::cmdImportDBase_Click},
      {ui_->cmdSelect, &frmCatMaint::cmdSelect_Click},
      {ui_->cmdOK, &frmCatMaint::cmdOK_Click}};
  // f is copied into the capture because a structured binding cannot be captured by a lambda
  // before C++20.
  for (auto [b, f] : buttons) connect(b, &QPushButton::clicked, this, [this, f = f] { (this->*f)(); });
  Form_Load();
}

frmCatMaint::~frmCatMaint() = default;

void frmCatMaint::Form_Load() {
  CenterForm(*this);
  rules_.Load();
  // Load comes first because it sets ShownFolder. SetFolder does not call back, so Refresh runs
  // explicitly.
  folders_->SetFolder(rules_.ShownFolder);
  Refresh();
}

void frmCatMaint::EnableCatalogButtons() {
  // Each button's state comes from the rules, looked up by its .ui object name.
  for (QPushButton* b : {ui_->cmdNew, ui_->cmdChangeFormat, ui_->cmdRename, ui_->cmdDelete, ui_->cmdBackup,
                         ui_->cmdReserveSpace, ui_->cmdImportDBase, ui_->cmdSelect, ui_->cmdOK})
    b->setEnabled(rules_.Enabled(b->objectName().toStdString()));
}

void frmCatMaint::Refresh() {
  model_->Reset();
  // A negative Highlighted leaves the list with no current row.
  if (rules_.Highlighted >= 0) ui_->lstDB->setCurrentIndex(model_->index(rules_.Highlighted, 0));
  ui_->lblCurCatalog->setText(plat::FromAnsi(rules_.CurCatalog));
  QStringList names;
  // The file list shows each catalog of the shown folder as its name plus ".DAT".
  for (const FolderCatalog& c : CatalogsInFolder(rules_.ShownFolder)) names << plat::Q(c.Name + ".DAT");
  files_->setStringList(names);
  EnableCatalogButtons();
}

template <class F>
void frmCatMaint::Run(F f) {
  // Its controls only: a box or dialog a command opens over it stays usable.
  plat::SetControlsEnabled(*this, false);
  // The guard re-enables the controls when Run returns, after Refresh. It also does so if f
  // throws, though Refresh is then skipped.
  struct Again {
    QWidget* w;
    ~Again() { plat::SetControlsEnabled(*w, true); }
  } again{this};
  f();
  Refresh();
}

void frmCatMaint::lstDB_Click(int row) { rules_.Highlight(row); }

void frmCatMaint::lstDB_DblClick(int row) {
  rules_.Highlight(row);
  // A double click selects only when the rules allow cmdSelect for the row just highlighted.
  if (rules_.Enabled("cmdSelect")) cmdSelect_Click();
}

void frmCatMaint::cmdNew_Click() {
  Run([this] { rules_.cmdNew_Click(); });
}
void frmCatMaint::cmdChangeFormat_Click() {
  Run([this] { rules_.cmdChangeFormat_Click(); });
}
void frmCatMaint::cmdRename_Click() {
  Run([this] { rules_.cmdRename_Click(); });
}
void frmCatMaint::cmdDelete_Click() {
  Run([this] { rules_.cmdDelete_Click(); });
}
void frmCatMaint::cmdBackup_Click() {
  Run([this] { rules_.cmdBackup_Click(); });
}
void frmCatMaint::cmdImportDBase_Click() {
  Run([this] { rules_.cmdImportDBase_Click(); });
}
void frmCatMaint::cmdReserveSpace_Click() {
  Run([this] { rules_.cmdReserveSpace_Click(); });
}
void frmCatMaint::cmdSelect_Click() {
  Run([this] { rules_.cmdSelect_Click(); });
}

void frmCatMaint::cmdOK_Click() {
  rules_.cmdOK_Click();
  done(QDialog::Accepted);
}

// Escape and the close box take the OK path, so the dialog always ends accepted.
void frmCatMaint::reject() { cmdOK_Click(); }

}  // namespace qiv
