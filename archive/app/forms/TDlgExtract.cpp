#include "TDlgExtract.h"

#include "app/Paths.h"
#include "app/Settings.h"
#include "platform/QtFormPlacement.h"
#include "platform/QtUi.h"

#include <QLineEdit>
#include <stdexcept>

namespace arvok {

TDlgExtract::TDlgExtract(QWidget* parent) : QDialog(parent) {
  setupUi(this);
  setObjectName("TDlgExtract");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  ExtractDir->RegKey = kHistoryKey;
  ExtractDir->RegSubKey = "Extract";
  ExtractDir->LoadHistory();
  // The history gets the text when the dialog is confirmed, at the top.
  ExtractDir->setInsertPolicy(QComboBox::NoInsert);
  // Inline completion would turn a proposal that starts like an item into
  // that item when Enter is pressed.
  ExtractDir->setCompleter(nullptr);
  // The box has no text of its own to be found by.
  if (ExtractDir->lineEdit()) ExtractDir->lineEdit()->setAccessibleName("Extract To");
  ExtractDir->setMinimumWidth(240);
  connect(BtnBrowse, &QPushButton::clicked, this, &TDlgExtract::BtnBrowseClick);
  connect(BtnOkay, &QPushButton::clicked, this, &TDlgExtract::BtnOkayClick);
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // Enter in the folder box extracts as the button does.
  connect(ExtractDir->lineEdit(), &QLineEdit::returnPressed, this, &TDlgExtract::BtnOkayClick);
  adjustSize();
  plat::CenterOnScreen(*this);
  ExtractDir->setFocus();
}

void TDlgExtract::Fill(const std::string& folder, bool selectionAvailable) {
  // No current item: showing the box would put the first item's text back.
  ExtractDir->setCurrentIndex(-1);
  ExtractDir->setEditText(plat::Q(folder));
  rdExtractSelected->setEnabled(selectionAvailable);
  (selectionAvailable ? rdExtractSelected : rdExtractAll)->setChecked(true);
}

ExtractChoice TDlgExtract::Choice() const {
  ExtractChoice c;
  c.folder = plat::S(ExtractDir->currentText());
  c.allFiles = rdExtractAll->isChecked();
  c.overwrite = ckOverwrite->isChecked();
  c.dirNames = ckUseDirNames->isChecked();
  return c;
}

std::vector<std::string> TDlgExtract::HistoryItems() const {
  std::vector<std::string> items;
  for (int i = 0; i < ExtractDir->count(); ++i) items.push_back(plat::S(ExtractDir->itemText(i)));
  return items;
}

void TDlgExtract::BtnBrowseClick() {
  plat::FolderDialogRequest req;
  req.title = "Extract To:";
  req.start = plat::S(ExtractDir->currentText());
  req.statusText = false;
  req.owner = this;
  const plat::FolderDialogResult r = plat::Ui().BrowseForFolder(req);
  if (r.ok && !r.path.empty()) ExtractDir->setEditText(plat::Q(r.path));
}

void TDlgExtract::BtnOkayClick() {
  ExtractDir->RememberCurrentText();
  accept();
}

ExtractRun RunExtractDialog(zip::TZipArchiver& z, const std::string& folder, bool selectionAvailable,
                            const std::function<void()>& fillSelectedSpecs,
                            const std::function<void(const std::function<void()>&)>& call, QWidget* parent,
                            const std::string& errorTitle) {
  ExtractRun run;
  TDlgExtract dlg(parent);
  dlg.Fill(folder, selectionAvailable);
  const bool ok = plat::ShowModal(dlg) == QDialog::Accepted;
  const ExtractChoice c = dlg.Choice();
  run.folderText = c.folder;
  if (ok) {
    try {
      ForceFolder(c.folder);
      run.ok = true;
    } catch (const std::exception& e) {
      plat::Ui().MessageBox(e.what(), errorTitle, plat::MsgButtons::OK, plat::MsgIcon::Critical);
    }
  }
  if (run.ok) {
    z.ExtrBaseDir = c.folder;
    if (c.allFiles || !fillSelectedSpecs) z.FSpecArgs = {"*.*"};
    else fillSelectedSpecs();
    z.ExtrOptions = ExtractOptionsOf(c);
    EngineMessageLog log(z);
    if (call) call([&z] { z.ExtractFiles(); });
    else z.ExtractFiles();
    // The engine's refusals would otherwise pass unseen.
    if (!log.Errors().empty())
      plat::Ui().MessageBox("Some files could not be extracted:\n" + log.Text(), errorTitle, plat::MsgButtons::OK,
                            plat::MsgIcon::Exclamation);
  }
  z.Password.clear();
  return run;
}

}  // namespace arvok
