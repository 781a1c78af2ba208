#include "TDlgProgress.h"

#include "platform/QtFormPlacement.h"

#include <QCloseEvent>

namespace arvok {

TDlgProgress::TDlgProgress(QWidget* parent) : QDialog(parent) {
  setupUi(this);
  setObjectName("TDlgProgress");
  // A fixed dialog frame without border icons.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setModal(false);
  FileProgressBar->setRange(0, 100);
  BatchProgressBar->setRange(0, 100);
  connect(CancelBtn, &QPushButton::clicked, this, &TDlgProgress::CancelBtnClick);
  FormCreate();
}

void TDlgProgress::CancelBtnClick() { cancelled_ = true; }
void TDlgProgress::FormCreate() { cancelled_ = false; }

void TDlgProgress::FormShow() {
  cancelled_ = false;
  plat::CenterOnScreen(*this);
}

void TDlgProgress::FormClose() { cancelled_ = false; }

void TDlgProgress::showEvent(QShowEvent* e) {
  FormShow();
  QDialog::showEvent(e);
}

void TDlgProgress::closeEvent(QCloseEvent* e) {
  FormClose();
  QDialog::closeEvent(e);
}

void TDlgProgress::reject() { CancelBtnClick(); }

}  // namespace arvok
