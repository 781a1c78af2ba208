/*
 * Asks for a password twice and accepts only when the two fields are exactly equal. A mismatch
 * shows an error, empties both fields and focuses the first, so the dialog stays open until they
 * agree or Cancel is pressed. Callers read Password after acceptance.
 */
#include "TDlgPassword.h"

#include "app/AddRules.h"
#include "app/MainRules.h"
#include "platform/QtFormPlacement.h"
#include "platform/QtUi.h"
#include "ui_TDlgPassword.h"

#include <QLineEdit>
#include <QPushButton>

namespace arvok {

TDlgPassword::TDlgPassword(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TDlgPassword>()) {
  ui_->setupUi(this);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setMinimumWidth(320);
  // Both fields get the same length cap, so an overlong paste is cut the same way in each and
  // still compares equal.
  ui_->EdtPassword->setMaxLength(kPasswordMaxLength);
  ui_->EdtConfirm->setMaxLength(kPasswordMaxLength);
  connect(ui_->OKBtn, &QPushButton::clicked, this, &TDlgPassword::OKBtnClick);
  connect(ui_->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  adjustSize();
  plat::CenterOnScreen(*this);
  ui_->EdtPassword->setFocus();
}

TDlgPassword::~TDlgPassword() = default;

std::string TDlgPassword::Password() const { return plat::S(ui_->EdtPassword->text()); }

void TDlgPassword::OKBtnClick() {
  if (ui_->EdtPassword->text() == ui_->EdtConfirm->text()) {
    accept();
    return;
  }
  plat::Ui().MessageBox(kPasswordMismatch, kInitialCaption, plat::MsgButtons::OK, plat::MsgIcon::Critical);
  ui_->EdtPassword->clear();
  ui_->EdtConfirm->clear();
  ui_->EdtPassword->setFocus();
}

}  // namespace arvok
