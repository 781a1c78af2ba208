/*
 * Runs a file chooser over drive, folder and file lists: the folder and search pattern go into
 * OpenRules, whose List fills Files for ShowList to show with the path. A file click sets the
 * rules' selection; OK asks the rules for a path and closes accepted only when one comes back.
 */
#include "frmOpen.h"

#include "FolderLists.h"
#include "FormUtils.h"
#include "ui_frmOpen.h"

#include "platform/QtUi.h"

#include <QKeyEvent>

namespace qiv {

frmOpen::frmOpen(const ProgramPaths& paths, QWidget* parent)
    : ChooserDialog(parent), ui_(std::make_unique<Ui::frmOpen>()) {
  ui_->setupUi(this);
  // When the user moves to another folder in the lists, the file list is rebuilt for it.
  BindLists(*ui_->filList, *ui_->drvList, *ui_->dirList, [this](const std::string& folder) {
    rules_.Folder = folder;
    Show();
  });
  ui_->txtSearchSpec->setText(plat::Q(rules_.Pattern));
  ui_->txtSearchSpec->installEventFilter(this);
  connect(ui_->txtSearchSpec, &QLineEdit::textChanged, this, [this] { txtSearchSpec_Change(); });
  connect(ui_->filList->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& i) { filList_Click(i.row()); });
  connect(ui_->filList, &QListView::doubleClicked, this, [this](const QModelIndex& i) { filList_DblClick(i.row()); });
  connect(ui_->cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(ui_->cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  CenterForm(*this);
  // Comes last, after the lists and signals are set up; the rules take the folder as the lists
  // report it.
  SetFolder(paths.CatalogDir);
}

frmOpen::~frmOpen() = default;

void frmOpen::TablesOnly() {
  ui_->cbListType->addItem("DBase III File (*.dbf)");
  ui_->cbListType->setCurrentIndex(0);
  ui_->cbListType->setEnabled(false);
  // Setting the text runs txtSearchSpec_Change through the textChanged connection, so the list is
  // redone for *.dbf.
  ui_->txtSearchSpec->setText("*.dbf");
  ui_->txtSearchSpec->setEnabled(false);
}

void frmOpen::SetFolder(const std::string& folder) {
  folders_->SetFolder(folder);
  rules_.Folder = folders_->Folder();
  Show();
}

void frmOpen::Show() {
  rules_.List();
  ShowList(rules_.Files, *ui_->txtPath, rules_.Folder);
}

void frmOpen::txtSearchSpec_Change() {
  rules_.Pattern = ui_->txtSearchSpec->text().toStdString();
  Show();
}

bool frmOpen::eventFilter(QObject* obj, QEvent* e) {
  if (obj == ui_->txtSearchSpec && e->type() == QEvent::FocusIn)
    QMetaObject::invokeMethod(ui_->txtSearchSpec, "selectAll", Qt::QueuedConnection);
  return QDialog::eventFilter(obj, e);
}

void frmOpen::filList_Click(int row) { rules_.Selected = row; }

void frmOpen::filList_DblClick(int row) {
  rules_.Selected = row;
  cmdOK_Click();
}

void frmOpen::cmdOK_Click() {
  // With no path from the rules, the dialog stays open.
  if (const auto path = rules_.Ok()) {
    chosen_ = *path;
    done(QDialog::Accepted);
  }
}

// Returns nullopt when the dialog closes without OK.
std::optional<std::string> frmOpen::Choose() {
  plat::ShowModal(*this);
  return Chosen();
}

std::optional<std::string> frmOpen::Chosen() const {
  // A path kept from an earlier OK is returned only while the dialog's result is Accepted.
  if (!WasAccepted()) return std::nullopt;
  return chosen_;
}

}  // namespace qiv
