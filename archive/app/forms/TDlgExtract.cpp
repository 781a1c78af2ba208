#include "TDlgExtract.h"

#include "app/Paths.h"
#include "app/Settings.h"
#include "platform/QtFormPlacement.h"
#include "platform/QtUi.h"
#include "ui_TDlgExtract.h"

#include <QLineEdit>
#include <stdexcept>

namespace arvok {

TDlgExtract::TDlgExtract(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TDlgExtract>()) {
  ui_->setupUi(this);
  setObjectName("TDlgExtract");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  ui_->ExtractDir->RegKey = kHistoryKey;
  ui_->ExtractDir->RegSubKey = "Extract";
  ui_->ExtractDir->LoadHistory();
  // The history gets the text when the dialog is confirmed, at the top.
  ui_->ExtractDir->setInsertPolicy(QComboBox::NoInsert);
  // Inline completion would turn a proposal that starts like an item into
  // that item when Enter is pressed.
  ui_->ExtractDir->setCompleter(nullptr);
  // The box has no text of its own to be found by.
  if (ui_->ExtractDir->lineEdit()) ui_->ExtractDir->lineEdit()->setAccessibleName("Extract To");
  ui_->ExtractDir->setMinimumWidth(240);
  connect(ui_->BtnBrowse, &QPushButton::clicked, this, &TDlgExtract::BtnBrowseClick);
  connect(ui_->BtnOkay, &QPushButton::clicked, this, &TDlgExtract::BtnOkayClick);
  connect(ui_->BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // Enter in the folder box extracts as the button does.
  connect(ui_->ExtractDir->lineEdit(), &QLineEdit::returnPressed, this, &TDlgExtract::BtnOkayClick);
  adjustSize();
  plat::CenterOnScreen(*this);
  ui_->ExtractDir->setFocus();
}

TDlgExtract::~TDlgExtract() = default;

void TDlgExtract::Fill(const std::string& folder, bool selectionAvailable) {
  // No current item: showing the box would put the first item's text back.
  ui_->ExtractDir->setCurrentIndex(-1);
  ui_->ExtractDir->setEditText(plat::Q(folder));
  ui_->rdExtractSelected->setEnabled(selectionAvailable);
  (selectionAvailable ? ui_->rdExtractSelected : ui_->rdExtractAll)->setChecked(true);
}

ExtractChoice TDlgExtract::Choice() const {
  ExtractChoice c;
  c.folder = plat::S(ui_->ExtractDir->currentText());
  c.allFiles = ui_->rdExtractAll->isChecked();
  c.overwrite = ui_->ckOverwrite->isChecked();
  c.dirNames = ui_->ckUseDirNames->isChecked();
  return c;
}

void TDlgExtract::BtnBrowseClick() {
  plat::FolderDialogRequest req;
  req.title = "Extract To:";
  req.start = plat::S(ui_->ExtractDir->currentText());
  req.statusText = false;
  req.owner = this;
  const plat::FolderDialogResult r = plat::Ui().BrowseForFolder(req);
  if (r.ok && !r.path.empty()) ui_->ExtractDir->setEditText(plat::Q(r.path));
}

void TDlgExtract::BtnOkayClick() {
  ui_->ExtractDir->RememberCurrentText();
  accept();
}

ExtractRun RunExtractDialog(const std::string& folder, bool selectionAvailable, QWidget* parent,
                            const std::string& errorTitle) {
  ExtractRun run;
  TDlgExtract dlg(parent);
  dlg.Fill(folder, selectionAvailable);
  const bool ok = plat::ShowModal(dlg) == QDialog::Accepted;
  run.choice = dlg.Choice();
  run.folderText = run.choice.folder;
  if (!ok) return run;
  try {
    ForceFolder(run.choice.folder);
    run.ok = true;
  } catch (const std::exception& e) {
    plat::Ui().MessageBox(e.what(), errorTitle, plat::MsgButtons::OK, plat::MsgIcon::Critical);
  }
  return run;
}

}  // namespace arvok
