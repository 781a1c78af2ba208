/*
 * Builds the Add dialog's extra panel: Fill clears and refills the three lists and unchecks the
 * four boxes, Values reads them back as indexes and check states, and Register offers the panel to
 * TCustomOpenDialog by its template name.
 */
#include "CustAddDlg.h"

#include "CustDlg.h"
#include "app/AddRules.h"
#include "platform/QtUi.h"
#include "ui_CustAddDlg.h"

namespace arvok {

CustAddDlg::CustAddDlg(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui::CustAddDlg>()) {
  ui_->setupUi(this);
  setObjectName("CustAddDlg");
}

CustAddDlg::~CustAddDlg() = default;

void CustAddDlg::Fill(const SpanList& span) {
  // Each list is cleared first, so a Fill for a later run does not append duplicates to what an
  // earlier run left.
  ui_->cb501->clear();
  for (const char* t : kAddActions) ui_->cb501->addItem(t);
  ui_->cb502->clear();
  for (const char* t : kAddCompressions) ui_->cb502->addItem(t);
  ui_->cb503->clear();
  for (const auto& t : span.items) ui_->cb503->addItem(plat::Q(t));
  ui_->cb503->setEnabled(span.enabled);
  // With no span items the third list stays empty and its index reads -1 in Values.
  for (QComboBox* c : {ui_->cb501, ui_->cb502, ui_->cb503}) c->setCurrentIndex(0);
  for (QCheckBox* c : {ui_->chk601, ui_->chk602, ui_->chk603, ui_->chk604}) c->setChecked(false);
}

AddPanelValues CustAddDlg::Values() const {
  AddPanelValues v;
  v.compression = ui_->cb502->currentIndex();
  v.action = ui_->cb501->currentIndex();
  v.spanListIndex = ui_->cb503->currentIndex();
  v.includeFolders = ui_->chk601->isChecked();
  v.saveFolderInfo = ui_->chk602->isChecked();
  v.usePassword = ui_->chk603->isChecked();
  v.systemFiles = ui_->chk604->isChecked();
  return v;
}

void CustAddDlg::Register() {
  TCustomOpenDialog::RegisterTemplate("CustAddDlg", [](QWidget* parent) -> QWidget* { return new CustAddDlg(parent); });
}

}  // namespace arvok
