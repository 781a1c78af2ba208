/*
 * Confirms an install. The setup entry is shown in a label that keeps its full text, and the
 * opener sets and reads the Minimize box; the dialog has a fixed size.
 */
#include "TDlgInstall.h"

#include "Widgets.h"
#include "WizardPanel.h"
#include "platform/QtFormPlacement.h"
#include "ui_TDlgInstall.h"

#include <QShowEvent>

namespace arvok {

TDlgInstall::TDlgInstall(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TDlgInstall>()) {
  ui_->setupUi(this);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  ui_->SidePanel->SetSubject("Install Archive");
  connect(ui_->OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(ui_->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  setFixedSize(460, 220);
}

TDlgInstall::~TDlgInstall() = default;

void TDlgInstall::SetInstallFile(const QString& entry) { ui_->lblInstallFile->SetFullText(entry); }
QString TDlgInstall::InstallFile() const { return ui_->lblInstallFile->FullText(); }
bool TDlgInstall::Minimize() const { return ui_->cbMinimize->isChecked(); }
void TDlgInstall::SetMinimize(bool on) { ui_->cbMinimize->setChecked(on); }

void TDlgInstall::showEvent(QShowEvent* e) {
  // Centring follows the base show handling and happens on every show.
  QDialog::showEvent(e);
  plat::CenterOnScreen(*this);
}

}  // namespace arvok
