/*
 * Waits for a started program without blocking. Once shown, a 100 ms timer polls the handle, and
 * the dialog accepts when the program has ended, the handle is invalid, or the user aborts. Abort,
 * Escape and the close button all set Finished and Aborted and run one poll at once, which closes
 * it.
 */
#include "TdlgWait.h"

#include "platform/QtFormPlacement.h"
#include "ui_TdlgWait.h"

#include <QShowEvent>

namespace arvok {

TdlgWait::TdlgWait(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TdlgWait>()) {
  ui_->setupUi(this);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  connect(ui_->OKBtn, &QPushButton::clicked, this, &TdlgWait::OKBtnClick);
  poll_.setInterval(100);
  connect(&poll_, &QTimer::timeout, this, &TdlgWait::CheckFinished);
  setFixedSize(340, 110);
  FormCreate();
}

TdlgWait::~TdlgWait() { FormDestroy(); }

void TdlgWait::FormCreate() {
  Finished = false;
  WaitEnded = false;
}

void TdlgWait::FormDestroy() { poll_.stop(); }

void TdlgWait::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  plat::CenterOnScreen(*this);
  FormActivate();
}

void TdlgWait::FormActivate() {
  // Polls from the event loop: the dialog stays responsive, nothing sleeps.
  if (!poll_.isActive() && !WaitEnded) poll_.start();
}

void TdlgWait::CheckFinished() {
  if (!Finished && plat::PollProgram(ProcessHandle)) Finished = true;
  // An invalid handle counts as ended, so the dialog never waits on nothing.
  if (!ProcessHandle.valid()) Finished = true;
  if (!Finished) return;
  // WaitEnded keeps FormActivate from restarting the timer if the dialog is shown again.
  WaitEnded = true;
  poll_.stop();
  done(QDialog::Accepted);
}

void TdlgWait::OKBtnClick() {
  Finished = true;
  Aborted = true;
  ui_->OKBtn->hide();
  ui_->Label1->setText("Returning to Arvok ...");
  CheckFinished();
}

QString TdlgWait::LabelText() const { return ui_->Label1->text(); }

void TdlgWait::reject() {
  // Once the wait has ended, reject does nothing, so a late Escape cannot set Aborted.
  if (!WaitEnded) OKBtnClick();
}

}  // namespace arvok
