/*
 * Asks whether to delete the entire archive or only the selected files. Without a selection the
 * Selected option is disabled and Entire is checked, and EntireArchive reports the choice after
 * the dialog closes.
 */
#include "TDlgDelete.h"

#include "Widgets.h"
#include "ui_TDlgDelete.h"

namespace arvok {

TDlgDelete::TDlgDelete(bool haveSelection, QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TDlgDelete>()) {
  ui_->setupUi(this);
  setObjectName("TDlgDelete");
  ui_->rbSelected->setEnabled(haveSelection);
  (haveSelection ? ui_->rbSelected : ui_->rbEntire)->setChecked(true);
  connect(ui_->OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(ui_->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  FixedDialog(*this);
}

TDlgDelete::~TDlgDelete() = default;

bool TDlgDelete::EntireArchive() const { return ui_->rbEntire->isChecked(); }

}  // namespace arvok
