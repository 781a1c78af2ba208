/*
 * Runs three modal dialogs over rule objects (OpenRules, OpenCatRules, SrcDestRules). Each form
 * keeps pointers to the widgets its generated Ui builds and forwards their signals to click
 * handlers. The handlers copy what the user entered into the rules and let the rules fill the
 * lists and decide whether OK may close. frmOpen and frmOpenCat keep the rules' Folder in step
 * with FolderLists and refill the list from the rules after every change of folder, pattern or
 * name. A dialog ends Accepted only when its rules' Ok returns true; Cancel, Escape and the close
 * box all end it Rejected.
 */
#include "Choosers.h"

#include "FolderLists.h"
#include "FormUtils.h"
#include "ui_frmOpen.h"
#include "ui_frmOpenCat.h"
#include "ui_frmSrcDest.h"

#include "platform/QtUi.h"

#include <QKeyEvent>
#include <QStringListModel>

namespace qiv {

// ---- frmOpen

frmOpen::frmOpen(CatalogState& st, QWidget* parent) : QDialog(parent), st_(st) {
  // The Ui object is local: only its widget pointers are kept, and the widgets themselves belong
  // to the dialog.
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
  // A change of drive or folder in the lists goes into the rules, and the file list is refilled
  // for it.
  folders_->onFolderChange = [this](const std::string& folder) {
    rules_.Folder = folder;
    Show();
  };
  // The pattern is put in the box before textChanged is connected, so this first setText does not
  // run txtSearchSpec_Change.
  txtSearchSpec->setText(plat::Q(rules_.Pattern));
  txtSearchSpec->installEventFilter(this);
  connect(txtSearchSpec, &QLineEdit::textChanged, this, [this] { txtSearchSpec_Change(); });
  connect(filList->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& i) { filList_Click(i.row()); });
  connect(filList, &QListView::doubleClicked, this, [this](const QModelIndex& i) { filList_DblClick(i.row()); });
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  CenterForm(*this);
  // This runs last, once the model and FolderLists exist, so the first fill of the list can use
  // both.
  SetFolder(st.CatalogDir);
}

void frmOpen::SetFolder(const std::string& folder) {
  folders_->SetFolder(folder);
  // The rules take the folder that FolderLists holds after SetFolder, not the argument as given.
  rules_.Folder = folders_->Folder();
  Show();
}

void frmOpen::Show() {
  // List refreshes rules_.Files, which then replaces the model's contents.
  rules_.List();
  QStringList names;
  for (const std::string& f : rules_.Files) names << plat::Q(f);
  model_->setStringList(names);
  // An empty folder is shown as "/".
  txtPath->setText(plat::Q(rules_.Folder.empty() ? "/" : rules_.Folder));
}

void frmOpen::txtSearchSpec_Change() {
  rules_.Pattern = txtSearchSpec->text().toStdString();
  Show();
}

bool frmOpen::eventFilter(QObject* obj, QEvent* e) {
  // The select-all is queued, so it runs after the focus-in has been handled rather than during
  // it.
  if (obj == txtSearchSpec && e->type() == QEvent::FocusIn) QMetaObject::invokeMethod(txtSearchSpec, "selectAll", Qt::QueuedConnection);
  // The event is never consumed here; the base class still handles it.
  return QDialog::eventFilter(obj, e);
}

void frmOpen::filList_Click(int row) { rules_.Selected = row; }

void frmOpen::filList_DblClick(int row) {
  rules_.Selected = row;
  // A double-click selects the row and then tries OK, so the dialog stays open if the rules
  // refuse.
  cmdOK_Click();
}

void frmOpen::cmdOK_Click() {
  // If Ok returns false the dialog stays open.
  if (rules_.Ok(st_)) done(QDialog::Accepted);
}

void frmOpen::cmdCancel_Click() {
  done(QDialog::Rejected);
}

// ---- frmOpenCat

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
  // A catalog name is at most 8 characters.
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
  // rules_.Name follows the box as it is typed, and cmdOK_Click reads the box once more.
  connect(txtFilename, &QLineEdit::textChanged, this, [this](const QString& t) { rules_.Name = t.toStdString(); });
  connect(lstDBFiles->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& i) { lstDBFiles_Click(i.row()); });
  connect(lstDBFiles, &QListView::doubleClicked, this, [this](const QModelIndex& i) { lstDBFiles_DblClick(i.row()); });
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  CenterForm(*this);
  // This follows the same order as frmOpen::SetFolder: set the folder lists, read their folder
  // back, then list.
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
    // Keys with no text, and Return, Enter, Tab, Escape and Delete, pass to the box unfiltered.
    if (k->text().isEmpty() || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Tab ||
        k->key() == Qt::Key_Escape || k->key() == Qt::Key_Delete)
      return false;
    // Backspace is passed as 8, so NameKeyAccepted decides it too; any other key is judged by the
    // first character of its text.
    const char32_t ch = k->key() == Qt::Key_Backspace ? 8 : char32_t(k->text().at(0).unicode());
    if (OpenCatRules::NameKeyAccepted(ch)) return false;
    plat::Ui().Beep();
    // Returning true keeps the refused key from reaching the line edit.
    return true;
  }
  return QDialog::eventFilter(obj, e);
}

void frmOpenCat::lstDBFiles_Click(int row) {
  rules_.Click(row);
  // setText raises textChanged, which sets rules_.Name again to the same text.
  txtFilename->setText(plat::Q(rules_.Name));
}

void frmOpenCat::lstDBFiles_DblClick(int row) {
  lstDBFiles_Click(row);
  cmdOK_Click();
}

void frmOpenCat::cmdOK_Click() {
  // The name is taken from the box at OK, whatever the list last set.
  rules_.Name = txtFilename->text().toStdString();
  if (rules_.Ok(st_)) done(QDialog::Accepted);
}

void frmOpenCat::cmdCancel_Click() {
  done(QDialog::Rejected);
}

// ---- frmSrcDest

frmSrcDest::frmSrcDest(CatalogState& st, QWidget* parent) : QDialog(parent), st_(st) {
  Ui::frmSrcDest ui;
  ui.setupUi(this);
  cboCopyFrom = ui.cboCopyFrom;
  cboCopyTo = ui.cboCopyTo;
  filDB = ui.filDB;
  cmdOK = ui.cmdOK;
  cmdCancel = ui.cmdCancel;
  // Load must come first, since the combo items and their start positions come from
  // rules_.Catalogs, From and To.
  rules_.Load(st);
  auto* files = new QStringListModel(this);
  QStringList names;
  for (const std::string& c : rules_.Catalogs) {
    cboCopyFrom->addItem(plat::Q(c));
    cboCopyTo->addItem(plat::Q(c));
    // The file list shows each catalog with ".DAT" appended; the combos show the bare names.
    names << plat::Q(c + ".DAT");
  }
  files->setStringList(names);
  filDB->setModel(files);
  // From and To are indexes into Catalogs, which fills both combos in the same order.
  cboCopyFrom->setCurrentIndex(rules_.From);
  cboCopyTo->setCurrentIndex(rules_.To);
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  CenterForm(*this);
}

void frmSrcDest::cmdOK_Click() {
  rules_.From = cboCopyFrom->currentIndex();
  rules_.To = cboCopyTo->currentIndex();
  // A refused pair beeps and leaves the dialog open for another choice.
  if (!rules_.Ok(st_)) {
    plat::Ui().Beep();
    return;
  }
  done(QDialog::Accepted);
}

void frmSrcDest::cmdCancel_Click() {
  done(QDialog::Rejected);
}

}  // namespace qiv
