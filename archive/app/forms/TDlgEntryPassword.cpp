/*
 * Asks for an encrypted entry's password, with a prompt that names the entry and says whether the
 * last password was wrong. Skip closes the dialog with its own result code, and AskEntryPassword
 * maps OK, Skip and Cancel to 0, 1 and -1.
 */
#include "TDlgEntryPassword.h"

#include "app/AddRules.h"
#include "platform/QtFormPlacement.h"
#include "platform/QtUi.h"
#include "ui_TDlgEntryPassword.h"

#include <QPushButton>

namespace arvok {

TDlgEntryPassword::TDlgEntryPassword(const std::string& entry, bool again, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TDlgEntryPassword>()) {
  ui_->setupUi(this);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  ui_->lblPrompt->setText(
      plat::Q((again ? "The password is wrong for " : "This entry is encrypted: ") + entry + "\n\nPassword:"));
  ui_->EdtPassword->setMaxLength(kPasswordMaxLength);
  connect(ui_->OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(ui_->SkipBtn, &QPushButton::clicked, this, [this] { done(Skip); });
  connect(ui_->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  adjustSize();
  plat::CenterOnScreen(*this);
  ui_->EdtPassword->setFocus();
}

TDlgEntryPassword::~TDlgEntryPassword() = default;

std::string TDlgEntryPassword::Password() const { return plat::S(ui_->EdtPassword->text()); }

void TDlgEntryPassword::ClearPassword() { ui_->EdtPassword->clear(); }

int AskEntryPassword(const std::string& entry, bool again, std::string& password, QWidget* parent) {
  TDlgEntryPassword dlg(entry, again, parent);
  const int r = plat::ShowModal(dlg);
  // The password is written out only on OK, so Skip and Cancel leave the caller's string as it
  // was; the box is emptied in every case before the dialog is destroyed.
  if (r == TDlgEntryPassword::Use) password = dlg.Password();
  dlg.ClearPassword();
  return r == TDlgEntryPassword::Use ? 0 : r == TDlgEntryPassword::Skip ? 1 : -1;
}

}  // namespace arvok
