#include "TDlgCheckout.h"

#include "app/Settings.h"
#include "platform/QtFormPlacement.h"
#include "platform/QtUi.h"
#include "platform/UiServices.h"
#include "ui_TDlgCheckout.h"
#include <QShowEvent>

namespace arvok {

TDlgCheckout::TDlgCheckout(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TDlgCheckout>()) {
  ui->setupUi(this);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  ui->SidePanel->SetSubject("Checkout");
  connect(ui->BtnBrowse, &QPushButton::clicked, this, &TDlgCheckout::BtnBrowseClick);
  connect(ui->btnNext, &QPushButton::clicked, this, &TDlgCheckout::btnNextClick);
  connect(ui->btnBack, &QPushButton::clicked, this, &TDlgCheckout::btnBackClick);
  connect(ui->OKBtn, &QPushButton::clicked, this, &TDlgCheckout::OKBtnClick);
  connect(ui->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  FormCreate();
  setFixedSize(sizeHint().expandedTo(QSize(520, 300)));
}

TDlgCheckout::~TDlgCheckout() = default;

void TDlgCheckout::FormCreate() {
  ui->ExtractDir->RegKey = kHistoryKey;
  ui->ExtractDir->RegSubKey = "Checkout";
  ui->ExtractDir->LoadHistory();
  ShowPage(0);
}

void TDlgCheckout::ShowPage(int page) {
  Wizard.page = page;
  ui->Notebook->setCurrentIndex(page);
  UpdateButtons();
}

void TDlgCheckout::UpdateButtons() {
  ui->btnNext->setEnabled(Wizard.NextEnabled());
  ui->btnBack->setEnabled(Wizard.BackEnabled());
}

void TDlgCheckout::btnNextClick() {
  Wizard.Next();
  ShowPage(Wizard.page);
}

void TDlgCheckout::btnBackClick() {
  Wizard.Back();
  ShowPage(Wizard.page);
}

void TDlgCheckout::BtnBrowseClick() {
  const std::string chosen = plat::Ui().FolderDialog("Checkout", Folder());
  if (!chosen.empty()) ui->ExtractDir->setEditText(plat::Q(chosen));
}

void TDlgCheckout::OKBtnClick() {
  switch (CheckoutWizard::Check(Folder(), Group(), plat::S(ui->NumIcons->text()))) {
    case CheckoutWizard::BadLimit:
      plat::Ui().MessageBox(kMaxIconsMessage, plat::S(windowTitle()), plat::MsgButtons::OK, plat::MsgIcon::Information);
      ShowPage(1);
      ui->NumIcons->setFocus();
      return;
    case CheckoutWizard::BadNames:
      plat::Ui().MessageBox(kInvalidCheckoutNames, plat::S(windowTitle()), plat::MsgButtons::OK,
                            plat::MsgIcon::Information);
      ShowPage(0);
      if (Folder().empty()) ui->ExtractDir->setFocus();
      else ui->GroupName->setFocus();
      return;
    case CheckoutWizard::Accept:
      break;
  }
  ui->ExtractDir->RememberCurrentText();
  accept();
}

std::string TDlgCheckout::Folder() const { return plat::S(ui->ExtractDir->currentText()); }
std::string TDlgCheckout::Group() const { return plat::S(ui->GroupName->text()); }

int TDlgCheckout::IconChoice() const {
  const QRadioButton* b[] = {ui->rgIcons0, ui->rgIcons1, ui->rgIcons2, ui->rgIcons3};
  for (int i = 0; i < 4; ++i)
    if (b[i]->isChecked()) return i;
  return -1;
}

int TDlgCheckout::Limit() const { return ParseIconLimit(plat::S(ui->NumIcons->text())).value_or(kMaxCheckoutIcons); }

void TDlgCheckout::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  plat::CenterOnScreen(*this);
}

}  // namespace arvok
