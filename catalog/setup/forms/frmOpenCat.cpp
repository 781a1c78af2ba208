#include "frmOpenCat.h"

#include "FolderLists.h"
#include "FormUtils.h"
#include "ui_frmOpenCat.h"

#include "platform/QtUi.h"

#include <QKeyEvent>
#include <QStringListModel>

namespace qiv {

frmOpenCat::frmOpenCat(CatalogState& st, QWidget* parent) : QDialog(parent), st_(st) {
  Ui::frmOpenCat ui;
  ui.setupUi(this);
  txtFilename = ui.txtFilename;
  lstDBFiles = ui.lstDBFiles;
  txtPath = ui.txtPath;
  cbListType = ui.cbListType;
  dirList = ui.dirList;
  drvList = ui.drvList;
  cmdOK = ui.cmdOK;
  cmdCancel = ui.cmdCancel;
  txtFilename->setMaxLength(8);
  txtFilename->installEventFilter(this);
  model_ = new QStringListModel(this);
  lstDBFiles->setModel(model_);
  lstDBFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
  cbListType->addItem("QIV Catalogs");
  cbListType->setCurrentIndex(0);
  folders_ = new FolderLists(*drvList, *dirList, this);
  folders_->onFolderChange = [this](const std::string& folder) {
    rules_.Folder = folder;
    ListCatalogs();
  };
  connect(txtFilename, &QLineEdit::textChanged, this, [this](const QString& t) { rules_.Name = t.toStdString(); });
  connect(lstDBFiles->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& i) { lstDBFiles_Click(i.row()); });
  connect(lstDBFiles, &QListView::doubleClicked, this, [this](const QModelIndex& i) { lstDBFiles_DblClick(i.row()); });
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  CenterForm(*this);
  folders_->SetFolder(st.CatalogDir);
  rules_.Folder = folders_->Folder();
  ListCatalogs();
}

void frmOpenCat::ListCatalogs() {
  rules_.List();
  QStringList names;
  for (const std::string& c : rules_.Catalogs) names << plat::Q(c);
  model_->setStringList(names);
  txtPath->setText(plat::Q(rules_.Folder.empty() ? "/" : rules_.Folder));
}

bool frmOpenCat::eventFilter(QObject* obj, QEvent* e) {
  if (obj == txtFilename && e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->text().isEmpty() || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Tab ||
        k->key() == Qt::Key_Escape || k->key() == Qt::Key_Delete)
      return false;
    const char32_t ch = k->key() == Qt::Key_Backspace ? 8 : char32_t(k->text().at(0).unicode());
    if (OpenCatRules::NameKeyAccepted(ch)) return false;
    plat::Ui().Beep();
    return true;
  }
  return QDialog::eventFilter(obj, e);
}

void frmOpenCat::lstDBFiles_Click(int row) {
  rules_.Click(row);
  txtFilename->setText(plat::Q(rules_.Name));
}

void frmOpenCat::lstDBFiles_DblClick(int row) {
  lstDBFiles_Click(row);
  cmdOK_Click();
}

void frmOpenCat::cmdOK_Click() {
  rules_.Name = txtFilename->text().toStdString();
  if (rules_.Ok(st_)) done(QDialog::Accepted);
}

void frmOpenCat::cmdCancel_Click() {
  done(QDialog::Rejected);
}

}  // namespace qiv
