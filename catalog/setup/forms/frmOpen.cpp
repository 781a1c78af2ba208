#include "frmOpen.h"

#include "FolderLists.h"
#include "FormUtils.h"
#include "ui_frmOpen.h"

#include "platform/QtUi.h"

#include <QKeyEvent>
#include <QStringListModel>

namespace qiv {

frmOpen::frmOpen(CatalogState& st, QWidget* parent) : QDialog(parent), st_(st) {
  Ui::frmOpen ui;
  ui.setupUi(this);
  txtSearchSpec = ui.txtSearchSpec;
  cbListType = ui.cbListType;
  filList = ui.filList;
  txtPath = ui.txtPath;
  dirList = ui.dirList;
  drvList = ui.drvList;
  cmdOK = ui.cmdOK;
  cmdCancel = ui.cmdCancel;
  model_ = new QStringListModel(this);
  filList->setModel(model_);
  filList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  folders_ = new FolderLists(*drvList, *dirList, this);
  folders_->onFolderChange = [this](const std::string& folder) {
    rules_.Folder = folder;
    Show();
  };
  txtSearchSpec->setText(plat::Q(rules_.Pattern));
  txtSearchSpec->installEventFilter(this);
  connect(txtSearchSpec, &QLineEdit::textChanged, this, [this] { txtSearchSpec_Change(); });
  connect(filList->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& i) { filList_Click(i.row()); });
  connect(filList, &QListView::doubleClicked, this, [this](const QModelIndex& i) { filList_DblClick(i.row()); });
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  CenterForm(*this);
  SetFolder(st.CatalogDir);
}

void frmOpen::SetFolder(const std::string& folder) {
  folders_->SetFolder(folder);
  rules_.Folder = folders_->Folder();
  Show();
}

void frmOpen::Show() {
  rules_.List();
  QStringList names;
  for (const std::string& f : rules_.Files) names << plat::Q(f);
  model_->setStringList(names);
  txtPath->setText(plat::Q(rules_.Folder.empty() ? "/" : rules_.Folder));
}

void frmOpen::txtSearchSpec_Change() {
  rules_.Pattern = txtSearchSpec->text().toStdString();
  Show();
}

bool frmOpen::eventFilter(QObject* obj, QEvent* e) {
  if (obj == txtSearchSpec && e->type() == QEvent::FocusIn) QMetaObject::invokeMethod(txtSearchSpec, "selectAll", Qt::QueuedConnection);
  return QDialog::eventFilter(obj, e);
}

void frmOpen::filList_Click(int row) { rules_.Selected = row; }

void frmOpen::filList_DblClick(int row) {
  rules_.Selected = row;
  cmdOK_Click();
}

void frmOpen::cmdOK_Click() {
  if (rules_.Ok(st_)) done(QDialog::Accepted);
}

void frmOpen::cmdCancel_Click() {
  done(QDialog::Rejected);
}

}  // namespace qiv
