/*
 * Asks for a new archive name, prefilled with the current one and fully selected, and closes with
 * OK only when the optional Validate callback accepts the text.
 */
#include "TDlgRename.h"

#include "Widgets.h"
#include "platform/QtUi.h"
#include "ui_TDlgRename.h"

namespace arvok {

TDlgRename::TDlgRename(const std::string& currentName, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TDlgRename>()) {
  ui_->setupUi(this);
  setObjectName("TDlgRename");
  ui_->lblCurrentName->setText(plat::Q(currentName));
  ui_->edtNewName->setText(plat::Q(currentName));
  ui_->edtNewName->selectAll();
  connect(ui_->OKBtn, &QPushButton::clicked, this, &TDlgRename::OKBtnClick);
  connect(ui_->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  FixedDialog(*this);
  ui_->edtNewName->setFocus();
}

TDlgRename::~TDlgRename() = default;

std::string TDlgRename::NewName() const { return plat::S(ui_->edtNewName->text()); }

void TDlgRename::OKBtnClick() {
  // Without a Validate callback, any text is accepted, even an empty one.
  if (Validate && !Validate(NewName())) {
    ui_->edtNewName->setFocus();
    return;
  }
  accept();
}

}  // namespace arvok
