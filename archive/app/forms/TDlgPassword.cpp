#include "TDlgPassword.h"

#include "app/AddRules.h"
#include "app/MainRules.h"
#include "platform/QtFormPlacement.h"
#include "platform/QtUi.h"

namespace arvok {

TDlgPassword::TDlgPassword(QWidget* parent) : QDialog(parent) {
  setupUi(this);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setMinimumWidth(320);
  EdtPassword->setMaxLength(kPasswordMaxLength);
  EdtConfirm->setMaxLength(kPasswordMaxLength);
  connect(OKBtn, &QPushButton::clicked, this, &TDlgPassword::OKBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  adjustSize();
  plat::CenterOnScreen(*this);
  EdtPassword->setFocus();
}

void TDlgPassword::OKBtnClick() {
  if (EdtPassword->text() == EdtConfirm->text()) {
    accept();
    return;
  }
  plat::Ui().MessageBox(kPasswordMismatch, kInitialCaption, plat::MsgButtons::OK, plat::MsgIcon::Critical);
  EdtPassword->clear();
  EdtConfirm->clear();
  EdtPassword->setFocus();
}

}  // namespace arvok
