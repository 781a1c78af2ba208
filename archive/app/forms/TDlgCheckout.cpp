/*
 * Runs the Checkout dialog as a paged wizard. Wizard holds the page number and decides whether
 * Next and Back are enabled; ShowPage is the one place that sets the page, the shown tab and the
 * buttons together. OK checks the folder, the group and the icon limit through
 * CheckoutWizard::Check; on a refusal it shows the message, turns to the page of the refused field
 * and focuses it. The folder box keeps a history under kHistoryKey and "Checkout", and only an
 * accepted dialog remembers the folder typed.
 */
#include "TDlgCheckout.h"

#include "app/Settings.h"
#include "platform/QtFormPlacement.h"
#include "platform/QtUi.h"
#include "platform/UiServices.h"
#include "ui_TDlgCheckout.h"
#include <QShowEvent>

namespace arvok {

TDlgCheckout::TDlgCheckout(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TDlgCheckout>()) {
  ui_->setupUi(this);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  ui_->SidePanel->SetSubject("Checkout");
  connect(ui_->BtnBrowse, &QPushButton::clicked, this, &TDlgCheckout::BtnBrowseClick);
  connect(ui_->btnNext, &QPushButton::clicked, this, &TDlgCheckout::btnNextClick);
  connect(ui_->btnBack, &QPushButton::clicked, this, &TDlgCheckout::btnBackClick);
  connect(ui_->OKBtn, &QPushButton::clicked, this, &TDlgCheckout::OKBtnClick);
  connect(ui_->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  FormCreate();
  // At least 520 by 300, and fixed so that changing pages does not resize the dialog.
  setFixedSize(sizeHint().expandedTo(QSize(520, 300)));
}

TDlgCheckout::~TDlgCheckout() = default;

void TDlgCheckout::FormCreate() {
  ui_->ExtractDir->RegKey = kHistoryKey;
  ui_->ExtractDir->RegSubKey = "Checkout";
  // The key and subkey must be set before LoadHistory reads them.
  ui_->ExtractDir->LoadHistory();
  ShowPage(0);
}

void TDlgCheckout::ShowPage(int page) {
  Wizard.page = page;
  ui_->Notebook->setCurrentIndex(page);
  UpdateButtons();
}

void TDlgCheckout::UpdateButtons() {
  ui_->btnNext->setEnabled(Wizard.NextEnabled());
  ui_->btnBack->setEnabled(Wizard.BackEnabled());
}

void TDlgCheckout::btnNextClick() {
  Wizard.Next();
  // Wizard moves its own page; ShowPage then shows it.
  ShowPage(Wizard.page);
}

void TDlgCheckout::btnBackClick() {
  Wizard.Back();
  ShowPage(Wizard.page);
}

void TDlgCheckout::BtnBrowseClick() {
  const std::string chosen = plat::Ui().FolderDialog("Checkout", Folder());
  // An empty result, as from a cancelled folder dialog, leaves the text as it was.
  if (!chosen.empty()) ui_->ExtractDir->setEditText(plat::Q(chosen));
}

void TDlgCheckout::OKBtnClick() {
  switch (CheckoutWizard::Check(Folder(), Group(), plat::S(ui_->NumIcons->text()))) {
    case CheckoutWizard::BadLimit:
      plat::Ui().MessageBox(kMaxIconsMessage, plat::S(windowTitle()), plat::MsgButtons::OK, plat::MsgIcon::Information);
      ShowPage(1);
      ui_->NumIcons->setFocus();
      return;
    case CheckoutWizard::BadNames:
      plat::Ui().MessageBox(kInvalidCheckoutNames, plat::S(windowTitle()), plat::MsgButtons::OK,
                            plat::MsgIcon::Information);
      ShowPage(0);
      // Focus goes to the folder if it is empty, else to the group name.
      if (Folder().empty()) ui_->ExtractDir->setFocus();
      else ui_->GroupName->setFocus();
      return;
    case CheckoutWizard::Accept: break;
  }
  // Remembered only once the checks have passed.
  ui_->ExtractDir->RememberCurrentText();
  accept();
}

std::string TDlgCheckout::Folder() const { return plat::S(ui_->ExtractDir->currentText()); }
std::string TDlgCheckout::Group() const { return plat::S(ui_->GroupName->text()); }

int TDlgCheckout::IconChoice() const {
  // The index of the checked icon choice, 0 to 3, or -1 if none is checked.
  const QRadioButton* b[] = {ui_->rgIcons0, ui_->rgIcons1, ui_->rgIcons2, ui_->rgIcons3};
  for (int i = 0; i < 4; ++i)
    if (b[i]->isChecked()) return i;
  return -1;
}

// A text that ParseIconLimit refuses gives kMaxCheckoutIcons.
int TDlgCheckout::Limit() const { return ParseIconLimit(plat::S(ui_->NumIcons->text())).value_or(kMaxCheckoutIcons); }

void TDlgCheckout::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  plat::CenterOnScreen(*this);
}

}  // namespace arvok

namespace arvok {

void TDlgCheckout::Propose(const std::string& folder, bool withFolder, const std::string& group) {
  // The group is always set; the folder only with withFolder, so otherwise the text from the
  // history stays.
  if (withFolder) ui_->ExtractDir->setEditText(plat::Q(folder));
  ui_->GroupName->setText(plat::Q(group));
}

}  // namespace arvok
