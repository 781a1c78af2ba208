#include "TdlgWait.h"

#include "platform/QtFormPlacement.h"

#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace arvok {

TdlgWait::TdlgWait(QWidget* parent) : QDialog(parent) {
  setObjectName("TdlgWait");
  setWindowTitle("Arvok is waiting ...");
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(16, 16, 16, 12);
  Label = new QLabel("Arvok is waiting for Virus Scanning to complete", this);
  Label->setObjectName("Label1");
  Label->setAlignment(Qt::AlignCenter);
  v->addWidget(Label);
  v->addSpacing(10);
  OKBtn = new QPushButton("&Abort", this);
  OKBtn->setObjectName("OKBtn");
  OKBtn->setDefault(true);
  v->addWidget(OKBtn, 0, Qt::AlignHCenter);
  connect(OKBtn, &QPushButton::clicked, this, &TdlgWait::OKBtnClick);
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
  if (!ProcessHandle.valid()) Finished = true;
  if (!Finished) return;
  WaitEnded = true;
  poll_.stop();
  done(QDialog::Accepted);
}

void TdlgWait::OKBtnClick() {
  Finished = true;
  Aborted = true;
  OKBtn->hide();
  Label->setText("Returning to Arvok ...");
  CheckFinished();
}

void TdlgWait::reject() {
  if (!WaitEnded) OKBtnClick();
}

}  // namespace arvok
