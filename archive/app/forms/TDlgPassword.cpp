#include "TDlgPassword.h"

#include "app/AddRules.h"
#include "app/MainRules.h"
#include "platform/QtFormPlacement.h"
#include "platform/QtUi.h"
#include "ui_TDlgPassword.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace arvok {

TDlgPassword::TDlgPassword(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TDlgPassword>()) {
  ui_->setupUi(this);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setMinimumWidth(320);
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

TDlgEntryPassword::TDlgEntryPassword(const std::string& entry, bool again, QWidget* parent) : QDialog(parent) {
  setObjectName("TDlgEntryPassword");
  setWindowTitle("Password");
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  auto* v = new QVBoxLayout(this);
  lblPrompt = new QLabel(this);
  lblPrompt->setObjectName("lblPrompt");
  lblPrompt->setText(plat::Q((again ? "The password is wrong for " : "This entry is encrypted: ") + entry +
                             "\n\nPassword:"));
  lblPrompt->setWordWrap(false);
  v->addWidget(lblPrompt);
  EdtPassword = new QLineEdit(this);
  EdtPassword->setObjectName("EdtPassword");
  EdtPassword->setAccessibleName("Password");
  EdtPassword->setEchoMode(QLineEdit::Password);
  EdtPassword->setMaxLength(kPasswordMaxLength);
  lblPrompt->setBuddy(EdtPassword);
  v->addWidget(EdtPassword);
  auto* h = new QHBoxLayout;
  h->addStretch(1);
  OKBtn = new QPushButton("OK", this);
  OKBtn->setObjectName("OKBtn");
  OKBtn->setDefault(true);
  SkipBtn = new QPushButton("&Skip", this);
  SkipBtn->setObjectName("SkipBtn");
  SkipBtn->setAutoDefault(false);
  CancelBtn = new QPushButton("Cancel", this);
  CancelBtn->setObjectName("CancelBtn");
  CancelBtn->setAutoDefault(false);
  for (QPushButton* b : {OKBtn, SkipBtn, CancelBtn}) h->addWidget(b);
  v->addLayout(h);
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(SkipBtn, &QPushButton::clicked, this, [this] { done(Skip); });
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  setMinimumWidth(360);
  adjustSize();
  plat::CenterOnScreen(*this);
  EdtPassword->setFocus();
}

std::string TDlgEntryPassword::Password() const { return plat::S(EdtPassword->text()); }

void TDlgEntryPassword::ClearPassword() { EdtPassword->clear(); }

int AskEntryPassword(const std::string& entry, bool again, std::string& password, QWidget* parent) {
  TDlgEntryPassword dlg(entry, again, parent);
  const int r = plat::ShowModal(dlg);
  if (r == TDlgEntryPassword::Use) password = dlg.Password();
  dlg.ClearPassword();
  return r == TDlgEntryPassword::Use ? 0 : r == TDlgEntryPassword::Skip ? 1 : -1;
}

}  // namespace arvok
