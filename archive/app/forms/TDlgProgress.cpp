/*
 * Shows the progress of an archive operation in a modeless dialog and records a cancel request in
 * a flag that the caller polls through Cancelled. The Cancel button and Escape only set the flag
 * and never stop anything themselves. Showing and closing the dialog clear the flag, so a new run
 * never sees an old cancel.
 */
#include "TDlgProgress.h"

#include "Widgets.h"
#include "platform/QtFormPlacement.h"
#include "ui_TDlgProgress.h"

#include <QCloseEvent>
#include <algorithm>

namespace arvok {

TDlgProgress::TDlgProgress(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TDlgProgress>()) {
  ui_->setupUi(this);
  setObjectName("TDlgProgress");
  // A fixed dialog frame without border icons.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setModal(false);
  ui_->FileProgressBar->setRange(0, 100);
  ui_->BatchProgressBar->setRange(0, 100);
  connect(ui_->CancelBtn, &QPushButton::clicked, this, &TDlgProgress::CancelBtnClick);
  FormCreate();
}

TDlgProgress::~TDlgProgress() = default;

bool TDlgProgress::AnimationRunning() const { return ui_->Animation->Active(); }
void TDlgProgress::StartAnimation() { ui_->Animation->Start(); }
void TDlgProgress::StopAnimation() { ui_->Animation->Stop(); }
void TDlgProgress::SetCounter(const QString& text) { ui_->Label1->setText(text); }
void TDlgProgress::SetFileName(const QString& name) { ui_->PnlFileName->SetFullText(name); }

void TDlgProgress::SetFileBar(int max, int position) {
  // A maximum of 0 or less becomes 1, so an empty file still gets a valid 0..1 range instead of
  // 0..0.
  ui_->FileProgressBar->setRange(0, std::max(max, 1));
  ui_->FileProgressBar->setValue(position);
}

void TDlgProgress::SetFileBarPosition(int position) {
  // Positions past the maximum are clamped; for example, 150 on a 0..100 bar shows 100.
  ui_->FileProgressBar->setValue(std::min(position, ui_->FileProgressBar->maximum()));
}

void TDlgProgress::SetBatchBar(int max, int position) {
  ui_->BatchProgressBar->setRange(0, std::max(max, 1));
  ui_->BatchProgressBar->setValue(position);
}

void TDlgProgress::SetBatchBarPosition(int position) {
  ui_->BatchProgressBar->setValue(std::min(position, ui_->BatchProgressBar->maximum()));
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

// Escape does not close the dialog; it only flags the cancel, and the operation decides when the
// dialog goes away.
void TDlgProgress::reject() { CancelBtnClick(); }

}  // namespace arvok
