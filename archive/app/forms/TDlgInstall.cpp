#include "TDlgInstall.h"

#include "Widgets.h"
#include "WizardPanel.h"
#include "platform/QtFormPlacement.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QShowEvent>

namespace arvok {

TDlgInstall::TDlgInstall(QWidget* parent) : QDialog(parent) {
  setObjectName("TDlgInstall");
  setWindowTitle("Install");
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 8);
  SidePanel = new WizardPanel(this);
  SidePanel->SetSubject("Install Archive");
  outer->addWidget(SidePanel);
  auto* right = new QVBoxLayout;
  right->setContentsMargins(4, 12, 8, 0);
  StaticText1 = new QLabel("Arvok will extract all files to a temporary folder and run the file:", this);
  StaticText1->setObjectName("StaticText1");
  StaticText1->setWordWrap(true);
  right->addWidget(StaticText1);
  lblInstallFile = new EllipsisPanel(this);
  lblInstallFile->setObjectName("lblInstallFile");
  lblInstallFile->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  lblInstallFile->setMinimumWidth(300);
  right->addWidget(lblInstallFile);
  right->addSpacing(8);
  cbMinimize = new QCheckBox("Minimize during install", this);
  cbMinimize->setObjectName("cbMinimize");
  cbMinimize->setChecked(true);
  right->addWidget(cbMinimize);
  right->addStretch(1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  OKBtn = new QPushButton("OK", this);
  OKBtn->setObjectName("OKBtn");
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton("Cancel", this);
  CancelBtn->setObjectName("CancelBtn");
  CancelBtn->setAutoDefault(false);
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  right->addLayout(buttons);
  outer->addLayout(right, 1);
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  setFixedSize(460, 220);
}

void TDlgInstall::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  plat::CenterOnScreen(*this);
}

}  // namespace arvok
